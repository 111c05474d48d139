/*
 * Runs the practice menu of thirteen rows: the up and down arrows move the cursor with wrapping,
 * left and right change the field on the cursor's row, and Enter acts by row. Enter on the name
 * row empties it and opens text entry on the next frame. Enter on the replay rows opens the save
 * or load screen. Any other row snapshots the settings and starts a practice match.
 */
#include "app/frame.h"
#include "app/menus.h"
#include "match/input_stream.h"
#include "platform/kit.h"
#include "replay/replays.h"
#include "state/assets.h"
#include "state/profile.h"

// Fixed 13-byte rows; versus_menu reads this table as one flat block with a 13-byte stride.
const char itemNames[5][13] = {"無し", "ぷにロケット", "透明マント", "スピード靴", "ぷに兄弟"};

// Indexed by row number; row 12 is START!, where the cursor is put by resetPracticeMenu.
static const int practiceRowY[13] = {35, 65, 85, 105, 135, 155, 175, 205, 225, 245, 275, 295, 325};
static const int practiceRowCount = 13;
static const int practiceStartRow = 12;

// dir is +1 for the right arrow, -1 for the left; rows without a field ignore it.
static void changePracticeField(int row, int dir) {
    PracticeSettings& s = practiceSettings;
    auto step = [dir](int value, int low, int high) { return wrapStep(value, low, high, dir); };
    switch (row) {
        case 1: s.speed = step(s.speed, 0, 50); break;
        case 2: s.power = step(s.power, 0, 20); break;
        case 3: s.count = step(s.count, 0, 50); break;
        case 4: s.puniSpeed = step(s.puniSpeed, -3, 50); break;
        case 5: s.puniStage = step(s.puniStage, 4, 10); break;
        case 6:
            if (dir > 0) {
                // Steps of 3 frames, wrapping 30 to 0 going up and 0 to 30 going down: 27, 30, 0.
                // The menu shows the value divided by 60, so 30 reads 0.50.
                s.fireInterval = s.fireInterval >= 30 ? 0 : s.fireInterval + 3;
            } else {
                s.fireInterval = s.fireInterval <= 0 ? 30 : s.fireInterval - 3;
            }
            break;
        case 7:
        case 8:
        // Rows 7-9 map to items 0-2.
        case 9: s.items[row - 7] = step(s.items[row - 7], 0, 4); break;
        default: break;
    }
}

// Values outside 0-4 draw as an empty string instead of reading past the table.
static const char* itemName(int item) { return item >= 0 && item <= 4 ? itemNames[item] : ""; }

void resetPracticeMenu() { practiceSettings.cursor = practiceStartRow; }

void updatePracticeMenu() {
    int& cursor = practiceSettings.cursor;
    if (menuKeyActs(KeyDown)) cursor = wrapStep(cursor, 0, practiceRowCount - 1, +1);
    if (menuKeyActs(KeyUp)) cursor = wrapStep(cursor, 0, practiceRowCount - 1, -1);
    if (menuKeyActs(KeyRight)) changePracticeField(cursor, +1);
    if (menuKeyActs(KeyLeft)) changePracticeField(cursor, -1);
    if (keyHold[KeyEnter] == 1) {
        // Only rows 0, 10 and 11 have their own action; every other row, field rows included,
        // starts the match.
        if (cursor == 0) {
            practiceSettings.name[0] = '\0';
        } else if (cursor == 10) {
            scene = PracticeReplaySave;
        } else if (cursor == 11) {
            scene = PracticeReplayLoad;
        } else {
            snapshotPracticeSettings();
            scene = PracticeMatch;
            startMatch();
        }
    } else if (keyHold[KeyEnter] == 2 && cursor == 0) {
        // The first frame of the press emptied the name; the second opens the entry.
        InputStringModal(100, 35, 12, practiceSettings.name, 0);
    }
}

void drawPracticeMenu() {
    const PracticeSettings& s = practiceSettings;
    const int* y = practiceRowY;
    DrawStringAt(22, 5, "ＰＲＡＣＴＩＣＥ", colorCyan, 0);
    DrawFormattedStringAt(22, y[0], colorWhite, "名前   ：%s", s.name);
    DrawFormattedStringAt(22, y[1], colorWhite, "速度    ：%d", s.speed);
    DrawFormattedStringAt(22, y[2], colorWhite, "パワー  ：%d", s.power);
    DrawFormattedStringAt(22, y[3], colorWhite, "ぷに数  ：%d", s.count);
    DrawFormattedStringAt(22, y[4], colorWhite, "ぷに速度：%d", s.puniSpeed);
    DrawFormattedStringAt(22, y[5], colorWhite, "ぷに段階：%d", s.puniStage);
    DrawFormattedStringAt(22, y[6], colorWhite, "発射間隔：%.2f", s.fireInterval * (1.0 / 60));
    for (int k = 0; k < 3; k++) DrawFormattedStringAt(22, y[7 + k], colorWhite, "アイテム%d：%s", k + 1, itemName(s.items[k]));
    DrawStringAt(22, y[10], "リプレイ保存", colorWhite, 0);
    DrawStringAt(22, y[11], "リプレイ再生", colorWhite, 0);
    DrawStringAt(22, y[12], "START!", colorWhite, 0);
    // A cursor outside 0-12 draws no arrow.
    if (s.cursor >= 0 && s.cursor < practiceRowCount) DrawStringAt(5, y[s.cursor], "→", colorCyan, 0);
}
