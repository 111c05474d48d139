#include "app/frame.h"

// Arguments and the environment are left to the kit: the game reads neither.
int main() { return WinMain(); }
