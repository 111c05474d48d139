#include "replay/replays.h"

PracticeReplayHeader practiceReplayHeader;
VersusReplayHeader versusReplayHeader;

void snapshotPracticeSettings() {}  // STUB
void snapshotVersusSettings() {}  // STUB
