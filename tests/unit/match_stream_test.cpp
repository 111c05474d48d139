/*
 * Tests how a match starts and how the per-frame replay stream is recorded and played back,
 * through MatchTest's helpers and the shared globals replayInput, replayPos and actionHold.
 * Recording stores the eight hold counts of each player as one byte at replayPos and advances it.
 * Playback reads the bytes back and rebuilds the counts, so a round trip must begin with cleared
 * holds and replayPos at 0. A frame whose byte is ReplayEnd stops playback without moving
 * replayPos. Recording writes that marker itself only at the 35999 cap.
 */
#include <array>

#include "match/player_update.h"
#include "match_fixture.h"

using StreamTest = MatchTest;

TEST_F(StreamTest, StartMatchResetsTheMatchAndStartsTheMusic) {
    addPuni(320, 320, 50);
    addPuni(640, 640, 50, 1);
    addBomb(3, 3, 2, 5);
    std::strcpy(hitLog[0], "x");
    std::strcpy(hitLog[2], "y");
    replayPos = 99;
    frameCounter = 1234;
    for (auto& row : actionHold)
        for (int& h : row) h = 7;
    std::strcpy(versusSettings.name[0], "a");
    std::strcpy(versusSettings.name[1], "bb");
    scene = VersusMatch;
    startMatch();

    EXPECT_EQ(puniList.next, &puniList);
    EXPECT_EQ(puniList.prev, &puniList);
    EXPECT_EQ(bombList.next, &bombList);
    EXPECT_EQ(bombList.prev, &bombList);
    EXPECT_EQ(players[0].puniOut, 0);
    EXPECT_EQ(players[1].puniOut, 0);
    EXPECT_EQ(players[1].cellX, 17);
    for (const char* line : hitLog) EXPECT_EQ(line[0], '\0');
    EXPECT_EQ(replayPos, 0);
    EXPECT_EQ(frameCounter, 0);
    for (const auto& row : actionHold)
        for (int h : row) EXPECT_EQ(h, 0);
    // Both names measured by initPlayers, then the music, looping.
    std::vector<std::string> ops;
    for (const KitCall& c : kit.calls) ops.push_back(c.op);
    EXPECT_EQ(ops, (std::vector<std::string>{"MeasureStringWidthWithFont", "MeasureStringWidthWithFont",
                                             "StartSoundMem"}));
    EXPECT_EQ(kit.calls.back().args, (std::vector<int>{sounds[SoundBgm], PlayLoop, 1}));
}

// Hold counts of a key that goes down and up by a pattern from the match start.
static int holdAt(const std::vector<int>& pattern, int frame, int& count) {
    // Call once per frame, in order from frame 0, with the same count each time; a run of 1, 1, 0,
    // 1 gives counts 1, 2, 0, 1.
    count = pattern[frame] ? count + 1 : 0;
    return count;
}

TEST_F(StreamTest, PlaybackRebuildsTheRecordedHoldCounts) {
    const int frames = 40;
    std::vector<int> pattern[2][8];
    for (int row = 0; row < 2; row++)
        for (int k = 0; k < 8; k++)
            for (int f = 0; f < frames; f++) pattern[row][k].push_back(((f + 3 * k + row) / (k + 2 + row)) % 2);
    // A frame with all eight held would read as the end marker.
    for (int row = 0; row < 2; row++)
        for (int f = 0; f < frames; f++) {
            int held = 0;
            for (int k = 0; k < 8; k++) held += pattern[row][k][f];
            // Only key 7 is dropped, so the other seven holds of that frame stay as they were.
            if (held == 8) pattern[row][7][f] = 0;
        }
    for (bool versus : {false, true}) {
        resetMatchState();
        std::vector<std::array<int, 16>> live;
        int count[2][8] = {};
        for (int f = 0; f < frames; f++) {
            for (int row = 0; row < 2; row++)
                for (int k = 0; k < 8; k++) actionHold[row][k] = holdAt(pattern[row][k], f, count[row][k]);
            live.push_back({});
            std::memcpy(live.back().data(), actionHold, sizeof actionHold);
            EXPECT_EQ(versus ? recordVersusFrame() : recordPracticeFrame(), 1);
        }
        // Below the cap, recording writes no end marker, so the test places one at replayPos to
        // stop playback after the 40 frames.
        replayInput[0][replayPos] = ReplayEnd;
        replayInput[1][replayPos] = ReplayEnd;
        EXPECT_EQ(replayPos, frames);

        // Cleared so the counts checked below can only come from the stream, which playback must
        // turn back into running counts.
        std::memset(actionHold, 0, sizeof actionHold);
        replayPos = 0;
        for (int f = 0; f < frames; f++) {
            ASSERT_EQ(versus ? playVersusFrame() : playPracticeFrame(), 1);
            for (int k = 0; k < 8; k++) {
                EXPECT_EQ(actionHold[0][k], live[f][k]) << "frame " << f << " action " << k;
                if (versus) {
                    EXPECT_EQ(actionHold[1][k], live[f][8 + k]) << "frame " << f << " action " << k;
                }
            }
        }
        // The 41st read meets the marker and returns 0 without stepping past it, which leaves
        // replayPos at 40.
        EXPECT_EQ(versus ? playVersusFrame() : playPracticeFrame(), 0);
        EXPECT_EQ(replayPos, frames);
    }
}

