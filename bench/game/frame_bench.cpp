// The full frame of a heavy versus scene: update and drawing through the SDL
// kit with the software renderer at 640 x 480 (dummy video driver). Both
// players run the brothers effect, two dozen ぷに walk and two dozen blasts of
// range 23 burn across the field. Goal: under 3 ms a frame.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>

#include "../../tests/support/temp_run_tree.h"
#include "../heavy_scene.h"
#include "app/frame.h"
#include "match/bombs.h"
#include "match/drawing.h"
#include "match/input_stream.h"
#include "match/player_update.h"
#include "match/players.h"
#include "match/puni.h"
#include "platform/kit.h"
#include "replay/replays.h"
#include "state/assets.h"
#include "state/profile.h"

namespace {

// A real versus start, then the crowd: the players keep firing under the
// brothers effect while the blasts burn in the top-left rows and columns.
void buildHeavyScene() {
    scene = VersusMatch;
    snapshotVersusSettings();
    startMatch();
    scene = VersusReplay;  // actions as set here, not from the keys
    heavy::crowdTheField();
}

void BM_HeavyVersusFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    TempRunTree tree;
    for (const char* folder : {"img", "sound", "bgm"})
        std::filesystem::create_directory_symlink(std::filesystem::path(ZP_RUN_DIR) / folder, tree.root / folder);
    if (ChangeWindowMode(1) != 0 || InitializeLibrary() != 0) {
        state.SkipWithError("the kit did not start");
        return;
    }
    SelectDrawTarget(TargetBackBuffer);
    loadProfile();
    loadAssets();
    initGameState();
    createColorsAndFonts();

    int frame = 0;
    double punisSeen = 0, bombsSeen = 0, samples = 0;
    for (auto _ : state) {
        if (frame % heavy::FramesPerState == 0) {
            state.PauseTiming();
            buildHeavyScene();
            state.ResumeTiming();
        }
        ClearScreenToBackColor();
        updatePlayers();
        updatePunis();
        ageBombs();
        drawVersusHud();
        drawBombs();
        drawMatchObjects();
        drawFps();
        PresentScreen();
        frameCounter++;
        frame++;
        if (frame % heavy::FramesPerState == heavy::FramesPerState / 2) {
            state.PauseTiming();
            punisSeen += heavy::countPunis();
            bombsSeen += heavy::countBombs();
            samples++;
            state.ResumeTiming();
        }
    }
    if (samples > 0) {
        state.counters["punis"] = punisSeen / samples;
        state.counters["bombs"] = bombsSeen / samples;
    }
    clearPunis();
    clearBombs();
    ShutdownLibrary();
}

}  // namespace

BENCHMARK(BM_HeavyVersusFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_MAIN();
