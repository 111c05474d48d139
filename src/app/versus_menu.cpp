/*
 * Runs the versus menu of seventeen rows: rows 0-6 hold the 1P side, rows 7-13 the 2P side, and
 * rows 14-16 are replay save, replay load and START!. A side row splits into a side (row / 7) and
 * a field (row % 7), which the arrow keys change and drawSide lays out in two columns. Enter on a
 * name row empties the name and opens text entry on the next frame; Enter on rows 14 and 15 opens
 * a replay screen, and every other row starts the match. The name tables are read as flat blocks
 * of fixed-width rows through tableText.
 */
#include "app/frame.h"
#include "app/menus.h"
#include "match/input_stream.h"
#include "platform/kit.h"
#include "replay/replays.h"
#include "state/assets.h"
#include "state/profile.h"

static const char characterNames[7][9] = {"ネブ", "ガルミオ", "ホズ", "ドレッパ", "テノ", "ペゾン", "ゼルノ"};
static const char puniKindNames[3][11] = {"基本ぷに", "ダリヌ", "チートぷに"};
static const char fullPowerNames[2][4] = {"off", "on"};

static const int versusRowCount = 17;
static const int versusStartRow = 16;
static const int sideRows = 7;  // rows 0-6 the 1P side, 7-13 the 2P side, 14-16 common
static const int sideRowY[7] = {35, 65, 95, 130, 150, 170, 205};
static const int sideX[2] = {22, 362};
static const int commonRowY[3] = {270, 290, 325};
static const int commonX = 200;

// dir is +1 for the right arrow, -1 for the left; rows without a field ignore it.
static void changeVersusField(int row, int dir) {
    // The common rows 14-16 have no field to change.
    if (row < 0 || row >= 2 * sideRows) return;
    // Row 10 gives side 1 and field 3, the 2P side's first item.
    int side = row / sideRows;
    VersusSettings& s = versusSettings;
    auto step = [dir](int value, int low, int high) { return wrapStep(value, low, high, dir); };
    switch (row % sideRows) {
        case 1: s.character[side] = step(s.character[side], 0, 6); break;
        case 2: s.puniKind[side] = step(s.puniKind[side], 0, 2); break;
        case 3:
        case 4:
        case 5: {
            int& item = s.items[side][row % sideRows - 3];
            item = step(item, 0, 4);
            break;
        }
        // Either arrow toggles; any stored value other than 1 becomes 1.
        case 6: s.fullPower[side] = s.fullPower[side] == 1 ? 0 : 1; break;
        default: break;
    }
}

// The settings are snapshotted before the scene changes and the match starts, in the same order as
// the practice menu.
static void startVersusMatch() {
    snapshotVersusSettings();
    scene = VersusMatch;
    startMatch();
}

static const char* tableText(const char* table, int slot, int rows, int value) {
    // Row value starts slot * value bytes into the block: puniKindNames row 2 starts at byte 22.
    // Values outside 0 to rows - 1 give an empty string.
    return value >= 0 && value < rows ? table + slot * value : "";
}

void resetVersusMenu() { versusSettings.cursor = versusStartRow; }

void updateVersusMenu() {
    int& cursor = versusSettings.cursor;
    if (menuKeyActs(KeyDown)) cursor = wrapStep(cursor, 0, versusRowCount - 1, +1);
    if (menuKeyActs(KeyUp)) cursor = wrapStep(cursor, 0, versusRowCount - 1, -1);
    if (menuKeyActs(KeyRight)) changeVersusField(cursor, +1);
    if (menuKeyActs(KeyLeft)) changeVersusField(cursor, -1);
    if (keyHold[KeyEnter] == 1) {
        // Rows 0 and 7 are the two name rows; cursor / 7 picks the side whose name is emptied.
        if (cursor == 0 || cursor == sideRows) {
            versusSettings.name[cursor / sideRows][0] = '\0';
        } else if (cursor == 14) {
            scene = VersusReplaySave;
        } else if (cursor == 15) {
            scene = VersusReplayLoad;
        } else {
            startVersusMatch();
        }
    } else if (keyHold[KeyEnter] == 2 && (cursor == 0 || cursor == sideRows)) {
        // The first frame of the press emptied the name; the second opens the entry.
        int side = cursor / sideRows;
        // The entry box opens over the chosen side's column.
        InputStringModal(side == 0 ? 100 : 440, 35, 12, versusSettings.name[side], 0);
    }
}

static void drawSide(int side) {
    const VersusSettings& s = versusSettings;
    int x = sideX[side];
    const int* y = sideRowY;
    DrawFormattedStringAt(x, y[0], colorWhite, "名前   ：%s", s.name[side]);
    DrawFormattedStringAt(x, y[1], colorWhite, "キャラ ：%s", tableText(characterNames[0], 9, 7, s.character[side]));
    DrawFormattedStringAt(x, y[2], colorWhite, "ぷに   ：%s", tableText(puniKindNames[0], 11, 3, s.puniKind[side]));
    for (int k = 0; k < 3; k++)
        DrawFormattedStringAt(x, y[3 + k], colorWhite, "アイテム%d：%s", k + 1,
                              tableText(itemNames[0], 13, 5, s.items[side][k]));
    DrawFormattedStringAt(x, y[6], colorWhite, "フルパワー：%s", tableText(fullPowerNames[0], 4, 2, s.fullPower[side]));
}

void drawVersusMenu() {
    DrawStringAt(22, 5, "ＶＳ ＭＯＤＥ", colorCyan, 0);
    drawSide(0);
    drawSide(1);
    DrawStringAt(commonX, commonRowY[0], "リプレイ保存", colorWhite, 0);
    DrawStringAt(commonX, commonRowY[1], "リプレイ再生", colorWhite, 0);
    DrawStringAt(commonX, commonRowY[2], "   START!", colorWhite, 0);
    int cursor = versusSettings.cursor;
    if (cursor >= 0 && cursor < 2 * sideRows) {
        // The arrow sits 17 pixels left of the row's text: cursor 9 draws at x 345, y 95.
        DrawStringAt(sideX[cursor / sideRows] - 17, sideRowY[cursor % sideRows], "→", colorCyan, 0);
    } else if (cursor >= 2 * sideRows && cursor < versusRowCount) {
        // Cursor 16 draws at x 183, y 325, beside START!.
        DrawStringAt(commonX - 17, commonRowY[cursor - 2 * sideRows], "→", colorCyan, 0);
    }
}
