#include "match/player_update.h"

void updatePlayers() {}  // STUB
void movePlayer(int, int) {}  // STUB
void checkItemKeys(int) {}  // STUB
void useItem(int, int) {}  // STUB
