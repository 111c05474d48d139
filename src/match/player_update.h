// One frame of the players: actions from the keys, firing, walking, items,
// hits, touches and revival.
#pragma once

void updatePlayers();
void movePlayer(int fired, int row);
void checkItemKeys(int row);
void useItem(int slot, int row);
