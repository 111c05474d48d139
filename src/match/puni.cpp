/*
 * ぷに live in a circular doubly linked list around the sentinel puniList, kept sorted by posY so
 * that drawing can interleave them with the players. firePuni allocates them at the head and
 * counts them in the owner's puniOut. Each updatePunis moves them, runs down their fuses and
 * chains any that a blast reaches, then re-sorts the list. A fuse at 0 turns the ぷに into a bomb at
 * its front cell on the next update, and the node is freed.
 */
#include "match/puni.h"

#include <cstdlib>

#include "match/bombs.h"
#include "match/players.h"
#include "platform/kit.h"
#include "state/assets.h"

Puni puniList;

void* allocateNode(unsigned long size) {
    void* node = std::malloc(size);
    // Out of memory mid-match: nothing sensible can be saved, so stop at once.
    if (node == nullptr) std::_Exit(1);
    return node;
}

// Needs the sentinel already linked, as clearPunis leaves it.
static void insertAtHead(Puni* puni) {
    puni->prev = &puniList;
    puni->next = puniList.next;
    puniList.next->prev = puni;
    puniList.next = puni;
}

static void unlinkPuni(Puni* puni) {
    puni->prev->next = puni->next;
    puni->next->prev = puni->prev;
}

static int puniLimit(const Player& p) {
    // Rocket raises the cap to 6 and brother to 11; otherwise the count level is the cap.
    if (p.effect == ItemRocket) return 6;
    if (p.effect == ItemBrother) return 11;
    return p.countLevel;
}

bool firePuni(int row) {
    Player& p = players[row];
    if (actionHold[row][Fire] != 1) return false;
    if (p.fireCooldown != 0) return false;
    // A shot fires only on the first frame of a press, and only with no cooldown and under the
    // cap.
    if (p.puniOut >= puniLimit(p)) return false;

    // A character outside the table has no shot sound rather than a stray handle.
    if (p.character >= 0 && p.character <= 6) restartSound(sounds[SoundShot0 + p.character]);
    p.fireCooldown = p.fireInterval;

    if (p.effect != ItemBrother) {
        Puni* puni = static_cast<Puni*>(allocateNode(sizeof(Puni)));
        initPuni(puni, row);
        insertAtHead(puni);
        p.puniOut++;
        return true;
    }
    // The brothers walk across the facing, one to each side.
    const bool sideways = p.facing == 0 || p.facing == 1;
    // Facing right or left, they go down and up (2, 3); facing down or up, they go right and left
    // (0, 1). Each keeps the player's facing, which sets its front cell.
    for (int i = 0; i < 2; i++) {
        Puni* puni = static_cast<Puni*>(allocateNode(sizeof(Puni)));
        initPuni(puni, row);
        puni->direction = sideways ? 2 + i : i;
        insertAtHead(puni);
        p.puniOut++;
    }
    return true;
}

static int puniSpeedFor(const Player& p) {
    if (p.effect == ItemRocket) return 30;
    const int level = p.puniSpeed;
    // Level 5 gives 25, level -2 gives 2 and level 50 gives 160; below -2 the speed floors at 0.
    const int speed = level > 0 ? 3 * level + 10 : 4 * level + 10;
    return speed < 0 ? 0 : speed;
}

void initPuni(Puni* puni, int row) {
    const Player& p = players[row];
    if (p.facing == 0 || p.facing == 1) {
        puni->posX = p.posX;
        // The cross axis snaps to the cell line, so the ぷに travels straight along its row or
        // column.
        puni->posY = p.cellY * 320;
    } else {
        puni->posX = p.cellX * 320;
        puni->posY = p.posY;
    }
    puni->frontCellX = puni->cellX = p.cellX;
    puni->frontCellY = puni->cellY = p.cellY;
    puni->speed = puniSpeedFor(p);
    // Stage 4 gives 239.
    puni->fuse = p.puniStage * 60 - 1;
    puni->facing = puni->direction = p.facing;
    // The blast reach is the lower of the power level and its cap.
    puni->range = p.powerLevel < p.powerMax ? p.powerLevel : p.powerMax;
    puni->owner = row;
}

void touchPunis(int row) {
    const Player& p = players[row];
    for (Puni* puni = puniList.next; puni != &puniList; puni = puni->next) {
        // With under three seconds left, stepping on its cell zeroes the fuse, and it turns into a
        // bomb on the next update.
        if (puni->fuse < 180 && puni->cellX == p.cellX && puni->cellY == p.cellY) puni->fuse = 0;
    }
}

