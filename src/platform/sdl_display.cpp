// The display path. Where GL runs on a GPU the picture goes through SDL's
// accelerated renderer and the present waits for the vertical blank. Where
// the only GL is a CPU rasteriser (remote X, virtual machines, Xvfb), GL
// would cost a third of a core, a dozen threads and some 80 MB to show one
// 640 x 480 picture, so SDL's software renderer writes straight into the
// window's framebuffer instead. Which GL a display gives is found out in a
// child process, so that the game itself never loads a rasteriser to ask.
#include "platform/sdl_display.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/kit_internal.h"

// Long enough for a GPU driver read from a cold disk; past it the
// framebuffer is used, which shows the game everywhere.
static constexpr int ProbeTimeLimitMs = 1500;
static constexpr size_t MostRendererBytes = 512;

// A connection of our own to the X server is held from before SDL_Init until
// SDL has its own: a bare server (Xvfb) resets when its last client leaves,
// and would drop SDL's connection if it arrived in the middle of that.
struct DisplayProbe {
    pid_t child;        // 0: no probe running
    int answer;         // read end of the child's pipe, -1 when none
    Display* held;      // the X connection, or null
};

static DisplayProbe probe{0, -1, nullptr};
static Uint32 screenFormat = SDL_PIXELFORMAT_ARGB8888;

static bool containsIgnoringCase(const std::string& text, const char* part) {
    const size_t n = std::strlen(part);
    for (size_t at = 0; at + n <= text.size(); at++)
        if (SDL_strncasecmp(text.c_str() + at, part, n) == 0) return true;
    return false;
}

bool glRendererRunsOnCpu(const char* renderer) {
    const std::string name = renderer ? renderer : "";
    if (name.find_first_not_of(" \t\r\n") == std::string::npos) return true;
    // Mesa's gallium and classic software drivers, also behind a layer that
    // names what it runs on ("zink (lavapipe)", "virgl (LLVMPIPE ...)",
    // "D3D12 (Microsoft Basic Render Driver)"), and other systems' own.
    static const char* const cpuNames[] = {
        "llvmpipe", "softpipe", "lavapipe", "swrast", "swr (", "software rasterizer", "software renderer",
        "mesa x11", "microsoft basic render driver", "gdi generic",
    };
    for (const char* cpu : cpuNames)
        if (containsIgnoringCase(name, cpu)) return true;
    return false;
}

// ---- the child ----

// Writes the GL_RENDERER of a hidden 1 x 1 GL window; writes nothing when
// there is none to be had.
static void probeGl(int out) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window || !SDL_GL_CreateContext(window)) return;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned GlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(GlRenderer) : nullptr;
    if (!name) return;
    const size_t n = strnlen(reinterpret_cast<const char*>(name), MostRendererBytes);
    for (size_t done = 0; done < n;) {
        ssize_t wrote = write(out, name + done, n - done);
        if (wrote <= 0) return;
        done += static_cast<size_t>(wrote);
    }
}

// ---- the parent ----

static bool named(const char* text, const char* name) { return text && SDL_strcasecmp(text, name) == 0; }

// The driver SDL_Init is about to choose, as far as the environment says.
static bool displayMayRunGl(bool* x11) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked && *asked) {
        *x11 = named(asked, "x11");
        return *x11 || named(asked, "wayland");
    }
    const char* display = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    *x11 = display && *display;
    return *x11 || (wayland && *wayland);
}

// Whether the X server may give this client a GPU: without DRI2, DRI3
// (Mesa's hardware drivers) or NV-GLX (NVIDIA's own) Mesa can only
// rasterise on the CPU, and no rasteriser need be loaded to hear it say so.
static bool serverMayOfferGpu(Display* display) {
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode, event, error;
        if (XQueryExtension(display, extension, &opcode, &event, &error)) return true;
    }
    return false;
}

void startGlProbe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    const pid_t child = fork();
    if (child == 0) {
        // Whatever the drivers print stays out of the game's output.
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        close(ends[0]);
        probeGl(ends[1]);
        _exit(0);
    }
    close(ends[1]);
    if (child < 0) {
        close(ends[0]);
        return;
    }
    probe.child = child;
    probe.answer = ends[0];
}

