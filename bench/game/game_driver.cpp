// The game itself (core and SDL kit, WinMain's frame loop untouched), with
// the kit calls at its edge wrapped by the linker (--wrap) to watch it from
// outside: when each frame is presented, what the FPS meter drew, keys to
// press, and when to close the window. Run under the dummy video driver.
//   ZP_BENCH_MODE=menu|practice ZP_BENCH_SECONDS=12 [ZP_BENCH_T0_NS=<CLOCK_MONOTONIC ns at exec>]
// Prints one "name value" line per figure at the end.
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../../tests/support/temp_run_tree.h"
#include "app/frame.h"
#include "platform/kit.h"

// The kit's operations are C++ functions: the wrapped names are the mangled ones.
extern "C" {
int __real__Z13PresentScreenv();
int __real__Z14ProcessMessagev();
int __real__Z15GetAllKeyStatesPc(char* states256);
int __real__Z21DrawFormattedStringAtiiiPKcz(int x, int y, int colour, const char* format, ...);
}

namespace {

long long nowNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

struct Watch {
    long long startNs;  // exec, when the caller says so; else main
    long long endNs;    // ProcessMessage reports the window closed from here on
    bool practice;
    int frames;
    std::vector<long long> presents;
    std::string fpsText;
    std::map<std::string, int> fpsShown;  // frames each reading stood, after start-up
    double cpuAtSettled;  // CPU seconds when the steady part begins
    long long settledNs;
};

Watch watch;

double cpuSeconds() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ms(long long ns) { return ns / 1e6; }

}  // namespace

extern "C" int __wrap__Z13PresentScreenv() {
    const int result = __real__Z13PresentScreenv();
    watch.presents.push_back(nowNs());
    // The steady part starts two seconds in, after start-up and the menu steps.
    if (watch.settledNs == 0 && watch.presents.back() - watch.startNs > 2000000000LL) {
        watch.settledNs = watch.presents.back();
        watch.cpuAtSettled = cpuSeconds();
    }
    return result;
}

extern "C" int __wrap__Z14ProcessMessagev() {
    if (nowNs() >= watch.endNs) return -1;
    return __real__Z14ProcessMessagev();
}

// In practice mode: Enter in the main menu (練習), then Enter on START!.
extern "C" int __wrap__Z15GetAllKeyStatesPc(char* states256) {
    const int result = __real__Z15GetAllKeyStatesPc(states256);
    const int frame = watch.frames++;
    if (watch.practice && ((frame >= 10 && frame < 14) || (frame >= 40 && frame < 44))) states256[KeyEnter] = 1;
    return result;
}

extern "C" int __wrap__Z21DrawFormattedStringAtiiiPKcz(int x, int y, int colour, const char* format, ...) {
    char text[256];
    va_list values;
    va_start(values, format);
    std::vsnprintf(text, sizeof text, format, values);
    va_end(values);
    if (std::strncmp(text, "FPS", 3) == 0) {
        watch.fpsText = text;
        if (watch.settledNs) watch.fpsShown[text + 4]++;
    }
    return __real__Z21DrawFormattedStringAtiiiPKcz(x, y, colour, "%s", text);
}

int main() {
    const char* t0 = std::getenv("ZP_BENCH_T0_NS");
    watch.startNs = t0 ? std::atoll(t0) : nowNs();
    const char* mode = std::getenv("ZP_BENCH_MODE");
    watch.practice = mode && std::strcmp(mode, "practice") == 0;
    const char* seconds = std::getenv("ZP_BENCH_SECONDS");
    watch.endNs = watch.startNs + static_cast<long long>((seconds ? std::atof(seconds) : 12.0) * 1e9);
    watch.presents.reserve(4096);
    if (!std::getenv("ZP_RUN_TREE")) {
        std::fprintf(stderr, "ZP_RUN_TREE must name a run tree with img, sound and bgm\n");
        return 2;
    }
    TempRunTree tree;
    for (const char* folder : {"img", "sound", "bgm"})
        std::filesystem::create_directory_symlink(std::filesystem::path(std::getenv("ZP_RUN_TREE")) / folder,
                                                  tree.root / folder);

    const int code = WinMain();
    const long long endNs = nowNs();
    const double cpu = cpuSeconds();
    rusage u;
    getrusage(RUSAGE_SELF, &u);

    std::vector<double> periods;
    for (size_t i = 1; i < watch.presents.size(); i++) {
        if (watch.presents[i - 1] < watch.settledNs) continue;
        periods.push_back(ms(watch.presents[i] - watch.presents[i - 1]));
    }
    std::sort(periods.begin(), periods.end());
    // Every frame after the first two, the match's start included (the
    // pictures' textures are made as they are first drawn).
    double longest = 0;
    for (size_t i = 3; i < watch.presents.size(); i++)
        longest = std::max(longest, ms(watch.presents[i] - watch.presents[i - 1]));
    auto at = [&](double q) { return periods.empty() ? 0.0 : periods[static_cast<size_t>(q * (periods.size() - 1))]; };

    std::printf("exit_code %d\n", code);
    std::printf("frames_presented %zu\n", watch.presents.size());
    std::printf("startup_to_first_present_ms %.1f\n", watch.presents.empty() ? -1.0 : ms(watch.presents[0] - watch.startNs));
    std::printf("cpu_percent_whole_run %.2f\n", 100.0 * cpu / ((endNs - watch.startNs) / 1e9));
    std::printf("cpu_percent_steady %.2f\n",
                watch.settledNs ? 100.0 * (cpu - watch.cpuAtSettled) / ((endNs - watch.settledNs) / 1e9) : -1.0);
    std::printf("peak_rss_mb %.1f\n", u.ru_maxrss / 1024.0);
    std::printf("steady_periods %zu\n", periods.size());
    std::printf("period_median_ms %.3f\n", at(0.5));
    std::printf("period_p05_ms %.3f\n", at(0.05));
    std::printf("period_p95_ms %.3f\n", at(0.95));
    std::printf("period_longest_ms %.3f\n", longest);
    std::printf("fps_meter \"%s\"\n", watch.fpsText.c_str());
    std::string readings;
    std::string mostShown;
    for (const auto& [reading, frames] : watch.fpsShown) {
        readings += (readings.empty() ? "" : ",") + reading + ":" + std::to_string(frames);
        if (mostShown.empty() || frames > watch.fpsShown[mostShown]) mostShown = reading;
    }
    std::printf("fps_readings %s\n", readings.c_str());
    std::printf("fps_most_shown %s\n", mostShown.c_str());
    std::printf("final_scene %d\n", scene);
    return code;
}
