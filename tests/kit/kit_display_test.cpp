// The display path (which renderer a display gets, the back buffer's pixel
// format) and the clock with its waits.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "kit_fixture.h"
#include "platform/sdl_display.h"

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
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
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
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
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
};

TEST_F(KitDisplayXvfb, CpuOnlyDisplayGetsTheFramebufferAndNoGl) {
    ASSERT_EQ(ChangeWindowMode(1), 0);
    ASSERT_EQ(InitializeLibrary(), 0);
    SDL_RendererInfo info;
    ASSERT_EQ(SDL_GetRendererInfo(sdlKit.renderer, &info), 0);
    EXPECT_STREQ(info.name, "software");
    SelectDrawTarget(TargetBackBuffer);
    DrawRectangle(0, 0, 640, 480, MakeScreenColor(200, 100, 50), 1);
    EXPECT_EQ(PresentScreen(), 0);
    // Neither the renderer nor SDL's window surface loaded GL or a rasteriser.
    const std::string maps = mappedFiles();
    for (const char* gl : {"libGLX", "libGL.so", "libEGL", "_dri.so", "libLLVM"})
        EXPECT_EQ(maps.find(gl), std::string::npos) << gl;
}

// Xvfb offers no DRI, so the start above never asks; asked all the same, the
// child names Mesa's CPU rasteriser, and is gone once its answer is taken.
// It is given time: loading the rasteriser under the sanitizers, beside the
// other tests, can take longer than the game would wait.
TEST_F(KitDisplayXvfb, GlProbeNamesTheCpuRasteriserAndLeavesNoChild) {
    startGlProbe();
    const std::string answer = takeGlProbeAnswer(30000);
    EXPECT_FALSE(answer.empty()) << "the probe gave no answer";
    EXPECT_TRUE(glRendererRunsOnCpu(answer.c_str())) << answer;
    // Xvfb is the only child left, still running.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), 0);
    EXPECT_EQ(mappedFiles().find("_dri.so"), std::string::npos) << "the rasteriser was loaded here";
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
