/*
 * Holds both player records, the per-frame action holds and the versus tables of character stats
 * and ぷに kinds. initPlayers fills the records at match start. Outside replays it first copies the
 * practice or versus settings. It then places player 0 at the top-left cell and player 1 at the
 * bottom-right one, and sets levels, facing, effects and the drawn width of the name. Versus
 * levels come from the character row plus the bonuses of the ぷに kind.
 */
#include "match/players.h"

#include <cstring>

#include "platform/kit.h"
#include "state/assets.h"
#include "state/game_state.h"
#include "state/profile.h"

Player players[2];
int actionHold[2][8];

const CharacterStats characterStats[7] = {
    {6, 5, 5},  // ネブ
    {4, 7, 5},  // ガルミオ
    {5, 7, 4},  // ホズ
    {7, 5, 3},  // ドレッパ
    {7, 3, 5},  // テノ
    {4, 5, 7},  // ペゾン
    {7, 7, 7},  // ゼルノ
};

const PuniKindRow puniKindTable[3] = {
    {0, 5, 12, 0, 0, 0},    // 基本ぷに
    {-2, 4, 0, 1, 0, 0},    // ダリヌ
    {50, 4, 0, 5, 16, 16},  // チートぷに
};

// Names are copied up to and with their NUL; the bytes after it keep what
// an earlier, longer name left there.
static void copyName(char* to, const char* from) {
    // If the first NameSize bytes hold no NUL, the copy has no terminator; this is why readers of
    // name bound it by its size.
    for (int i = 0; i < NameSize; i++) {
        to[i] = from[i];
        if (from[i] == '\0') return;
    }
}

// The loaders keep these in range; a stray value must still not read past
// the tables, so it takes the nearest row.
static int tableRow(int value, int rows) {
    // For example, -3 gives row 0, and 9 gives row 6 of 7.
    if (value < 0) return 0;
    if (value >= rows) return rows - 1;
    return value;
}

static void copyPracticeSettings() {
    Player& p = players[0];
    copyName(p.name, practiceSettings.name);
    p.speedMax = p.speedLevel = practiceSettings.speed;
    p.countMax = p.countLevel = practiceSettings.count;
    p.powerMax = p.powerLevel = practiceSettings.power;
    p.puniSpeed = practiceSettings.puniSpeed;
    p.puniStage = practiceSettings.puniStage;
    p.fireInterval = practiceSettings.fireInterval;
    // Speed level 1 gives 41, and level 7 gives 77.
    p.moveSpeed = p.speedLevel * 6 + 35;
    for (int s = 0; s < 3; s++) p.items[s] = practiceSettings.items[s];
}

static void copyVersusSettings(int side) {
    Player& p = players[side];
    p.puniKind = versusSettings.puniKind[side];
    p.character = versusSettings.character[side];
    for (int s = 0; s < 3; s++) p.items[s] = versusSettings.items[side][s];
    copyName(p.name, versusSettings.name[side]);
    p.fullPower = versusSettings.fullPower[side];
}

static void setVersusLevels(Player& p) {
    const CharacterStats& c = characterStats[tableRow(p.character, 7)];
    const PuniKindRow& k = puniKindTable[tableRow(p.puniKind, 3)];
    // For example, character 0 {6, 5, 5} with kind 1 gives speedMax 7, countMax 5 and powerMax 5.
    p.speedMax = c.speed + k.speedBonus;
    p.countMax = c.count + k.countBonus;
    p.powerMax = c.power + k.powerBonus;
    if (p.fullPower != 0) {
        p.speedLevel = p.speedMax;
        p.countLevel = p.countMax;
        p.powerLevel = p.powerMax;
    } else {
        // Without full power, every level starts at 1, below its cap.
        p.speedLevel = p.countLevel = p.powerLevel = 1;
    }
    p.moveSpeed = p.speedLevel * 6 + 35;
    p.puniSpeed = k.puniSpeed;
    p.puniStage = k.puniStage;
    p.fireInterval = k.fireInterval;
}

void initPlayers() {
    const bool versus = scene == VersusMatch || scene == VersusReplay;
    const bool replay = scene == PracticeReplay || scene == VersusReplay;
    const int n = versus ? 2 : 1;

    // In a replay, the records keep the settings they already hold.
    if (!replay) {
        if (versus) {
            copyVersusSettings(0);
            copyVersusSettings(1);
        } else {
            copyPracticeSettings();
        }
    }

    for (int i = 0; i < n; i++) {
        Player& p = players[i];
        // Player 1 starts in the opposite corner, cell (17, 11), which is position (5440, 3520).
        p.cellX = 17 * i;
        p.cellY = 11 * i;
        p.posX = 5440 * i;
        p.posY = 3520 * i;
        p.facing = 2;
        p.fireCooldown = 0;
        p.puniOut = 0;
        p.alive = 1;
        if (versus) {
            setVersusLevels(p);
        } else {
            p.puniKind = 2;
            p.character = 0;
        }
        p.effect = ItemNone;
        p.effectTimer = 0;
        // Measured once here so that drawPlayer can centre the name.
        p.nameWidth = MeasureStringWidthWithFont(p.name, static_cast<int>(strnlen(p.name, sizeof p.name)),
                                                 fontName, 0);
        p.anim = p.facing;
        p.animFrame = 0;
    }
}
