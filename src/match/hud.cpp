#include "match/drawing.h"

const int levelRingDots[2][8] = {{473, 477, 485, 494, 501, 502, 497, 489}, {440, 432, 427, 429, 436, 445, 453, 457}};

void drawPracticeHud() {}  // STUB
void drawVersusHud() {}  // STUB
