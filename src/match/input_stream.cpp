#include "match/input_stream.h"

unsigned char replayInput[2][ReplayBufferSize];
int replayPos;

void startMatch() {}  // STUB
int recordPracticeFrame() { return 0; }  // STUB
int recordVersusFrame() { return 0; }  // STUB
int playPracticeFrame() { return 0; }  // STUB
int playVersusFrame() { return 0; }  // STUB
