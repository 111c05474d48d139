/*
 * Bombs live in a circular doubly linked list around the sentinel bombList; tickPuniFuse adds them
 * and ageBombs ages and frees them. A bomb's age starts at -12, its fuse, and from 0 the blast
 * spreads one cell along each arm of a cross every 6 frames. isDeadlyCell turns that timing into
 * the kill rule used for players and for chaining ぷに. The draw pass shows markers, then flames,
 * from the same timing, and each hit is written to a three-line log.
 */
#include "match/bombs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "match/players.h"
#include "platform/kit.h"
#include "state/assets.h"
#include "state/game_state.h"

Bomb bombList;
// Three log lines of up to 49 characters each; the first empty line takes the next hit.
char hitLog[3][50];

// Cross offsets in the order every walk over a blast uses: right, left, down, up.
static const int crossDX[4] = {1, -1, 0, 0};
static const int crossDY[4] = {0, 0, 1, -1};

bool isDeadlyCell(const Bomb* bomb, int x, int y) {
    const int age = bomb->age;
    if (age < 0) return false;
    const int dx = x - bomb->cellX;
    const int dy = y - bomb->cellY;
    if (dx != 0 && dy != 0) return false;
    // On the cross, a cell lies at one distance only, so only that distance's
    // window can make it deadly.
    const int i = dx != 0 ? std::abs(dx) : std::abs(dy);
    // The centre is deadly for ages 0 to 6, and a cell i steps out for ages 6i to 6i+6: with range
    // 2, the cell two to the right is deadly at ages 12 to 18.
    if (i == 0) return age <= 6;
    return i <= bomb->range && 6 * i <= age && age <= 6 * i + 6;
}

void initBomb(Bomb* bomb, int cellX, int cellY, int range) {
    bomb->cellX = cellX;
    bomb->cellY = cellY;
    bomb->range = range;
    bomb->age = -12;
}

void ageBombs() {
    Bomb* bomb = bombList.next;
    while (bomb != &bombList) {
        Bomb* next = bomb->next;
        // A bomb is removed once its age reaches 12 * range + 12, which is 36 for range 2; next is
        // read first because the node is freed.
        if (bomb->age == 12 * bomb->range + 12) {
            bomb->prev->next = bomb->next;
            bomb->next->prev = bomb->prev;
            std::free(bomb);
        } else {
            bomb->age++;
        }
        bomb = next;
    }
}

void clearBombs() {
    Bomb* bomb = bombList.next;
    while (bomb != &bombList) {
        Bomb* next = bomb->next;
        std::free(bomb);
        bomb = next;
    }
    // Leaves the sentinel pointing at itself, the empty list on which every walk here stops at
    // once.
    bombList.next = bombList.prev = &bombList;
}

void checkPlayerHit(int row) {
    Player& p = players[row];
    for (Bomb* bomb = bombList.next; bomb != &bombList; bomb = bomb->next) {
        // Every bomb that covers the cell counts, so two blasts over it in one frame write two log
        // lines.
        if (!isDeadlyCell(bomb, p.cellX, p.cellY)) continue;
        restartSound(sounds[SoundMiss]);
        p.alive = 0;
        p.animFrame = 0;
        p.anim = 8;
        logHit(row);
    }
}

// Copies a line as a text: the bytes behind the new terminator stay as they were.
static void copyLine(char* to, const char* from) {
    const size_t length = strnlen(from, sizeof hitLog[0] - 1);
    std::memcpy(to, from, length);
    to[length] = '\0';
}

void logHit(int row) {
    int line = 0;
    while (line < 3 && hitLog[line][0] != '\0') line++;
    // With all three lines full, the oldest drops, the other two move up and the newest goes last.
    if (line == 3) {
        copyLine(hitLog[0], hitLog[1]);
        copyLine(hitLog[1], hitLog[2]);
        line = 2;
    }
    // Counting 60 frames to a second, this prints minutes, seconds and hundredths; the last maps
    // frames 0 to 59 onto 0 to 98, so frame 30 gives 30 + 20 = 50. The name is read from at most
    // its 16 bytes because it may lack a terminator.
    const int f = frameCounter;
    const int sixtieth = f % 60;
    std::snprintf(hitLog[line], sizeof hitLog[line], "%.*s 被弾(%d分%02d秒%02d)",
                  static_cast<int>(sizeof players[row].name), players[row].name, f / 3600, f % 3600 / 60,
                  sixtieth + 2 * sixtieth / 3);
}

// The field is 18 by 12 cells, and arm cells outside it are skipped.
static bool inField(int x, int y) { return x >= 0 && x < 18 && y >= 0 && y < 12; }

static void drawMarkers(const Bomb* bomb) {
    if (bomb->age < 0) {
        DrawGraphAt(bomb->cellX * 32 + 32, bomb->cellY * 32 + 33, imgBomb1, 1);
    } else if (bomb->age == 0) {
        restartSound(sounds[SoundBomb]);
    }
    for (int i = 1; i <= bomb->range; i++) {
        for (int d = 0; d < 4; d++) {
            const int x = bomb->cellX + crossDX[d] * i;
            const int y = bomb->cellY + crossDY[d] * i;
            if (!inField(x, y)) continue;
            // Each arm cell keeps its marker until the flame reaches it at age 6i, when the blast
            // sound restarts.
            if (bomb->age < 6 * i) {
                DrawGraphAt(x * 32 + 32, y * 32 + 33, imgBomb1, 1);
            } else if (bomb->age == 6 * i) {
                restartSound(sounds[SoundBomb]);
            }
        }
    }
}

static void drawFlames(const Bomb* bomb) {
    // Nine flame frames, each held for 2 frames, play over the 18 frames after a cell catches.
    if (bomb->age >= 0 && bomb->age < 18) {
        DrawGraphAt(bomb->cellX * 32 + 13, bomb->cellY * 32 - 16, imgBomb2[bomb->age / 2], 1);
    }
    for (int i = 1; i <= bomb->range; i++) {
        const int burnt = bomb->age - 6 * i;
        if (burnt < 0 || burnt >= 18) continue;
        for (int d = 0; d < 4; d++) {
            const int x = bomb->cellX + crossDX[d] * i;
            const int y = bomb->cellY + crossDY[d] * i;
            if (!inField(x, y)) continue;
            DrawGraphAt(x * 32 + 13, y * 32 - 16, imgBomb2[burnt / 2], 1);
        }
    }
}

void drawBombs() {
    // Every flame lies over every marker, so the flames wait for all markers.
    for (Bomb* bomb = bombList.next; bomb != &bombList; bomb = bomb->next) drawMarkers(bomb);
    for (Bomb* bomb = bombList.next; bomb != &bombList; bomb = bomb->next) drawFlames(bomb);
}
