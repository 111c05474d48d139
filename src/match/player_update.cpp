/*
 * Runs one frame for the players. In live matches the key table fills actionHold, while in replays
 * it is left as playback set it. Each player then takes a turn: a living one fires, walks, uses
 * items, is checked against blasts and sets off ぷに it stands on, in that order, while a dead one
 * waits for its death animation to end. Cooldown and effect timers count down for both.
 */
#include "match/player_update.h"

#include "match/bombs.h"
#include "match/players.h"
#include "match/puni.h"
#include "platform/kit.h"
#include "state/assets.h"
#include "state/game_state.h"
#include "state/profile.h"

// A key code outside the keyboard table is a key that is never down.
static int boundKeyHold(int code) { return code >= 0 && code < 256 ? keyHold[code] : 0; }

static void actionsFromKeys(int row, const KeyBindingSet& bindings) {
    // A hold count of 1 marks the first frame of a press, which is what firing and items look for.
    for (int k = 0; k < 8; k++) actionHold[row][k] = boundKeyHold(bindings.key[k]);
}

static void setAnim(Player& p, int state) {
    // Only a change of state restarts the frame count, so a running loop is not reset every frame.
    if (p.anim != state) {
        p.anim = state;
        p.animFrame = 0;
    }
}

static void playerTurn(int row) {
    Player& p = players[row];
    if (p.alive == 1) {
        const bool fired = firePuni(row);
        // Firing runs first so that movePlayer can stop the walk on the frame a shot leaves.
        movePlayer(fired ? 1 : 0, row);
        checkItemKeys(row);
        checkPlayerHit(row);
        touchPunis(row);
    } else if (p.anim == 8 && p.animFrame == 79) {
        p.alive = 1;
        p.anim = p.facing;
        p.animFrame = 0;
    }
    if (p.fireCooldown > 0) p.fireCooldown--;
    if (p.effectTimer > 0) {
        p.effectTimer--;
    } else {
        // The effect stays on during the frame its timer reaches 0 and ends on the frame after.
        p.effect = ItemNone;
    }
    p.animFrame++;
}

void updatePlayers() {
    int count = 1;
    if (scene == PracticeMatch) {
        actionsFromKeys(0, keyBindPractice);
    } else if (scene == VersusMatch) {
        actionsFromKeys(0, keyBindVersus1P);
        actionsFromKeys(1, keyBindVersus2P);
        count = 2;
    } else if (scene == VersusReplay) {
        count = 2;
    }
    for (int row = 0; row < count; row++) playerTurn(row);
}

void movePlayer(int fired, int row) {
    Player& p = players[row];
    // Positions run 320 units to a cell; speed level 5 gives moveSpeed 65 and a step of 32.
    int step = p.effect == ItemShoes ? 50 : p.moveSpeed / 2;
    if (fired == 1) step = 0;

    // The most recently pressed move key wins; a key held for 65535 frames or
    // more has stopped counting.
    int best = 65535;
    int direction = -1;
    for (int k = MoveRight; k <= MoveUp; k++) {
        const int h = actionHold[row][k];
        if (h > 0 && h < best) {
            best = h;
            direction = k;
        }
    }

    if (direction < 0) {
        setAnim(p, p.facing);
    } else if (best < 4) {
        p.facing = direction;
        setAnim(p, direction);
    } else {
        p.facing = direction;
        switch (direction) {
            case MoveRight:
                p.posX += step;
                if (p.posX > 5440) p.posX = 5440;
                break;
            case MoveLeft:
                p.posX -= step;
                if (p.posX < 0) p.posX = 0;
                break;
            case MoveDown:
                p.posY += step;
                if (p.posY > 3520) p.posY = 3520;
                break;
            default:
                p.posY -= step;
                if (p.posY < 0) p.posY = 0;
                break;
        }
        setAnim(p, 4 + direction);
    }
    // Each axis rounds to the nearest cell: posX 479 is cell 1, and 480 is cell 2.
    p.cellX = (p.posX + 160) / 320;
    p.cellY = (p.posY + 160) / 320;
}

void checkItemKeys(int row) {
    // Only one effect can run at a time, and an item fires only on a key's first frame; the lower
    // slot wins.
    if (players[row].effectTimer != 0) return;
    if (actionHold[row][Item1] == 1) {
        useItem(0, row);
    } else if (actionHold[row][Item2] == 1) {
        useItem(1, row);
    } else if (actionHold[row][Item3] == 1) {
        useItem(2, row);
    }
}

struct ItemEffect {
    int sound;
    int timer;
};

// Indexed by Item value; row 0 is never read.
static const ItemEffect itemEffects[5] = {
    {0, 0},
    {SoundRocket, 300},
    {SoundInvisibleStart, 480},
    {SoundShoes, 480},
    {SoundBrother, 300},
};

void useItem(int slot, int row) {
    Player& p = players[row];
    const int item = p.items[slot];
    if (item >= ItemRocket && item <= ItemBrother) {
        StartSoundMem(sounds[itemEffects[item].sound], PlayBackground, 1);
        p.effectTimer = itemEffects[item].timer;
        p.effect = item;
    }
    // The slot empties even when it held nothing usable.
    p.items[slot] = ItemNone;
}
