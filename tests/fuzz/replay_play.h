// Plays a loaded replay through the match, row by row as the frame loop's
// replay scenes do, and checks what every frame must keep.
#pragma once

#include <cstring>

#include "fuzz_support.h"
#include "match/bombs.h"
#include "match/drawing.h"
#include "match/input_stream.h"
#include "match/player_update.h"
#include "match/players.h"
#include "match/puni.h"
#include "recording_kit.h"
#include "state/game_state.h"

inline void startFromZero() {
    static bool listsReady = false;
    if (!listsReady) {
        resetKit();
        puniList.next = puniList.prev = &puniList;
        bombList.next = bombList.prev = &bombList;
        listsReady = true;
    }
    kit.playing.clear();
    std::memset(players, 0, sizeof players);
    std::memset(replayInput, 0, sizeof replayInput);
    replayInput[0][0] = replayInput[1][0] = ReplayEnd;
}

inline int firstEnd(int buffer) {
    for (int i = 0; i < ReplayBufferSize; i++)
        if (replayInput[buffer][i] == ReplayEnd) return i;
    return -1;
}

// What a load left in the players and the buffers, to hold a second load of
// the saved file against. Both loads start from startFromZero, so the whole
// records must match, bytes the load does not write included.
struct LoadedReplay {
    Player players[2];
    unsigned char input[2][ReplayBufferSize];
};

inline const LoadedReplay& keepLoaded() {
    static LoadedReplay kept;
    std::memcpy(kept.players, players, sizeof players);
    std::memcpy(kept.input, replayInput, sizeof replayInput);
    return kept;
}

// Each buffer up to and with the end marker at streamEnd[buffer].
inline bool sameAsKept(const LoadedReplay& kept, const int streamEnd[2]) {
    if (std::memcmp(kept.players, players, sizeof players) != 0) return false;
    for (int b = 0; b < 2; b++)
        if (std::memcmp(kept.input[b], replayInput[b], static_cast<size_t>(streamEnd[b]) + 1) != 0) return false;
    return true;
}

inline void checkPlayerOnField(int row) {
    FUZZ_CHECK(inRange(players[row].cellX, 0, 17));
    FUZZ_CHECK(inRange(players[row].cellY, 0, 11));
}

// A whole 35,999-frame stream takes about a second and a half to play
// through the match under the sanitizers, which would starve the fuzzer. A
// stream longer than twice this plays only its first and last frames through
// the match and steps just its input in between: the frame count still
// covers the whole stream, and the last frames run on the match clock they
// would have (up to ten minutes, as the hit log shows it).
constexpr int MatchFramesAtEachEnd = 200;

inline int playStreamFrame(bool versus) { return versus ? playVersusFrame() : playPracticeFrame(); }

// Returns the number of frames whose input was applied; streamLength (the
// frames the load should have given) only chooses which frames skip the match.
inline int playReplay(int replayScene, int loadScene, int streamLength) {
    const bool versus = replayScene == VersusReplay;
    scene = replayScene;
    startMatch();
    int played = 0;
    for (;;) {
        if (played >= MatchFramesAtEachEnd && played < streamLength - MatchFramesAtEachEnd) {
            if (!playStreamFrame(versus)) break;
            frameCounter++;
            played++;
            continue;
        }
        const int applied = playStreamFrame(versus);
        if (!applied) scene = loadScene;
        updatePlayers();
        updatePunis();
        ageBombs();
        if (versus) {
            drawVersusHud();
        } else {
            drawPracticeHud();
        }
        drawBombs();
        drawMatchObjects();
        clearCalls();
        checkPlayerOnField(0);
        if (versus) checkPlayerOnField(1);
        frameCounter++;
        if (!applied) break;
        played++;
    }
    clearPunis();
    clearBombs();
    return played;
}
