#include "match/input_stream.h"

#include "match/bombs.h"
#include "match/players.h"
#include "match/puni.h"
#include "platform/kit.h"
#include "state/assets.h"
#include "state/game_state.h"

unsigned char replayInput[2][ReplayBufferSize];
int replayPos;

// The last index is kept for the end marker, so a stream holds one frame
// fewer than the buffer.
static constexpr int LastStreamIndex = ReplayBufferSize - 1;

void startMatch() {
    initPlayers();
    clearPunis();
    clearBombs();
    StartSoundMem(sounds[SoundBgm], PlayLoop, 1);
    for (char* line : hitLog) line[0] = '\0';
    replayPos = 0;
    for (auto& row : actionHold)
        for (int& h : row) h = 0;
    frameCounter = 0;
}

static unsigned char inputByte(int row) {
    unsigned char byte = 0;
    for (int k = 0; k < 8; k++)
        if (actionHold[row][k] > 0) byte |= static_cast<unsigned char>(1 << k);
    return byte;
}

// Only held or not is stored, so playback counts a hold from its first byte.
static void applyInputByte(int row, unsigned char byte) {
    for (int k = 0; k < 8; k++) {
        if (byte & (1 << k)) {
            actionHold[row][k]++;
        } else {
            actionHold[row][k] = 0;
        }
    }
}

int recordPracticeFrame() {
    if (replayPos >= LastStreamIndex) {
        replayInput[0][LastStreamIndex] = ReplayEnd;
        return 0;
    }
    replayInput[0][replayPos] = inputByte(0);
    replayPos++;
    return 1;
}

int recordVersusFrame() {
    if (replayPos >= LastStreamIndex) {
        replayInput[0][LastStreamIndex] = ReplayEnd;
        replayInput[1][LastStreamIndex] = ReplayEnd;
        return 0;
    }
    replayInput[0][replayPos] = inputByte(0);
    replayInput[1][replayPos] = inputByte(1);
    replayPos++;
    return 1;
}

int playPracticeFrame() {
    if (replayPos < 0 || replayPos >= ReplayBufferSize) return 0;
    const unsigned char byte = replayInput[0][replayPos];
    if (byte == ReplayEnd) return 0;
    applyInputByte(0, byte);
    replayPos++;
    return 1;
}

int playVersusFrame() {
    if (replayPos < 0 || replayPos >= ReplayBufferSize) return 0;
    // Player 0's byte never ends a versus stream.
    const unsigned char byte = replayInput[1][replayPos];
    if (byte == ReplayEnd) return 0;
    applyInputByte(0, replayInput[0][replayPos]);
    applyInputByte(1, byte);
    replayPos++;
    return 1;
}
