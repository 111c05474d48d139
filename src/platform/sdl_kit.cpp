// The kit on SDL2: window, message pump, clock, keyboard, back buffer,
// colours and rectangles.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <ctime>

#include "platform/kit.h"
#include "platform/kit_internal.h"

SdlKitState sdlKit;

static constexpr int IconResource = 102;
static const char* const IconPath = "../img/icon.png";

int SetLogFileOutputFlag(int) { return 0; }

int SetWindowIconResource(int resourceId) {
    sdlKit.wantIcon = resourceId == IconResource;
    return sdlKit.wantIcon ? 0 : -1;
}

int SetWindowCaption(const char* text) {
    sdlKit.caption = text ? text : "";
    if (sdlKit.window) SDL_SetWindowTitle(sdlKit.window, cp932ToUtf8(sdlKit.caption.c_str(), -1).c_str());
    return 0;
}

// Only a window is offered; full screen is not.
int ChangeWindowMode(int windowed) {
    if (windowed != 1) return -1;
    sdlKit.windowed = true;
    return 0;
}

static void setWindowIcon() {
    if (!sdlKit.wantIcon) return;
    SDL_Surface* icon = IMG_Load(IconPath);
    if (!icon) {
        std::fprintf(stderr, "icon %s not loaded: %s\n", IconPath, IMG_GetError());
        return;
    }
    SDL_SetWindowIcon(sdlKit.window, icon);
    SDL_FreeSurface(icon);
}

static SDL_Texture* makeTarget() {
    SDL_Texture* t = SDL_CreateTexture(sdlKit.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                       ScreenWidth, ScreenHeight);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    return t;
}

static void clearTarget(SDL_Texture* target) {
    SDL_SetRenderTarget(sdlKit.renderer, target);
    SDL_SetRenderDrawBlendMode(sdlKit.renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdlKit.renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdlKit.renderer);
}

// Leaves everything as before InitializeLibrary except the settings made
// ahead of it (caption, icon, window mode).
static void closeWindow() {
    if (sdlKit.entryPicture) SDL_DestroyTexture(sdlKit.entryPicture);
    if (sdlKit.lastPresented) SDL_DestroyTexture(sdlKit.lastPresented);
    if (sdlKit.drawTarget) SDL_DestroyTexture(sdlKit.drawTarget);
    if (sdlKit.renderer) SDL_DestroyRenderer(sdlKit.renderer);
    if (sdlKit.window) SDL_DestroyWindow(sdlKit.window);
    sdlKit.entryPicture = sdlKit.lastPresented = sdlKit.drawTarget = nullptr;
    sdlKit.renderer = nullptr;
    sdlKit.window = nullptr;
}

static int failStart(const char* what) {
    std::fprintf(stderr, "no window: %s: %s\n", what, SDL_GetError());
    closeWindow();
    SDL_Quit();
    return -1;
}

int InitializeLibrary() {
    if (sdlKit.started) return 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return failStart("SDL video did not start");
    std::string title = cp932ToUtf8(sdlKit.caption.c_str(), -1);
    sdlKit.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ScreenWidth,
                                     ScreenHeight, SDL_WINDOW_SHOWN);
    if (!sdlKit.window) return failStart("the window could not be made");
    // Index -1 lets SDL_RENDER_DRIVER choose.
    sdlKit.renderer = SDL_CreateRenderer(sdlKit.window, -1,
                                         SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC |
                                             SDL_RENDERER_TARGETTEXTURE);
    if (!sdlKit.renderer)
        sdlKit.renderer = SDL_CreateRenderer(sdlKit.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!sdlKit.renderer) return failStart("no renderer");
    sdlKit.drawTarget = makeTarget();
    sdlKit.lastPresented = makeTarget();
    if (!sdlKit.drawTarget || !sdlKit.lastPresented) return failStart("no back buffer");
    clearTarget(sdlKit.lastPresented);
    clearTarget(sdlKit.drawTarget);
    setWindowIcon();
    // SDL starts with text input on; it would hand keys to an input method
    // in the middle of a match. The name entry switches it on for itself.
    SDL_StopTextInput();
    buildKeyTable();
    for (unsigned char& t : sdlKit.tapped) t = 0;
    sdlKit.closed = false;
    sdlKit.inactive = false;
    sdlKit.blendAlpha = 255;
    sdlKit.started = true;
    startSound();
    return 0;
}

int SelectDrawTarget(int target) {
    if (target != TargetBackBuffer || !sdlKit.started) return -1;
    SDL_SetRenderTarget(sdlKit.renderer, sdlKit.drawTarget);
    return 0;
}

int ShutdownLibrary() {
    if (!sdlKit.started) return -1;
    shutdownText();
    shutdownImages();
    shutdownSound();
    closeWindow();
    SDL_Quit();
    sdlKit.started = false;
    sdlKit.closed = false;
    sdlKit.inactive = false;
    return 0;
}

static void handleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            sdlKit.closed = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) sdlKit.closed = true;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) sdlKit.inactive = true;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) sdlKit.inactive = false;
            break;
        case SDL_KEYDOWN:
            if (!e.key.repeat && e.key.keysym.scancode >= 0 && e.key.keysym.scancode < SDL_NUM_SCANCODES)
                sdlKit.tapped[e.key.keysym.scancode] = 1;
            break;
        case SDL_KEYMAPCHANGED:
            buildKeyTable();
            break;
        default:
            break;
    }
}

