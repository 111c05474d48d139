#include "app/menus.h"

int keyConfigCursor;
int captureRow;

void updateKeyConfigMenu() {}  // STUB
void drawKeyConfigMenu() {}  // STUB
void captureKeyBinding() {}  // STUB
void drawKeyCapture() {}  // STUB
