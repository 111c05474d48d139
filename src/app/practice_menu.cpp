#include "app/menus.h"

const char itemNames[5][13] = {"無し", "ぷにロケット", "透明マント", "スピード靴", "ぷに兄弟"};

void resetPracticeMenu() {}  // STUB
void updatePracticeMenu() {}  // STUB
void drawPracticeMenu() {}  // STUB