int ProcessMessage() {
    if (!sdlKit.started) return -1;
    SDL_Event e;
    while (!sdlKit.closed && SDL_PollEvent(&e)) handleEvent(e);
    // In the background the game stands still: sleep in the event wait until
    // the focus comes back or the window goes.
    while (sdlKit.inactive && !sdlKit.closed) {
        if (SDL_WaitEvent(&e)) {
            handleEvent(e);
        } else {
            SDL_Delay(10);  // the wait failed: still do not spin
        }
    }
    return sdlKit.closed ? -1 : 0;
}

int ClearScreenToBackColor() {
    if (!sdlKit.started || sdlKit.closed) return -1;
    clearTarget(sdlKit.drawTarget);
    return 0;
}

int GetAllKeyStates(char* states256) {
    for (int k = 0; k < 256; k++) states256[k] = 0;
    if (!sdlKit.started) return -1;
    int count = 0;
    const Uint8* down = SDL_GetKeyboardState(&count);
    for (int sc = 0; sc < count && sc < SDL_NUM_SCANCODES; sc++) {
        int code = sdlKit.keyTable[sc];
        if ((down[sc] || sdlKit.tapped[sc]) && code != 0) states256[code] = 1;
    }
    for (unsigned char& t : sdlKit.tapped) t = 0;
    return 0;
}

struct ClockState {
    bool started;
    Uint64 base;      // performance counter at the first read
    Uint64 frequency;
    Uint32 last;      // the millisecond the last read returned
    int repeats;      // reads in a row that have returned it
};

static ClockState clockState;

static Uint64 clockTicks() { return SDL_GetPerformanceCounter() - clockState.base; }

// Whole seconds apart from the rest, so that neither conversion overflows
// however long the game runs.
static Uint64 millisecondsOf(Uint64 ticks) {
    const Uint64 f = clockState.frequency;
    return ticks / f * 1000 + ticks % f * 1000 / f;
}

static Uint64 ticksOf(Uint64 ms) {
    const Uint64 f = clockState.frequency;
    return ms / 1000 * f + ms % 1000 * f / 1000;
}

// The frame wait polls this clock for the last stretch of every frame. The
// third read in a row within one millisecond is taken for such a poll: it
// sleeps until the next millisecond begins and returns that one, so the
// poll ends on its tick without holding a core. A single reread (a frame's
// time stamp right after the previous frame's wait) is answered at once.
int GetMillisecondCount(int) {
    if (!clockState.started) {
        clockState.frequency = SDL_GetPerformanceFrequency();
        clockState.base = SDL_GetPerformanceCounter();
        clockState.started = true;
        clockState.repeats = 0;
    }
    Uint64 ticks = clockTicks();
    Uint64 ms = millisecondsOf(ticks);
    Uint32 now = static_cast<Uint32>(ms);
    if (clockState.repeats >= 2 && now == clockState.last) {
        Uint64 nextTick = ticksOf(ms + 1) + 1;
        Uint64 ns = nextTick > ticks ? (nextTick - ticks) * 1000000000 / clockState.frequency : 0;
        const timespec nap{0, static_cast<long>(ns < 1000000 ? ns : 1000000)};
        nanosleep(&nap, nullptr);
        now = static_cast<Uint32>(millisecondsOf(clockTicks()));
    }
    clockState.repeats = (clockState.repeats > 0 && now == clockState.last) ? clockState.repeats + 1 : 1;
    clockState.last = now;
    return static_cast<int>(now);
}

void WaitMilliseconds(int ms) {
    if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
}

// The back buffer goes to the window and becomes the last presented picture;
// the other texture becomes the back buffer, so no pixels are copied.
int PresentScreen() {
    if (!sdlKit.started || sdlKit.closed) return -1;
    SDL_Renderer* r = sdlKit.renderer;
    SDL_SetRenderTarget(r, nullptr);
    SDL_RenderCopy(r, sdlKit.drawTarget, nullptr, nullptr);
    SDL_RenderPresent(r);
    SDL_Texture* shown = sdlKit.drawTarget;
    sdlKit.drawTarget = sdlKit.lastPresented;
    sdlKit.lastPresented = shown;
    SDL_SetRenderTarget(r, sdlKit.drawTarget);
    return 0;
}

static int clampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

int MakeScreenColor(int red, int green, int blue) {
    return (clampByte(red) << 16) | (clampByte(green) << 8) | clampByte(blue);
}

SDL_Color unpackColor(int colour) {
    return SDL_Color{static_cast<Uint8>((colour >> 16) & 0xFF), static_cast<Uint8>((colour >> 8) & 0xFF),
                     static_cast<Uint8>(colour & 0xFF), 255};
}

int DrawRectangle(int x1, int y1, int x2, int y2, int colour, int filled) {
    if (!sdlKit.started) return -1;
    if (x2 <= x1 || y2 <= y1) return 0;
    SDL_Color c = unpackColor(colour);
    SDL_SetRenderDrawBlendMode(sdlKit.renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdlKit.renderer, c.r, c.g, c.b, 255);
    SDL_Rect rect{x1, y1, x2 - x1, y2 - y1};
    if (filled) {
        SDL_RenderFillRect(sdlKit.renderer, &rect);
    } else {
        SDL_RenderDrawRect(sdlKit.renderer, &rect);
    }
    return 0;
}

int ChangeBlendMode(int mode, int param) {
    if (mode == BlendAlpha) {
        sdlKit.blendAlpha = clampByte(param);
    } else if (mode == BlendNone) {
        sdlKit.blendAlpha = 255;
    } else {
        return -1;
    }
    return 0;
}

bool kitReadBackBuffer(unsigned* argb640x480) {
    if (!sdlKit.started) return false;
    SDL_SetRenderTarget(sdlKit.renderer, sdlKit.drawTarget);
    return SDL_RenderReadPixels(sdlKit.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb640x480,
                                ScreenWidth * 4) == 0;
}
