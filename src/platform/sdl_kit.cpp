// The kit on SDL2: window, message pump, keyboard, back buffer, colours
// and rectangles.
#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/sdl_display.h"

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
    std::string why;
    SDL_Surface* icon = readPngFile(IconPath, &why);
    if (!icon) {
        std::fprintf(stderr, "icon %s not loaded: %s\n", IconPath, why.c_str());
        return;
    }
    SDL_SetWindowIcon(sdlKit.window, icon);
    SDL_FreeSurface(icon);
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

// SDL turns SIGINT and SIGTERM into SDL_QUIT but leaves SIGHUP (the
// terminal closing) to kill the game unsaved. Ours only notes it; the pump
// then treats it as a closed window.
static volatile sig_atomic_t hangupArrived;
static struct sigaction hangupBefore;
static bool hangupCaught;

static void noteHangup(int) { hangupArrived = 1; }

// Like SDL with its own signals, only where nothing else handles it: under
// nohup SIGHUP stays ignored.
static void catchHangup() {
    hangupArrived = 0;
    struct sigaction now;
    if (sigaction(SIGHUP, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) return;
    struct sigaction ours;
    std::memset(&ours, 0, sizeof ours);
    ours.sa_handler = noteHangup;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = SA_RESTART;
    hangupCaught = sigaction(SIGHUP, &ours, &hangupBefore) == 0;
}

static void releaseHangup() {
    if (hangupCaught) sigaction(SIGHUP, &hangupBefore, nullptr);
    hangupCaught = false;
}

bool hangupSeen() { return hangupArrived != 0; }

// Without a display SDL falls back to a driver that shows nothing and the
// game would run unseen; only a driver asked for by name may do that.
static const char* blindFallbackDriver() {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked && *asked) return nullptr;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)) return nullptr;
    return driver;
}

static int failStart(const char* what) {
    std::fprintf(stderr, "no window: %s: %s\n", what, SDL_GetError());
    releaseHangup();
    closeWindow();
    SDL_Quit();
    return -1;
}

int InitializeLibrary() {
    if (sdlKit.started) return 0;
    // A launcher or pipeline whose reader has gone would otherwise kill the
    // game at its first line on stderr, before the profile is saved; such
    // lines are simply lost.
    std::signal(SIGPIPE, SIG_IGN);
    catchHangup();
    forgetKeysHeldAtFocus();
    chooseVideoDrivers();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return failStart("SDL video did not start");
    if (const char* blind = blindFallbackDriver()) {
        const char* x11 = SDL_getenv("DISPLAY");
        const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
        if ((!x11 || !*x11) && (!wayland || !*wayland)) {
            SDL_SetError("neither DISPLAY nor WAYLAND_DISPLAY is set");
            return failStart("no display to show it on");
        }
        SDL_SetError("SDL fell back to its %s video driver, which shows nothing", blind);
        return failStart("the display that DISPLAY or WAYLAND_DISPLAY names could not be opened");
    }
    std::string title = cp932ToUtf8(sdlKit.caption.c_str(), -1);
    sdlKit.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ScreenWidth,
                                     ScreenHeight, SDL_WINDOW_SHOWN);
    if (!sdlKit.window) return failStart("the window could not be made");
    sdlKit.renderer = createScreenRenderer(sdlKit.window);
    if (!sdlKit.renderer) return failStart("no renderer");
    sdlKit.drawTarget = makeScreenTexture(sdlKit.renderer);
    sdlKit.lastPresented = makeScreenTexture(sdlKit.renderer);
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
    finishKitJobs();
    shutdownText();
    shutdownImages();
    shutdownSound();
    closeWindow();
    SDL_Quit();
    releaseHangup();
    sdlKit.started = false;
    sdlKit.closed = false;
    sdlKit.inactive = false;
    return 0;
}

void noteFocusChange(const SDL_Event& e) {
    if (e.type != SDL_WINDOWEVENT) return;
    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        sdlKit.inactive = true;
        forgetKeysHeldAtFocus();
    }
    if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        sdlKit.inactive = false;
        noteKeysHeldAtFocus();
    }
}

bool closesWindow(const SDL_Event& e) {
    return e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE);
}

static void handleEvent(const SDL_Event& e) {
    if (closesWindow(e)) sdlKit.closed = true;
    switch (e.type) {
        case SDL_WINDOWEVENT:
            noteFocusChange(e);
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

// How long the background wait sleeps before it looks for SIGHUP again:
// a signal does not always end the wait itself.
static constexpr int BackgroundWaitMs = 100;

int ProcessMessage() {
    if (!sdlKit.started) return -1;
    SDL_Event e;
    while (!sdlKit.closed && !hangupSeen() && SDL_PollEvent(&e)) handleEvent(e);
    // In the background the game stands still: sleep in the event wait until
    // the focus comes back or the window goes.
    while (sdlKit.inactive && !sdlKit.closed && !hangupSeen()) {
        if (SDL_WaitEventTimeout(&e, BackgroundWaitMs)) handleEvent(e);
    }
    if (hangupSeen()) sdlKit.closed = true;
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
    markKeysHeldSinceFocus(states256);
    for (unsigned char& t : sdlKit.tapped) t = 0;
    return 0;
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
