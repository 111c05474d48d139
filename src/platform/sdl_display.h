// How the kit's picture reaches the screen: the renderer chosen for the
// display, and the pixel format of the pictures the game draws into.
#pragma once

#include <SDL.h>

#include <string>

// Whether a GL_RENDERER string names a rasteriser that runs on the CPU
// (llvmpipe and the like). An empty or unknown-failure answer counts as one:
// without a GPU known to be there, the framebuffer is the safe path.
bool glRendererRunsOnCpu(const char* renderer);

// Before SDL_Init: on a display whose GL may be a GPU, asks a child process
// which GL it gets, so that no rasteriser is loaded into the game to find out.
void startDisplayProbe();
// The renderer for the window: accelerated with vsync on a GPU, SDL's
// software renderer on the window's framebuffer otherwise. SDL_RENDER_DRIVER,
// when set, still chooses. Also settles the pictures' pixel format.
SDL_Renderer* createScreenRenderer(SDL_Window* window);
// Ends a probe still running (the start failed before its answer was read).
void abandonDisplayProbe();
// The probe itself: a child that makes a hidden GL window and says its
// GL_RENDERER; and its answer, whole, or "" when it failed or took longer
// than limitMs, after which the child is gone.
void startGlProbe();
std::string takeGlProbeAnswer(int limitMs);

// A 640 x 480 picture to draw into, in the window's own pixel format and
// copied without blending, so that showing it is a straight copy.
SDL_Texture* makeScreenTexture(SDL_Renderer* renderer);
