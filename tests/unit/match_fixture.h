// Shared set-up for the match tests: a fresh kit, empty lists, zeroed
// records and distinct fake handles, plus helpers to place bombs and ぷに.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/frame.h"
#include "match/bombs.h"
#include "match/input_stream.h"
#include "match/players.h"
#include "match/puni.h"
#include "platform/kit.h"
#include "recording_kit.h"
#include "state/assets.h"
#include "state/profile.h"

inline void resetMatchState() {
    resetKit();
    // A list head whose next is still null has never been linked; pointing both links at itself
    // turns it into an empty circular list, which clearPunis and clearBombs then walk.
    if (puniList.next == nullptr) puniList.next = puniList.prev = &puniList;
    if (bombList.next == nullptr) bombList.next = bombList.prev = &bombList;
    clearPunis();
    clearBombs();
    std::memset(players, 0, sizeof players);
    std::memset(actionHold, 0, sizeof actionHold);
    std::memset(hitLog, 0, sizeof hitLog);
    std::memset(keyHold, 0, sizeof keyHold);
    replayPos = 0;
    frameCounter = 0;
    scene = PracticeReplay;  // one player, no key mapping
    // Distinct fake handles (sounds from 500, bomb images at 600 and 610 to 618, the font at 700)
    // let a recorded kit call be traced back to the asset it was given.
    for (int i = 0; i < SoundCount; i++) sounds[i] = 500 + i;
    imgBomb1 = 600;
    for (int i = 0; i < 9; i++) imgBomb2[i] = 610 + i;
    fontName = 700;
}

class MatchTest : public ::testing::Test {
protected:
    void SetUp() override { resetMatchState(); }
    // Frees any nodes a test left in the lists, so the next test starts from empty ones.
    void TearDown() override {
        clearPunis();
        clearBombs();
    }
};

// Overrides the age initBomb gave and links the bomb at the head, so the newest bomb comes first
// in bombNodes and in every list walk of the code under test.
inline Bomb* addBomb(int x, int y, int range, int age) {
    Bomb* bomb = static_cast<Bomb*>(allocateNode(sizeof(Bomb)));
    initBomb(bomb, x, y, range);
    bomb->age = age;
    bomb->prev = &bombList;
    bomb->next = bombList.next;
    // The old head's prev is patched before the head pointer moves; on an empty list that old head
    // is the sentinel, whose prev then makes the bomb the tail too.
    bombList.next->prev = bomb;
    bombList.next = bomb;
    return bomb;
}

// A ぷに standing still on its own cell, inserted at the head.
inline Puni* addPuni(int posX, int posY, int fuse, int owner = 0) {
    Puni* puni = static_cast<Puni*>(allocateNode(sizeof(Puni)));
    std::memset(puni, 0, sizeof *puni);
    puni->posX = posX;
    puni->posY = posY;
    // Cells round to the nearest: a cell is 320 units, so posX 1595 gives (1595 + 160) / 320 = 5,
    // and so does 1440.
    puni->cellX = puni->frontCellX = (posX + 160) / 320;
    puni->cellY = puni->frontCellY = (posY + 160) / 320;
    puni->fuse = fuse;
    puni->owner = owner;
    puni->prev = &puniList;
    puni->next = puniList.next;
    puniList.next->prev = puni;
    puniList.next = puni;
    // Keeps the owner's count in step with the list, as a fired ぷに would, so tests can see it fall
    // back when the ぷに goes off.
    players[owner].puniOut++;
    return puni;
}

inline std::vector<Puni*> puniNodes() {
    std::vector<Puni*> out;
    for (Puni* p = puniList.next; p != &puniList; p = p->next) out.push_back(p);
    return out;
}

inline std::vector<Bomb*> bombNodes() {
    std::vector<Bomb*> out;
    for (Bomb* b = bombList.next; b != &bombList; b = b->next) out.push_back(b);
    return out;
}

// An alive player standing on cell (x, y), facing down, with room to fire.
inline void placePlayer(int row, int x, int y) {
    Player& p = players[row];
    p.posX = x * 320;
    p.posY = y * 320;
    p.cellX = x;
    p.cellY = y;
    p.facing = 2;
    p.anim = 2;
    p.alive = 1;
    p.speedLevel = 1;
    p.moveSpeed = 41;
    p.countLevel = p.countMax = 5;
    p.powerLevel = p.powerMax = 2;
    p.puniStage = 10;
    p.fireInterval = 0;
    p.character = row;
    std::strcpy(p.name, "ぷに");
}

inline int soundStarts(int sound) {
    int n = 0;
    for (const KitCall& c : callsTo("StartSoundMem"))
        if (c.args[0] == sound) n++;
    return n;
}

// An FNV-1a hash fed eight bytes per value, low byte first, so the result depends on the order
// values are added in as well as on the values.
struct StateHash {
    uint64_t value = 1469598103934665603ull;
    void add(long long v) {
        for (int i = 0; i < 8; i++) {
            value ^= static_cast<unsigned char>(v >> (8 * i));
            value *= 1099511628211ull;
        }
    }
};

inline void hashPlayer(StateHash& h, const Player& p) {
    for (int v : {p.cellX, p.cellY, p.posX, p.posY, p.moveSpeed, p.facing, p.speedLevel, p.countLevel,
                  p.powerLevel, p.speedMax, p.countMax, p.powerMax, p.fireCooldown, p.puniOut, p.puniSpeed,
                  p.puniStage, p.fireInterval, int(p.alive), p.puniKind, p.items[0], p.items[1], p.items[2],
                  p.effect, p.effectTimer, p.nameWidth, p.anim, p.animFrame, p.character, int(p.fullPower)})
        h.add(v);
    // The name counts only up to its NUL or 16 bytes, so bytes after the NUL do not change the
    // hash.
    for (int i = 0; i < 16 && p.name[i] != 0; i++) h.add(p.name[i]);
}

// The whole match state for the replay tests: the players taking part,
// every ぷに and every bomb in list order, and the hit log.
inline uint64_t matchStateHash(int playerCount) {
    StateHash h;
    for (int row = 0; row < playerCount; row++) hashPlayer(h, players[row]);
    for (Puni* u = puniList.next; u != &puniList; u = u->next)
        for (int v : {u->frontCellX, u->frontCellY, u->cellX, u->cellY, u->posX, u->posY, u->speed, u->fuse,
                      u->facing, u->direction, u->range, u->owner})
            h.add(v);
    // Marks the end of the ぷに section, so a run of ぷに fields cannot hash the same as bomb fields
    // in their place.
    h.add(-1);
    for (Bomb* b = bombList.next; b != &bombList; b = b->next)
        for (int v : {b->cellX, b->cellY, b->range, b->age}) h.add(v);
    for (const char* line : hitLog)
        for (int i = 0; i < 50 && line[i] != 0; i++) h.add(line[i]);
    return h.value;
}