void startDisplayProbe() {
    abandonDisplayProbe();
    const char* renderDriver = SDL_getenv("SDL_RENDER_DRIVER");
    bool x11 = false;
    if ((renderDriver && *renderDriver) || !displayMayRunGl(&x11)) return;
    if (x11) {
        probe.held = XOpenDisplay(nullptr);
        if (probe.held && !serverMayOfferGpu(probe.held)) return;  // no answer: the framebuffer
    }
    startGlProbe();
}

void abandonDisplayProbe() {
    if (probe.answer >= 0) close(probe.answer);
    if (probe.child > 0) {
        kill(probe.child, SIGKILL);
        while (waitpid(probe.child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (probe.held) XCloseDisplay(probe.held);
    probe = DisplayProbe{0, -1, nullptr};
}

static long long nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// The child's answer, whole, or "" when it failed, timed out or never ran.
static std::string readProbeAnswer(int limitMs) {
    std::string answer;
    bool whole = false;
    const long long deadline = nowMs() + limitMs;
    while (probe.answer >= 0 && !whole && answer.size() <= MostRendererBytes) {
        const long long left = deadline - nowMs();
        if (left <= 0) break;
        pollfd ready{probe.answer, POLLIN, 0};
        const int n = poll(&ready, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        char piece[256];
        const ssize_t got = read(probe.answer, piece, sizeof piece);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        if (got == 0) whole = true;
        answer.append(piece, static_cast<size_t>(got > 0 ? got : 0));
    }
    return whole ? answer : std::string();
}

std::string takeGlProbeAnswer(int limitMs) {
    const std::string answer = readProbeAnswer(limitMs);
    abandonDisplayProbe();
    return answer;
}

// Whether the picture goes to the window's framebuffer, given what the
// probe said (if it ran) of the display's GL.
static bool framebufferChosen(const std::string& answer) {
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (asked && *asked) return named(asked, "software");
    const char* driver = SDL_GetCurrentVideoDriver();
    if (named(driver, "x11") || named(driver, "wayland")) return glRendererRunsOnCpu(answer.c_str());
    // dummy and offscreen show nothing and GL there would be a rasteriser;
    // others (KMS/DRM) have no framebuffer of their own to write into.
    return named(driver, "dummy") || named(driver, "offscreen");
}

// The window's format when it is 32-bit with 8 bits a channel and the
// renderer can draw into it; otherwise ARGB8888, which every renderer can.
static Uint32 screenFormatFor(SDL_Renderer* renderer, SDL_Window* window) {
    const Uint32 format = SDL_GetWindowPixelFormat(window);
    if (SDL_PIXELTYPE(format) != SDL_PIXELTYPE_PACKED32 || SDL_PIXELLAYOUT(format) != SDL_PACKEDLAYOUT_8888)
        return SDL_PIXELFORMAT_ARGB8888;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return SDL_PIXELFORMAT_ARGB8888;
    for (Uint32 i = 0; i < info.num_texture_formats; i++)
        if (info.texture_formats[i] == format) return format;
    return SDL_PIXELFORMAT_ARGB8888;
}

static SDL_Renderer* acceleratedRenderer(SDL_Window* window) {
    return SDL_CreateRenderer(window, -1,
                              SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
}

static SDL_Renderer* softwareRenderer(SDL_Window* window) {
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
}

SDL_Renderer* createScreenRenderer(SDL_Window* window) {
    SDL_Renderer* renderer = nullptr;
    if (framebufferChosen(takeGlProbeAnswer(ProbeTimeLimitMs))) {
        // Otherwise SDL shows a software window through a GL texture of its
        // own, loading the very rasteriser this path avoids.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = softwareRenderer(window);
        if (!renderer) {
            SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
            renderer = acceleratedRenderer(window);
        }
    } else {
        renderer = acceleratedRenderer(window);
        if (!renderer) renderer = softwareRenderer(window);
    }
    if (renderer) screenFormat = screenFormatFor(renderer, window);
    return renderer;
}

SDL_Texture* makeScreenTexture(SDL_Renderer* renderer) {
    SDL_Texture* t = SDL_CreateTexture(renderer, screenFormat, SDL_TEXTUREACCESS_TARGET, ScreenWidth, ScreenHeight);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    return t;
}
