#include "app/frame.h"
#include "app/menus.h"
#include "platform/kit.h"
#include "state/assets.h"
#include "state/profile.h"

// Neither is reset at start-up beyond its initial 0: the menu comes back on
// the row last used.
int keyConfigCursor;
int captureRow;

struct KeyConfigRow {
    const char* text;
    int y;
    int scene;
};

static const KeyConfigRow keyConfigRows[3] = {
    {"練習＆ネット対戦", 35, KeyConfigPractice},
    {"2P対戦（1P側）", 65, KeyConfigVersus1P},
    {"2P対戦（2P側）", 95, KeyConfigVersus2P},
};

static const char* const captureRowTexts[8] = {
    "移動右", "移動左", "移動下", "移動上", "ぷに発射", "アイテム1", "アイテム2", "アイテム3",
};

void updateKeyConfigMenu() {
    if (menuKeyActs(KeyDown)) keyConfigCursor = (keyConfigCursor + 1) % 3;
    if (menuKeyActs(KeyUp)) keyConfigCursor = (keyConfigCursor + 2) % 3;
    if (keyHold[KeyEnter] == 1) {
        captureRow = 0;
        scene = keyConfigRows[keyConfigCursor].scene;
    }
}

void drawKeyConfigMenu() {
    DrawStringAt(22, 5, "ＫＥＹ ＣＯＮＦＩＧ ＭＥＮＵ", colorCyan, 0);
    for (const KeyConfigRow& row : keyConfigRows) DrawStringAt(22, row.y, row.text, colorWhite, 0);
    DrawStringAt(5, keyConfigRows[keyConfigCursor].y, "→", colorCyan, 0);
}

static KeyBindingSet* captureSet() {
    switch (scene) {
        case KeyConfigPractice: return &keyBindPractice;
        case KeyConfigVersus1P: return &keyBindVersus1P;
        case KeyConfigVersus2P: return &keyBindVersus2P;
        default: return nullptr;
    }
}

void captureKeyBinding() {
    KeyBindingSet* set = captureSet();
    if (!set) return;
    // The lowest code that went down this frame; ESC is left to the scene table.
    int taken = -1;
    for (int k = 0; k < 256; k++) {
        if (keyHold[k] == 1 && k != KeyEscape) {
            taken = k;
            break;
        }
    }
    if (taken < 0) return;
    set->key[captureRow] = taken;
    if (captureRow == 7) {
        scene = KeyConfigMenu;
    } else {
        captureRow++;
    }
}

static const char* captureTitle() {
    switch (scene) {
        case KeyConfigPractice: return "ＫＥＹ ＣＯＮＦＩＧ（ＰＲＡＣＴＩＣＥ ＆ ＯＮＬＩＮＥ）";
        case KeyConfigVersus1P: return "ＫＥＹ ＣＯＮＦＩＧ（ＶＳ １Ｐ ＳＩＤＥ）";
        case KeyConfigVersus2P: return "ＫＥＹ ＣＯＮＦＩＧ（ＶＳ ２Ｐ ＳＩＤＥ）";
        default: return nullptr;
    }
}

void drawKeyCapture() {
    // In the frame of the eighth key the scene already reads the menu: no title.
    const char* title = captureTitle();
    if (title) DrawStringAt(22, 5, title, colorCyan, 0);
    for (int row = 0; row < 8; row++) DrawStringAt(22, 35 + 20 * row, captureRowTexts[row], colorWhite, 0);
    DrawStringAt(5, 35 + 20 * captureRow, "→", colorCyan, 0);
}
