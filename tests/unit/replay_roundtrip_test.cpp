// A live match played from scripted keys, saved to a slot, loaded and played
// back: every frame of the playback must reach the state its live frame did.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/frame.h"
#include "match/bombs.h"
#include "match/input_stream.h"
#include "match/players.h"
#include "match/puni.h"
#include "match_fixture.h"
#include "platform/kit.h"
#include "recording_kit.h"
#include "replay/replays.h"
#include "state/assets.h"
#include "state/profile.h"
#include "temp_run_tree.h"

constexpr int LiveFrames = 2400;

// Each player holds a few actions for a while, then changes: at most one
// direction, so no frame holds all eight.
struct KeyScript {
    uint32_t seed;
    int framesLeft;
    int held;

    int next() {
        if (framesLeft == 0) {
            seed = seed * 1103515245u + 12345u;
            uint32_t r = seed >> 8;
            held = 0;
            if (r % 5 < 4) held |= 1 << (r % 5);
            if ((r >> 4) % 3 == 0) held |= 1 << Fire;
            if ((r >> 7) % 6 < 3) held |= 1 << (Item1 + (r >> 7) % 6);
            framesLeft = 4 + static_cast<int>((r >> 11) % 30);
        }
        framesLeft--;
        return held;
    }
};

static void holdActions(const KeyBindingSet& set, int held) {
    for (int k = 0; k < 8; k++) {
        if (held & (1 << k)) pressKey(set.key[k]);
    }
}

struct Exercised {
    int bombs = 0, punis = 0, hits = 0, effects = 0;
    void note(int playerCount) {
        for (Bomb* b = bombList.next; b != &bombList; b = b->next) bombs++;
        for (Puni* u = puniList.next; u != &puniList; u = u->next) punis++;
        for (int row = 0; row < playerCount; row++) {
            hits += players[row].alive == 0;
            effects += players[row].effect != ItemNone;
        }
    }
};

class ReplayRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        resetKit();
        practiceSettings = {};
        versusSettings = {};
        loadProfile();  // no file in the tree: the default bindings
        loadAssets();
        initGameState();
        createColorsAndFonts();
        std::memset(players, 0, sizeof players);
    }
    void TearDown() override {
        clearPunis();
        clearBombs();
    }

    // The frame of the menu or picker that starts the match, then one
    // frame per call of step().
    void startIn(int matchScene) {
        scene = matchScene;
        startMatch();
        frameCounter++;
    }
    void step() {
        readKeyboard();
        runSceneStep();
        clearCalls();
        frameCounter++;
    }

    // Plays LiveFrames frames from the scripts, ESC in the last, and returns
    // the state hash after each frame.
    std::vector<uint64_t> playLive(int playerCount, Exercised& seen) {
        KeyScript scripts[2] = {{12345u, 0, 0}, {777u, 0, 0}};
        const KeyBindingSet* sets[2] = {playerCount == 1 ? &keyBindPractice : &keyBindVersus1P, &keyBindVersus2P};
        std::vector<uint64_t> hashes;
        for (int f = 0; f < LiveFrames; f++) {
            releaseAllKeys();
            for (int row = 0; row < playerCount; row++) holdActions(*sets[row], scripts[row].next());
            if (f == LiveFrames - 1) pressKey(KeyEscape);
            step();
            hashes.push_back(matchStateHash(playerCount));
            seen.note(playerCount);
        }
        releaseAllKeys();
        return hashes;
    }

    // Plays the loaded replay; returns the hash after each frame that ran in
    // the replay scene, and stops in the frame in which it was left.
    std::vector<uint64_t> playBack(int replayScene, int playerCount) {
        std::vector<uint64_t> hashes;
        for (int f = 0; f < LiveFrames + 10 && scene == replayScene; f++) {
            step();
            if (scene == replayScene) hashes.push_back(matchStateHash(playerCount));
        }
        return hashes;
    }

    TempRunTree tree;
};

TEST_F(ReplayRoundTrip, PracticeMatchPlaysBackFrameForFrame) {
    PracticeSettings& s = practiceSettings;
    std::memcpy(s.name, "tester", 7);
    s.power = 4, s.count = 4, s.speed = 20, s.puniSpeed = 10, s.puniStage = 4, s.fireInterval = 6;
    s.items[0] = ItemRocket, s.items[1] = ItemInvisible, s.items[2] = ItemShoes;
    snapshotPracticeSettings();
    startIn(PracticeMatch);
    Exercised seen;
    const std::vector<uint64_t> live = playLive(1, seen);
    ASSERT_EQ(scene, PracticeMenu);
    EXPECT_GT(seen.punis, 0);
    EXPECT_GT(seen.bombs, 0);
    EXPECT_GT(seen.hits, 0);
    EXPECT_GT(seen.effects, 0);

    savePracticeReplay(17);
    EXPECT_EQ(tree.readData("plac084_17.rpy").size(), 50u + LiveFrames);

    // Nothing of the live match may leak into the playback.
    std::memset(players, 0, sizeof players);
    std::memset(replayInput, 0, sizeof replayInput);
    practiceSettings = {};
    ASSERT_EQ(loadPracticeReplay(17), 1);
    startIn(PracticeReplay);
    const std::vector<uint64_t> played = playBack(PracticeReplay, 1);

    ASSERT_EQ(played.size(), live.size());
    for (size_t f = 0; f < live.size(); f++) ASSERT_EQ(played[f], live[f]) << "frame " << f + 1;
    EXPECT_EQ(scene, PracticeReplayLoad);
    EXPECT_EQ(replayPos, LiveFrames);
}

TEST_F(ReplayRoundTrip, VersusMatchPlaysBackFrameForFrame) {
    VersusSettings& s = versusSettings;
    std::memcpy(s.name[0], "left", 5), std::memcpy(s.name[1], "right", 6);
    s.character[0] = 6, s.puniKind[0] = 2, s.fullPower[0] = 1;
    s.character[1] = 2, s.puniKind[1] = 1, s.fullPower[1] = 0;
    s.items[0][0] = ItemRocket, s.items[0][1] = ItemShoes, s.items[0][2] = ItemBrother;
    s.items[1][0] = ItemInvisible, s.items[1][1] = ItemBrother, s.items[1][2] = ItemShoes;
    snapshotVersusSettings();
    startIn(VersusMatch);
    Exercised seen;
    const std::vector<uint64_t> live = playLive(2, seen);
    ASSERT_EQ(scene, VersusMenu);
    EXPECT_GT(seen.punis, 0);
    EXPECT_GT(seen.bombs, 0);
    EXPECT_GT(seen.hits, 0);
    EXPECT_GT(seen.effects, 0);

    saveVersusReplay(63);
    EXPECT_EQ(tree.readData("vs084_63.rpy").size(), 70u + 2 * LiveFrames);

    std::memset(players, 0, sizeof players);
    std::memset(replayInput, 0, sizeof replayInput);
    versusSettings = {};
    ASSERT_EQ(loadVersusReplay(63), 1);
    startIn(VersusReplay);
    const std::vector<uint64_t> played = playBack(VersusReplay, 2);

    ASSERT_EQ(played.size(), live.size());
    for (size_t f = 0; f < live.size(); f++) ASSERT_EQ(played[f], live[f]) << "frame " << f + 1;
    EXPECT_EQ(scene, VersusReplayLoad);
    EXPECT_EQ(replayPos, LiveFrames);
}
