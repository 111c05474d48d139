// The program's frame: start-up, the frame loop with its pacing, the scene
// machine, the key hold counts and the FPS meter.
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

int WinMain();
int pollFrame();
void readKeyboard();
void drawFps();
void initGameState();
// One row of the scene table with its ESC rule. Returns 1 when ESC in the
// main menu ends the loop.
int runSceneStep();
// The pacing wait of one frame, measured from the frame's stamp.
void waitFrame(int stamp);

// The menu-key repeat rule: acts at hold count 1, then every fourth frame from the 20th.
bool menuKeyActs(int keyCode);
// A menu value one step up (direction +1) or down (-1), wrapping at low and high.
int wrapStep(int value, int low, int high, int direction);
