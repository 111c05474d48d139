#include "replay/replays.h"

int loadPracticeReplay(int) { return 0; }  // STUB
void savePracticeReplay(int) {}  // STUB
int loadVersusReplay(int) { return 0; }  // STUB
void saveVersusReplay(int) {}  // STUB
