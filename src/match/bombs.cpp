#include "match/bombs.h"

Bomb bombList;
char hitLog[3][50];

bool isDeadlyCell(const Bomb*, int, int) { return false; }  // STUB
void initBomb(Bomb*, int, int, int) {}  // STUB
void ageBombs() {}  // STUB
void clearBombs() {}  // STUB
void checkPlayerHit(int) {}  // STUB
void logHit(int) {}  // STUB
void drawBombs() {}  // STUB