void updatePunis() {
    Puni* puni = puniList.next;
    while (puni != &puniList) {
        // Read first because tickPuniFuse may free this ぷに.
        Puni* next = puni->next;
        movePuni(puni);
        // A ぷに that has just become a bomb is gone and is not checked.
        if (!tickPuniFuse(puni)) checkPuniChain(puni);
        puni = next;
    }
    sortPunisByY();
}

// Pressing against the edge with three seconds or less left sets it off.
static void wallRule(Puni* puni) {
    if (puni->fuse <= 180) puni->fuse = 0;
}

void movePuni(Puni* puni) {
    // Moves half the speed per frame, so speed 25 moves 12 units.
    const int step = puni->speed / 2;
    switch (puni->direction) {
        case 0:
            puni->posX += step;
            if (puni->posX > 5440) {
                puni->posX = 5440;
                wallRule(puni);
            }
            break;
        case 1:
            puni->posX -= step;
            if (puni->posX < 0) {
                puni->posX = 0;
                wallRule(puni);
            }
            break;
        case 2:
            puni->posY += step;
            if (puni->posY > 3520) {
                puni->posY = 3520;
                wallRule(puni);
            }
            break;
        case 3:
            puni->posY -= step;
            if (puni->posY < 0) {
                puni->posY = 0;
                wallRule(puni);
            }
            break;
        default:
            break;
    }
    // 319 rather than 320: on a grid line, facing right or down, the front
    // cell is still the one the ぷに stands in.
    switch (puni->facing) {
        case 0:
            // For example, facing right at posX 641, the front cell is 960 / 320 = 3 while cellX
            // is 801 / 320 = 2.
            puni->frontCellX = (puni->posX + 319) / 320;
            puni->frontCellY = (puni->posY + 160) / 320;
            break;
        case 1:
            puni->frontCellX = puni->posX / 320;
            puni->frontCellY = (puni->posY + 160) / 320;
            break;
        case 2:
            puni->frontCellX = (puni->posX + 160) / 320;
            puni->frontCellY = (puni->posY + 319) / 320;
            break;
        default:
            puni->frontCellX = (puni->posX + 160) / 320;
            puni->frontCellY = puni->posY / 320;
            break;
    }
    puni->cellX = (puni->posX + 160) / 320;
    puni->cellY = (puni->posY + 160) / 320;
}

bool tickPuniFuse(Puni* puni) {
    // Counts down to 0, and only the call that finds 0 makes the bomb, so a fuse of 239 lasts 240
    // updates.
    if (puni->fuse != 0) {
        puni->fuse--;
        return false;
    }
    Bomb* bomb = static_cast<Bomb*>(allocateNode(sizeof(Bomb)));
    initBomb(bomb, puni->frontCellX, puni->frontCellY, puni->range);
    bomb->prev = &bombList;
    bomb->next = bombList.next;
    bombList.next->prev = bomb;
    bombList.next = bomb;
    // Frees a place under the owner's cap, so it can fire again.
    players[puni->owner].puniOut--;
    unlinkPuni(puni);
    std::free(puni);
    return true;
}

void checkPuniChain(Puni* puni) {
    for (const Bomb* bomb = bombList.next; bomb != &bombList; bomb = bomb->next) {
        // Deadliness at either its own cell or the cell ahead sets the fuse to 0.
        if (isDeadlyCell(bomb, puni->frontCellX, puni->frontCellY) || isDeadlyCell(bomb, puni->cellX, puni->cellY)) {
            puni->fuse = 0;
            return;
        }
    }
}

void sortPunisByY() {
    Puni* puni = puniList.next;
    while (puni != &puniList) {
        Puni* next = puni->next;
        Puni* before = puni->prev;
        if (before == &puniList || before->posY < puni->posY) {
            puni = next;
            continue;
        }
        // Insertion sort by posY: a node not strictly below its predecessor moves back past every
        // node with greater posY, and equal ones stay ahead of it.
        unlinkPuni(puni);
        Puni* after = before;
        while (after != &puniList && after->posY > puni->posY) after = after->prev;
        puni->prev = after;
        puni->next = after->next;
        after->next->prev = puni;
        after->next = puni;
        puni = next;
    }
}

void clearPunis() {
    Puni* puni = puniList.next;
    while (puni != &puniList) {
        Puni* next = puni->next;
        std::free(puni);
        puni = next;
    }
    // Leaves puniOut alone; initPlayers zeroes it.
    puniList.next = puniList.prev = &puniList;
}
