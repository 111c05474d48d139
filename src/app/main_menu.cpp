/*
 * Runs the main menu: the cursor moves over four rows with wrapping, and Enter on the first frame
 * of a press switches the scene to the chosen row's target. The online screen draws only its
 * title.
 */
#include "app/frame.h"
#include "app/menus.h"
#include "platform/kit.h"
#include "state/assets.h"

int mainMenuCursor;

struct MainMenuRow {
    const char* text;
    int y;
    int scene;
};

static const MainMenuRow mainMenuRows[4] = {
    {"練習", 35, PracticeMenu},
    {"2P対戦", 65, VersusMenu},
    {"ネット対戦", 95, OnlineMenu},
    {"キーコンフィグ", 125, KeyConfigMenu},
};

void resetMainMenu() { mainMenuCursor = 0; }

void updateMainMenu() {
    if (menuKeyActs(KeyDown)) mainMenuCursor = (mainMenuCursor + 1) % 4;
    // Adding 3 modulo 4 steps back without going negative: 0 becomes 3.
    if (menuKeyActs(KeyUp)) mainMenuCursor = (mainMenuCursor + 3) % 4;
    if (keyHold[KeyEnter] == 1) scene = mainMenuRows[mainMenuCursor].scene;
}

void drawMainMenu() {
    DrawStringAt(22, 5, "ＭＡＩＮ ＭＥＮＵ", colorCyan, 0);
    for (const MainMenuRow& row : mainMenuRows) DrawStringAt(22, row.y, row.text, colorWhite, 0);
    DrawStringAt(5, mainMenuRows[mainMenuCursor].y, "→", colorCyan, 0);
}

void resetOnline() {}

void updateOnline() {}

void drawOnline() { DrawStringAt(22, 5, "ＯＮＬＩＮＥ（準備中）", colorCyan, 0); }
