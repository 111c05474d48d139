#include "match/drawing.h"

Puni* puniDrawCursor;

void drawMatchObjects() {}  // STUB
void drawPunisUpTo(unsigned char, int) {}  // STUB
void drawPlayer(int) {}  // STUB
