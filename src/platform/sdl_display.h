// How the kit's picture reaches the screen: the video drivers SDL may try,
// the renderer chosen for the display, and the pixel format of the pictures
// the game draws into.
#pragma once

#include <SDL.h>

struct _XDisplay;

enum class DisplayPath {
    Framebuffer,           // SDL's software renderer on the window's own framebuffer, no GL
    Accelerated,           // SDL's accelerated renderer, presents waiting for the vertical blank
    AcceleratedUnlessCpu,  // the same, unless its GL runs on the CPU: then the framebuffer
};

// The path before any renderer is made. renderDriver is what the user asked
// SDL for (SDL_RENDER_DRIVER; null or "" for nothing), videoDriver the one
// SDL is running, gpuExtensions whether the X server offers DRI3, DRI2 or
// NV-GLX.
DisplayPath displayPathFor(const char* renderDriver, const char* videoDriver, bool gpuExtensions);

// Whether a GL_RENDERER string names a rasteriser that runs on the CPU
// (llvmpipe and the like). An empty answer counts as one: without a GPU
// known to be there, the framebuffer is the safe path.
bool glRendererRunsOnCpu(const char* renderer);

// Before SDL_Init: the video drivers SDL may try, when the user named none.
void chooseVideoDrivers();
// The renderer for the window, on the path displayPathFor gives; also
// settles the pictures' pixel format.
SDL_Renderer* createScreenRenderer(SDL_Window* window);

// A 640 x 480 picture to draw into, in the window's own pixel format and
// copied without blending, so that showing it is a straight copy.
SDL_Texture* makeScreenTexture(SDL_Renderer* renderer);

// SDL's connection to the X server the window is on, or null when the
// window is not on X.
_XDisplay* kitX11Display();