TEST_F(StreamTest, EndMarkerRules) {
    // Practice: all eight held reads as the end; nothing changes there.
    replayInput[0][0] = 0x11;
    // Frame 0's byte 0x11 holds MoveRight and Fire only; the 0xFF at index 1 then ends playback,
    // with replayPos left at 1.
    replayInput[0][1] = 0xFF;
    EXPECT_EQ(playPracticeFrame(), 1);
    EXPECT_EQ(playPracticeFrame(), 0);
    EXPECT_EQ(replayPos, 1);
    EXPECT_EQ(actionHold[0][MoveRight], 1);
    EXPECT_EQ(actionHold[0][Fire], 1);
    EXPECT_EQ(actionHold[0][MoveLeft], 0);

    // Versus: player 0's 0xFF is an ordinary byte; player 1's ends the stream.
    resetMatchState();
    actionHold[1][Item3] = 4;
    replayInput[0][0] = 0xFF;
    replayInput[1][0] = 0x80;
    replayInput[0][1] = 0x00;
    replayInput[1][1] = 0xFF;
    EXPECT_EQ(playVersusFrame(), 1);
    for (int k = 0; k < 8; k++) EXPECT_EQ(actionHold[0][k], 1);
    EXPECT_EQ(actionHold[1][Item3], 5);
    EXPECT_EQ(actionHold[1][MoveRight], 0);
    EXPECT_EQ(playVersusFrame(), 0);
    EXPECT_EQ(replayPos, 1);
    // Player 0's byte at index 1 is 0x00, yet its counts stay 1, so the end frame applies neither
    // row.
    for (int k = 0; k < 8; k++) EXPECT_EQ(actionHold[0][k], 1);

    // Recording stores 0xFF as it is.
    resetMatchState();
    // Counts 1 to 8 are all nonzero and give 0xFF, the same byte as the practice end marker, which
    // is why the round-trip pattern never holds all eight.
    for (int k = 0; k < 8; k++) actionHold[0][k] = k + 1;
    recordPracticeFrame();
    EXPECT_EQ(replayInput[0][0], 0xFF);
}

TEST_F(StreamTest, RecordingStopsAt35999Frames) {
    for (bool versus : {false, true}) {
        resetMatchState();
        // Preset to 0x00 so the checks show recording writing ReplayEnd itself: to both rows in
        // versus, and to row 0 alone in practice.
        replayInput[0][35999] = 0x00;
        replayInput[1][35999] = 0x00;
        replayPos = 35998;
        actionHold[0][MoveUp] = 1;
        actionHold[1][MoveDown] = 3;
        EXPECT_EQ(versus ? recordVersusFrame() : recordPracticeFrame(), 1);
        EXPECT_EQ(replayInput[0][35998], 0x08);
        EXPECT_EQ(replayPos, 35999);
        for (int f = 0; f < 2; f++) {
            EXPECT_EQ(versus ? recordVersusFrame() : recordPracticeFrame(), 0);
            EXPECT_EQ(replayPos, 35999);
            EXPECT_EQ(replayInput[0][35999], ReplayEnd);
            EXPECT_EQ(replayInput[1][35999], versus ? ReplayEnd : 0x00);
        }
        if (versus) {
            EXPECT_EQ(replayInput[1][35998], 0x04);
        }
        // Playback meets the marker at the last index.
        replayPos = 35998;
        EXPECT_EQ(versus ? playVersusFrame() : playPracticeFrame(), 1);
        EXPECT_EQ(versus ? playVersusFrame() : playPracticeFrame(), 0);
    }
}

TEST_F(StreamTest, LastReplayFrameUpdatesPlayerZeroAlone) {
    placePlayer(0, 3, 3);
    placePlayer(1, 8, 8);
    scene = VersusReplay;
    replayPos = 1;
    replayInput[0][1] = 0x00;
    replayInput[1][1] = ReplayEnd;
    // Player 0's byte 0x00 would zero these counts if it were applied; its MoveRight still reads 5
    // afterwards.
    for (int row : {0, 1}) actionHold[row][MoveRight] = 5;  // as the last byte left them
    runSceneStep();
    EXPECT_EQ(scene, VersusReplayLoad);
    // Player 0 still moves 20 on its held MoveRight, while player 1 keeps its placed position, and
    // the scene goes on to VersusReplayLoad.
    EXPECT_EQ(players[0].posX, 3 * 320 + 20);
    EXPECT_EQ(players[1].posX, 8 * 320);
    EXPECT_EQ(actionHold[0][MoveRight], 5);
}
