// Bombs: blast crosses, the deadly-cell rule, hits and the hit log.
#pragma once

struct Bomb {
    int cellX;
    int cellY;
    int range;
    int age;
    Bomb* prev;
    Bomb* next;
};

extern Bomb bombList;  // the sentinel: next is the head, prev the tail
extern char hitLog[3][50];

// Whether the bomb, at its current age, makes cell (x, y) deadly.
bool isDeadlyCell(const Bomb* bomb, int x, int y);

void initBomb(Bomb* bomb, int cellX, int cellY, int range);
void ageBombs();
void clearBombs();
void checkPlayerHit(int row);
void logHit(int row);
void drawBombs();
