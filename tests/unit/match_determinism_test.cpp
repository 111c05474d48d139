// A long, busy versus match played from the keyboard through the real scene
// rows, then played back from its recorded stream: the match state must be
// the same in every frame.
#include <cstdint>

#include "match_fixture.h"

namespace {

struct Rng {
    uint64_t state;
    int range(int low, int high) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return low + static_cast<int>((state >> 33) % static_cast<uint64_t>(high - low + 1));
    }
};

// One bound key that goes down and up for random stretches.
struct KeyScript {
    int code;
    int downMin, downMax, upMin, upMax;
    bool down;
    int left;
};

// A ぷに left at fuse 0 inside a blast's deadly cells was set off by it: the
// chain test ran before this frame's ageing, so it saw each age one lower.
int chainSetPunis() {
    int n = 0;
    for (const Puni* q = puniList.next; q != &puniList; q = q->next) {
        if (q->fuse != 0) continue;
        for (const Bomb* b = bombList.next; b != &bombList; b = b->next) {
            Bomb seen = *b;
            seen.age--;
            if (isDeadlyCell(&seen, q->frontCellX, q->frontCellY) || isDeadlyCell(&seen, q->cellX, q->cellY)) {
                n++;
                break;
            }
        }
    }
    return n;
}

void setVersusSide(int side, int character, int kind, int item0, int item1, int item2) {
    std::strcpy(versusSettings.name[side], side == 0 ? "いち" : "に");
    versusSettings.character[side] = character;
    versusSettings.puniKind[side] = kind;
    versusSettings.fullPower[side] = 1;
    versusSettings.items[side][0] = item0;
    versusSettings.items[side][1] = item1;
    versusSettings.items[side][2] = item2;
}

}  // namespace

TEST(MatchDeterminism, VersusReplayRepeatsTheLiveMatchFrameByFrame) {
    resetMatchState();
    keyBindVersus1P = {{0x23, 0x21, 0x22, 0x14, 0x2E, 0x1E, 0x1F, 0x20}};
    keyBindVersus2P = {{0xCD, 0xCB, 0xD0, 0xC8, 0x2B, 0x26, 0x27, 0x92}};
    setVersusSide(0, 6, 0, ItemRocket, ItemInvisible, ItemBrother);
    setVersusSide(1, 4, 1, ItemBrother, ItemShoes, ItemRocket);

    std::vector<KeyScript> script;
    for (const KeyBindingSet* set : {&keyBindVersus1P, &keyBindVersus2P}) {
        for (int k = 0; k < 4; k++) script.push_back({set->key[k], 1, 45, 1, 30, false, 0});
        script.push_back({set->key[Fire], 1, 4, 2, 25, false, 0});
        for (int k = Item1; k <= Item3; k++) script.push_back({set->key[k], 1, 3, 600, 2500, false, 0});
    }
    Rng rng{20261214};
    for (KeyScript& s : script) s.left = rng.range(s.upMin, s.upMax);  // all keys up at the start

    const int frames = 12000;
    std::vector<uint64_t> live;
    int explosions = 0, chains = 0, hits = 0, itemsUsed = 0, maxPunis = 0;

    scene = VersusMatch;
    startMatch();
    frameCounter++;  // the menu's frame ends after the start
    for (int f = 0; f < frames; f++) {
        releaseAllKeys();
        int held2P = 0;
        for (size_t i = 0; i < script.size(); i++) {
            KeyScript& s = script[i];
            if (--s.left <= 0) {
                s.down = !s.down;
                s.left = s.down ? rng.range(s.downMin, s.downMax) : rng.range(s.upMin, s.upMax);
            }
            if (i >= 8 && s.down) held2P++;
        }
        if (held2P == 8) script.back().down = false;  // 2P holding all eight would end the stream
        for (const KeyScript& s : script)
            if (s.down) pressKey(s.code);
        if (f == frames - 1) pressKey(KeyEscape);

        const unsigned char alive[2] = {players[0].alive, players[1].alive};
        const int effects[2] = {players[0].effect, players[1].effect};
        readKeyboard();
        runSceneStep();
        live.push_back(matchStateHash(2));

        for (const Bomb* b = bombList.next; b != &bombList; b = b->next) explosions += b->age == -11;
        chains += chainSetPunis();
        for (int row : {0, 1}) {
            hits += alive[row] == 1 && players[row].alive == 0;
            itemsUsed += players[row].effect != ItemNone && players[row].effect != effects[row];
        }
        maxPunis = std::max(maxPunis, static_cast<int>(puniNodes().size()));
        frameCounter++;
        clearCalls();
    }
    ASSERT_EQ(scene, VersusMenu);
    ASSERT_EQ(replayPos, frames);
    ASSERT_EQ(replayInput[1][frames], ReplayEnd);

    // The match was busy enough to prove something.
    EXPECT_GE(explosions, 300);
    EXPECT_GE(chains, 100);
    EXPECT_GE(hits, 20);
    EXPECT_EQ(itemsUsed, 6);  // all three slots of both sides
    EXPECT_GE(maxPunis, 10);

    // What a replay load writes into the records: the match's settings.
    for (int side : {0, 1}) {
        std::strcpy(players[side].name, versusSettings.name[side]);
        players[side].character = versusSettings.character[side];
        players[side].puniKind = versusSettings.puniKind[side];
        players[side].fullPower = versusSettings.fullPower[side];
        for (int s = 0; s < 3; s++) players[side].items[s] = versusSettings.items[side][s];
    }
    releaseAllKeys();
    std::memset(keyHold, 0, sizeof keyHold);
    scene = VersusReplay;
    startMatch();
    frameCounter++;
    for (int f = 0; f < frames; f++) {
        runSceneStep();
        ASSERT_EQ(scene, VersusReplay) << "frame " << f + 1;
        ASSERT_EQ(matchStateHash(2), live[f]) << "frame " << f + 1;
        frameCounter++;
        clearCalls();
    }
    runSceneStep();
    EXPECT_EQ(scene, VersusReplayLoad);
    clearPunis();
    clearBombs();
}
