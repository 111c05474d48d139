// Drawing of the match: the field objects in depth order and both HUDs.
#pragma once

struct Puni;

extern Puni* puniDrawCursor;
extern const int levelRingDots[2][8];  // x row, then y row

void drawMatchObjects();
void drawPunisUpTo(unsigned char restart, int yLimit);
void drawPlayer(int row);
void drawPracticeHud();
void drawVersusHud();
