/*
 * Shared frame state, with the menu key repeat rule and the value wrap rule.
 */
#include "state/game_state.h"

int keyHold[256];
int scene;
int frameCounter;

bool menuKeyActs(int keyCode) {
    int h = keyHold[keyCode];
    // Hold counts 1, 20, 24, 28 and so on act; counts 2 to 19 do not.
    return h == 1 || (h > 18 && h % 4 == 0);
}

int wrapStep(int value, int low, int high, int direction) {
    if (direction > 0) return value == high ? low : value + 1;
    return value == low ? high : value - 1;
}
