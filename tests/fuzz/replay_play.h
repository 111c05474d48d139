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

inline void checkPlayerOnField(int row) {
    FUZZ_CHECK(inRange(players[row].cellX, 0, 17));
    FUZZ_CHECK(inRange(players[row].cellY, 0, 11));
}

// Returns the number of frames whose input was applied.
inline int playReplay(int replayScene, int loadScene) {
    const bool versus = replayScene == VersusReplay;
    scene = replayScene;
    startMatch();
    int played = 0;
    for (;;) {
        const int applied = versus ? playVersusFrame() : playPracticeFrame();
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
