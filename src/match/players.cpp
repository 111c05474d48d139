#include "match/players.h"

Player players[2];
int actionHold[2][8];
const CharacterStats characterStats[7] = {};  // STUB
const PuniKindRow puniKindTable[3] = {};  // STUB

void initPlayers() {}  // STUB
