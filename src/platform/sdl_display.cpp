// The display path. Where GL runs on a GPU the picture goes through SDL's
// accelerated renderer and the present waits for the vertical blank. An X
// server without DRI or NVIDIA's GLX (remote X, virtual machines, Xvfb) can
// only give a CPU rasteriser, which would cost a third of a core, some 65 MB
// and about two threads for each core to show one 640 x 480 picture: there
// SDL's software renderer writes straight into the window's X framebuffer and
// no GL is loaded at all. Where DRI is offered, the accelerated renderer's own
// GL_RENDERER tells; a rasteriser there gets the framebuffer too, which spares
// its CPU time, but not its memory or threads: GL, once loaded for the
// window, stays with them, idle, until the window goes.
#include "platform/sdl_display.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>
#include <string>

#include "platform/kit_internal.h"

static Uint32 screenFormat = SDL_PIXELFORMAT_ARGB8888;

static bool named(const char* text, const char* name) { return text && SDL_strcasecmp(text, name) == 0; }

static bool given(const char* text) { return text && *text; }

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

DisplayPath displayPathFor(const char* renderDriver, const char* videoDriver, bool gpuExtensions) {
    if (given(renderDriver)) return named(renderDriver, "software") ? DisplayPath::Framebuffer : DisplayPath::Accelerated;
    // dummy and offscreen show nothing, and GL there would be a rasteriser.
    if (named(videoDriver, "dummy") || named(videoDriver, "offscreen")) return DisplayPath::Framebuffer;
    if (named(videoDriver, "x11")) return gpuExtensions ? DisplayPath::AcceleratedUnlessCpu : DisplayPath::Framebuffer;
    // Wayland, KMS/DRM and the rest have no framebuffer of their own: SDL
    // would show a software window through a GL texture, on the same GL.
    return DisplayPath::Accelerated;
}

void chooseVideoDrivers() {
    if (given(SDL_getenv("SDL_VIDEODRIVER")) || given(SDL_getenv("WAYLAND_DISPLAY"))) return;
    // Without a Wayland display named, libwayland would try a default one
    // and, finding no runtime folder, say so on stderr before the game does.
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
        const char* driver = SDL_GetVideoDriver(i);
        if (named(driver, "wayland")) continue;
        if (!drivers.empty()) drivers += ',';
        drivers += driver;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

_XDisplay* kitX11Display() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlKit.window || !SDL_GetWindowWMInfo(sdlKit.window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    return info.info.x11.display;
}

// Without DRI2, DRI3 (Mesa's hardware drivers) or NV-GLX (NVIDIA's own) an
// X client's GL can only rasterise on the CPU.
static bool serverMayOfferGpu() {
    Display* display = kitX11Display();
    if (!display) return false;
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode, event, error;
        if (XQueryExtension(display, extension, &opcode, &event, &error)) return true;
    }
    return false;
}

// The GL_RENDERER of a GL renderer's context, current since SDL made it;
// "" for a renderer of another kind.
static std::string glRendererOf(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || SDL_strncmp(info.name, "opengl", 6) != 0) return "";
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned GlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(GlRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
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

// Otherwise SDL shows a software window through a GL texture of its own,
// loading the very rasteriser this path avoids.
static SDL_Renderer* framebufferRenderer(SDL_Window* window) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer) SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    return renderer;
}

static SDL_Renderer* rendererOnPath(SDL_Window* window, DisplayPath path) {
    if (path == DisplayPath::Framebuffer) {
        SDL_Renderer* renderer = framebufferRenderer(window);
        return renderer ? renderer : acceleratedRenderer(window);
    }
    SDL_Renderer* renderer = acceleratedRenderer(window);
    if (!renderer) return framebufferRenderer(window);
    if (path == DisplayPath::AcceleratedUnlessCpu && glRendererRunsOnCpu(glRendererOf(renderer).c_str())) {
        SDL_DestroyRenderer(renderer);
        renderer = framebufferRenderer(window);
        if (!renderer) renderer = acceleratedRenderer(window);
    }
    return renderer;
}

SDL_Renderer* createScreenRenderer(SDL_Window* window) {
    const DisplayPath path = displayPathFor(SDL_GetHint(SDL_HINT_RENDER_DRIVER), SDL_GetCurrentVideoDriver(),
                                            serverMayOfferGpu());
    SDL_Renderer* renderer = rendererOnPath(window, path);
    if (renderer) screenFormat = screenFormatFor(renderer, window);
    return renderer;
}

SDL_Texture* makeScreenTexture(SDL_Renderer* renderer) {
    SDL_Texture* t = SDL_CreateTexture(renderer, screenFormat, SDL_TEXTUREACCESS_TARGET, ScreenWidth, ScreenHeight);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    return t;
}
