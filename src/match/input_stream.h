// Match start and the per-frame input stream that replays are made of.
#pragma once

constexpr int ReplayBufferSize = 36000;
constexpr unsigned char ReplayEnd = 0xFF;

extern unsigned char replayInput[2][ReplayBufferSize];
extern int replayPos;

void startMatch();
int recordPracticeFrame();
int recordVersusFrame();
int playPracticeFrame();
int playVersusFrame();
