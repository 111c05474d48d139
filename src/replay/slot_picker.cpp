/*
 * Runs the 10 by 10 replay slot grid shared by the practice and versus load and save scenes.
 * updateReplaySlots moves the cursor with wrap-around, derives slotNumber and, on Enter, loads or
 * saves that slot and changes the scene. drawReplaySlots draws the title for the current scene,
 * the 100 numbers and a box around the cursor.
 */
#include "match/input_stream.h"
#include "platform/kit.h"
#include "replay/replays.h"
#include "state/assets.h"
#include "state/game_state.h"

// One cursor for all four pickers: every picker opens on the slot last chosen.
int slotColumn;
int slotRow;
int slotNumber;

void resetReplaySlots() {
    slotColumn = 0;
    slotRow = 0;
    slotNumber = 0;
}

void updateReplaySlots() {
    if (menuKeyActs(KeyRight)) slotColumn = (slotColumn + 1) % 10;
    // Adding 9 modulo 10 steps back without going negative: column 0 moved left becomes 9.
    if (menuKeyActs(KeyLeft)) slotColumn = (slotColumn + 9) % 10;
    if (menuKeyActs(KeyDown)) slotRow = (slotRow + 1) % 10;
    if (menuKeyActs(KeyUp)) slotRow = (slotRow + 9) % 10;
    // Example: row 3 and column 4 give slot 34.
    slotNumber = slotRow * 10 + slotColumn;

    // Only a hold value of exactly 1 acts, so a held Enter does not act again.
    if (keyHold[KeyEnter] != 1) return;
    // The scene is written before startMatch, which reads it.
    switch (scene) {
        case PracticeReplayLoad:
            // A failed load leaves the scene as it is, so the picker stays open.
            if (loadPracticeReplay(slotNumber) == 1) {
                scene = PracticeReplay;
                startMatch();
            }
            break;
        case PracticeReplaySave:
            // The save's outcome is not checked; the scene returns to the menu either way.
            savePracticeReplay(slotNumber);
            scene = PracticeMenu;
            break;
        case VersusReplayLoad:
            if (loadVersusReplay(slotNumber) == 1) {
                scene = VersusReplay;
                startMatch();
            }
            break;
        case VersusReplaySave:
            saveVersusReplay(slotNumber);
            scene = VersusMenu;
            break;
        default:
            break;
    }
}

static const char* slotPickerTitle() {
    switch (scene) {
        case PracticeReplayLoad: return "ＰＲＡＣＴＩＣＥ ＲＥＰＬＡＹ ＬＯＡＤ";
        case PracticeReplaySave: return "ＰＲＡＣＴＩＣＥ ＲＥＰＬＡＹ ＳＡＶＥ";
        case VersusReplayLoad: return "ＶＳ ＲＥＰＬＡＹ ＬＯＡＤ";
        case VersusReplaySave: return "ＶＳ ＲＥＰＬＡＹ ＳＡＶＥ";
        default: return nullptr;
    }
}

void drawReplaySlots() {
    // After Enter has left the picker the scene names no picker: no title.
    const char* title = slotPickerTitle();
    if (title) DrawStringAt(22, 5, title, colorCyan, 0);
    for (int n = 0; n < 100; n++) {
        // Cells are 62 pixels across and 20 down; number 34 is drawn at (258, 90).
        DrawFormattedStringAt((n % 10) * 62 + 10, (n / 10) * 20 + 30, colorWhite, "%6d", n);
    }
    // The box sits 2 pixels outside the number: column 4, row 3 spans x 256 to 318 and y 88 to
    // 108.
    DrawRectangle(slotColumn * 62 + 8, slotRow * 20 + 28, slotColumn * 62 + 70, slotRow * 20 + 48, colorCyan, 0);
}
