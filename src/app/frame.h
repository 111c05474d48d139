// The program's frame: start-up, the frame loop with its pacing, the scene
// table and the FPS meter.
#pragma once

#include "state/game_state.h"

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
