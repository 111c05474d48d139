#include "app/menus.h"

void resetVersusMenu() {}  // STUB
void updateVersusMenu() {}  // STUB
void drawVersusMenu() {}  // STUB
