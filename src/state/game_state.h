// What every part of the game reads and keeps from frame to frame: the
// scene, the frame counter and the key hold counts with the menu-key rules.
#pragma once

enum Scene {
    MainMenu = 0,
    PracticeMenu = 1,
    PracticeMatch = 2,
    PracticeReplay = 3,
    PracticeReplayLoad = 4,
    PracticeReplaySave = 5,
    VersusMenu = 6,
    VersusMatch = 7,
    VersusReplay = 8,
    VersusReplayLoad = 9,
    VersusReplaySave = 10,
    OnlineMenu = 11,
    KeyConfigMenu = 12,
    KeyConfigPractice = 13,
    KeyConfigVersus1P = 14,
    KeyConfigVersus2P = 15,
};

extern int keyHold[256];
extern int scene;
extern int frameCounter;

// The menu-key repeat rule: acts at hold count 1, then every fourth frame from the 20th.
bool menuKeyActs(int keyCode);
// A menu value one step up (direction +1) or down (-1), wrapping at low and high.
int wrapStep(int value, int low, int high, int direction);
