// The menu screens: main menu, online placeholder, practice and versus menus,
// key configuration.
#pragma once

extern int mainMenuCursor;
extern int keyConfigCursor;
extern int captureRow;
extern const char itemNames[5][13];

void resetMainMenu();
void updateMainMenu();
void drawMainMenu();
void resetOnline();
void updateOnline();
void drawOnline();

void resetPracticeMenu();
void updatePracticeMenu();
void drawPracticeMenu();

void resetVersusMenu();
void updateVersusMenu();
void drawVersusMenu();

void updateKeyConfigMenu();
void drawKeyConfigMenu();
void captureKeyBinding();
void drawKeyCapture();
