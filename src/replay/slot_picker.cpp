#include "replay/replays.h"

int slotColumn;
int slotRow;
int slotNumber;

void resetReplaySlots() {}  // STUB
void updateReplaySlots() {}  // STUB
void drawReplaySlots() {}  // STUB
