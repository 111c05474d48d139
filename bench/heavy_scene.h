// The crowded versus field both frame benchmarks measure: both players under
// the brothers effect and firing whenever they may, two dozen ぷに walking
// and two dozen range-23 blasts at every stage in the top-left corner.
#pragma once

#include <cstring>

#include "match/bombs.h"
#include "match/players.h"
#include "match/puni.h"

namespace heavy {

constexpr int Punis = 24;
constexpr int Bombs = 24;
// Frames between rebuilds: short enough that no blast burns out (a range-23
// blast lives 300 frames) and the field stays crowded.
constexpr int FramesPerState = 64;

inline void addPuni(int posX, int posY, int direction, int owner) {
    Puni* puni = static_cast<Puni*>(allocateNode(sizeof(Puni)));
    std::memset(puni, 0, sizeof *puni);
    puni->posX = posX;
    puni->posY = posY;
    puni->speed = 10 + 4 * (posX % 5);
    puni->fuse = 100000;
    puni->facing = puni->direction = direction;
    puni->range = 23;
    puni->owner = owner;
    puni->prev = &puniList;
    puni->next = puniList.next;
    puniList.next->prev = puni;
    puniList.next = puni;
    players[owner].puniOut++;
}

inline void addBomb(int x, int y, int age) {
    Bomb* bomb = static_cast<Bomb*>(allocateNode(sizeof(Bomb)));
    initBomb(bomb, x, y, 23);
    bomb->age = age;
    bomb->prev = &bombList;
    bomb->next = bombList.next;
    bombList.next->prev = bomb;
    bombList.next = bomb;
}

// Fills an empty field. The blasts' crosses cover columns 0-5 and rows 0-3
// only; the players and the ぷに stay right of and below them, walking right
// or down, so nobody is hit before the next rebuild.
inline void crowdTheField() {
    for (int row : {0, 1}) {
        Player& p = players[row];
        p.cellX = 9 + 6 * row;
        p.cellY = 7 + 3 * row;
        p.posX = 320 * p.cellX;
        p.posY = 320 * p.cellY;
        p.alive = 1;
        p.moveSpeed = 107;
        p.countLevel = p.countMax = 23;
        p.powerLevel = p.powerMax = 1;
        p.puniSpeed = 50;
        p.puniStage = 4;
        p.effect = ItemBrother;
        p.effectTimer = 300;
        p.character = row;
        actionHold[row][Fire] = 1;  // fires whenever below the brothers' limit
        actionHold[row][row == 0 ? MoveRight : MoveDown] = 10;
    }
    for (int i = 0; i < Punis; i++) {
        const int x = 8 + (i * 3) % 10;
        const int y = 6 + (i * 5) % 6;
        addPuni(x * 320 + (i * 37) % 160, y * 320, (i % 2) * 2, i % 2);
    }
    for (int i = 0; i < Bombs; i++) addBomb(i % 6, (i / 6) % 4, -12 + (i * 9) % 200);
    sortPunisByY();
}

inline int countPunis() {
    int n = 0;
    for (Puni* p = puniList.next; p != &puniList; p = p->next) n++;
    return n;
}

inline int countBombs() {
    int n = 0;
    for (Bomb* b = bombList.next; b != &bombList; b = b->next) n++;
    return n;
}

}  // namespace heavy
