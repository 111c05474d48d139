// The display path (which renderer a display gets, the back buffer's pixel
// format) and the clock with its waits.
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "kit_fixture.h"
#include "platform/sdl_display.h"

// After gtest: Xlib's macros (None, Bool) would break its templates.
#include <SDL_syswm.h>
#include <X11/Xutil.h>

// GCC 12's LeakSanitizer tracks each block of dynamic TLS through
// __tls_get_addr and finds its start by reading the header glibc puts in
// front of a dynamic TLS block. Under ASan the block is ASan's memory; when
// it happens to sit 16 bytes into a page the header read is garbage, and the
// leak check at exit crashes (one run in twelve with GL loaded twice on a
// busy machine). Untracked, the blocks are still scanned: they are heap
// reachable from each thread's TLS.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

TEST(KitDisplayChoice, RendererNamesOnTheCpuGetTheFramebuffer) {
    struct Case {
        const char* renderer;
        bool cpu;
    };
    const Case cases[] = {
        // Mesa's CPU rasterisers, plain and behind a layer that names them.
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Gallium 0.4 on llvmpipe (LLVM 3.4, 128 bits)", true},
        {"Software Rasterizer", true},
        {"Mesa X11", true},
        {"SWR (LLVM 6.0.0, 256 bits)", true},
        {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", true},
        {"zink (lavapipe)", true},
        {"virgl (LLVMPIPE (LLVM 15.0.6, 256 bits))", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},
        {"GDI Generic", true},
        {"Apple Software Renderer", true},
        // No answer: the probe failed or timed out.
        {"", true},
        {" \n", true},
        {nullptr, true},
        // GPUs, also those whose names carry LLVM or sit behind a layer, and
        // a virtual machine's GPU that draws on the host.
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6800 XT (navi21, LLVM 15.0.6, DRM 3.49, 6.1.0-9-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"NV167", false},
        {"virgl", false},
        {"virgl (AMD Radeon RX 6600 (navy_flounder, LLVM 15.0.6))", false},
        {"SVGA3D; build: RELEASE;  LLVM;", false},
        {"D3D12 (NVIDIA GeForce RTX 3080)", false},
        {"Apple M1", false},
        {"Mali-G52 (Panfrost)", false},
        {"V3D 4.2", false},
        {"Adreno (TM) 618", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glRendererRunsOnCpu(c.renderer), c.cpu) << (c.renderer ? c.renderer : "(null)");
}

TEST(KitDisplayChoice, PathForEachDisplay) {
    using P = DisplayPath;
    struct Case {
        const char* renderDriver;  // SDL_RENDER_DRIVER
        const char* videoDriver;   // the one SDL runs
        bool gpuExtensions;        // DRI3, DRI2 or NV-GLX on the X server
        P path;
    };
    const Case cases[] = {
        // X without DRI (Xvfb, remote X, a virtual machine): no GL at all.
        {nullptr, "x11", false, P::Framebuffer},
        {"", "x11", false, P::Framebuffer},
        // X with DRI: GL, unless it turns out to be a rasteriser.
        {nullptr, "x11", true, P::AcceleratedUnlessCpu},
        // Wayland and KMS/DRM have no framebuffer of their own.
        {nullptr, "wayland", false, P::Accelerated},
        {nullptr, "wayland", true, P::Accelerated},
        {nullptr, "kmsdrm", false, P::Accelerated},
        // Drivers that show nothing.
        {nullptr, "dummy", false, P::Framebuffer},
        {nullptr, "offscreen", true, P::Framebuffer},
        // What the user asks SDL for decides.
        {"software", "x11", true, P::Framebuffer},
        {"SOFTWARE", "wayland", false, P::Framebuffer},
        {"opengl", "x11", false, P::Accelerated},
        {"opengles2", "x11", true, P::Accelerated},
        {"opengl", "dummy", false, P::Accelerated},
    };
    for (const Case& c : cases)
        EXPECT_EQ(displayPathFor(c.renderDriver, c.videoDriver, c.gpuExtensions), c.path)
            << (c.renderDriver ? c.renderDriver : "(none)") << " on " << c.videoDriver << " dri " << c.gpuExtensions;
}

using KitDisplay = KitTest;

TEST_F(KitDisplay, BackBufferHasTheWindowsFormatAndIsCopiedWithoutBlending) {
    // Same format and no blending: showing the picture is SDL's straight copy.
    SDL_Surface* window = SDL_GetWindowSurface(sdlKit.window);
    ASSERT_NE(window, nullptr);
    for (SDL_Texture* picture : {sdlKit.drawTarget, sdlKit.lastPresented}) {
        Uint32 format = 0;
        ASSERT_EQ(SDL_QueryTexture(picture, &format, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(SDL_GetPixelFormatName(format), SDL_GetPixelFormatName(window->format->format));
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        SDL_GetTextureBlendMode(picture, &blend);
        EXPECT_EQ(blend, SDL_BLENDMODE_NONE);
    }
    // Read back as ARGB all the same, opaque, with the colours drawn.
    DrawRectangle(10, 10, 20, 20, MakeScreenColor(12, 34, 56), 1);
    readBack();
    EXPECT_EQ(screen[15 * ScreenWidth + 15], 0xFF0C2238u);
    EXPECT_EQ(screen[5 * ScreenWidth + 5], 0xFF000000u);
    // Two presents bring the picture back as the back buffer, unchanged by
    // its trip to the window.
    PresentScreen();
    PresentScreen();
    readBack();
    EXPECT_EQ(screen[15 * ScreenWidth + 15], 0xFF0C2238u);
}

// An X display with no GPU, as a remote desktop or a virtual machine has.
class KitDisplayXvfb : public ::testing::Test {
  protected:
    TempRunTree tree;
    pid_t xvfb = -1;

    void SetUp() override {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        xvfb = fork();
        if (xvfb == 0) {
            close(ends[0]);
            std::string fd = std::to_string(ends[1]);
            // -noreset: as a desktop's server, it outlives its clients; a bare
            // Xvfb resets as the last one leaves and refuses a start meanwhile.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        ASSERT_GT(xvfb, 0);
        std::string number;
        char c;
        pollfd ready{ends[0], POLLIN, 0};
        while (poll(&ready, 1, 20000) == 1 && read(ends[0], &c, 1) == 1 && c != '\n') number += c;
        close(ends[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        setenv("DISPLAY", (":" + number).c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_RENDER_DRIVER");
        unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
        unsetenv("ZP_SHIM_DRI3");
        unsetenv("ZP_SHIM_GL_RENDERER");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        keepGlDriversLoaded();
        ShutdownLibrary();
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
    }

    static std::string mappedFiles() {
        std::ifstream maps("/proc/self/maps");
        return std::string(std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>());
    }

    // Mesa's DRI driver keeps a few allocations past its unloading, where
    // LeakSanitizer can no longer name it for the suppression.
    static void keepGlDriversLoaded() {
        std::istringstream maps(mappedFiles());
        std::string line;
        while (std::getline(maps, line)) {
            const size_t path = line.find('/');
            if (path != std::string::npos && line.find("_dri.so") != std::string::npos)
                dlopen(line.c_str() + path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
    }

    static std::string rendererName() {
        SDL_RendererInfo info;
        return SDL_GetRendererInfo(sdlKit.renderer, &info) == 0 ? info.name : "";
    }

    // Draws a colour, presents it and reads what the X window shows.
    static unsigned long presentedPixel() {
        SelectDrawTarget(TargetBackBuffer);
        DrawRectangle(0, 0, 640, 480, MakeScreenColor(200, 100, 50), 1);
        if (PresentScreen() != 0) return 0;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(sdlKit.window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
        XSync(info.info.x11.display, False);
        XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 5, 5, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }
};

static const char* const GlLibraries[] = {"libGLX", "libGL.so", "libEGL", "_dri.so", "libLLVM"};

// SDL's choice of driver is what counts, also when the user gives a list.
TEST_F(KitDisplayXvfb, CpuOnlyDisplayGetsTheFramebufferAndNoGl) {
    for (const char* drivers : {"", "x11,wayland"}) {
        SCOPED_TRACE(drivers);
        setenv("SDL_VIDEODRIVER", drivers, 1);
        ASSERT_EQ(ChangeWindowMode(1), 0);
        ASSERT_EQ(InitializeLibrary(), 0);
        EXPECT_EQ(rendererName(), "software");
        EXPECT_EQ(presentedPixel(), 0xC86432u);
        ShutdownLibrary();
    }
    // Neither the renderer nor SDL's window surface loaded GL or a rasteriser.
    const std::string maps = mappedFiles();
    for (const char* gl : GlLibraries) EXPECT_EQ(maps.find(gl), std::string::npos) << gl;
}

// DRI offered, but the GL it gives runs on the CPU (a virtual GPU on
// llvmpipe): the accelerated renderer is tried, reads its GL_RENDERER and
// gives way to the framebuffer, which shows on the window GL was made for.
TEST_F(KitDisplayXvfb, DriWithACpuRasteriserFallsBackToTheFramebuffer) {
    setenv("ZP_SHIM_DRI3", "1", 1);
    ASSERT_EQ(ChangeWindowMode(1), 0);
    ASSERT_EQ(InitializeLibrary(), 0);
    EXPECT_EQ(rendererName(), "software");
    EXPECT_EQ(presentedPixel(), 0xC86432u);
    EXPECT_NE(mappedFiles().find("_dri.so"), std::string::npos) << "GL was never tried";
}

TEST_F(KitDisplayXvfb, DriWithAGpuKeepsTheAcceleratedRendererAndVsync) {
    setenv("ZP_SHIM_DRI3", "1", 1);
    setenv("ZP_SHIM_GL_RENDERER", "AMD Radeon RX 6800 XT (navi21, LLVM 15.0.6, DRM 3.49, 6.1.0-9-amd64)", 1);
    ASSERT_EQ(ChangeWindowMode(1), 0);
    ASSERT_EQ(InitializeLibrary(), 0);
    SDL_RendererInfo info;
    ASSERT_EQ(SDL_GetRendererInfo(sdlKit.renderer, &info), 0);
    EXPECT_EQ(std::string(info.name).rfind("opengl", 0), 0u) << info.name;
    EXPECT_TRUE(info.flags & SDL_RENDERER_PRESENTVSYNC);
    EXPECT_EQ(presentedPixel(), 0xC86432u);
}

TEST(KitClock, AReadNeverWaits) {
    // Reads a few microseconds apart see one millisecond many times over.
    int same = 0;
    int last = GetMillisecondCount(0);
    for (int i = 0; i < 1000 && same < 5; i++) {
        int now = GetMillisecondCount(0);
        EXPECT_GE(now - last, 0);
        same = now == last ? same + 1 : 0;
        last = now;
    }
    EXPECT_GE(same, 5);
}

static double threadCpuMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

TEST(KitClock, TheNapEndsInTheNextMillisecondWithoutSpinning) {
    const double cpuBefore = threadCpuMs();
    const int start = GetMillisecondCount(0);
    int late = 0;
    for (int i = 0; i < 40; i++) {
        const int before = GetMillisecondCount(0);
        WaitForNextMillisecond();
        const int after = GetMillisecondCount(0);
        ASSERT_GE(after - before, 1) << "woke inside the millisecond it started in";
        late += after - before > 1;
    }
    const int wallMs = GetMillisecondCount(0) - start;
    EXPECT_GE(wallMs, 40);
    // A busy-wait would hold the CPU for the whole wall time.
    EXPECT_LT(threadCpuMs() - cpuBefore, wallMs / 4.0);
    // Mostly right on the next millisecond; a loaded machine may be late.
    EXPECT_LT(late, 20);
}
