// One simulated versus frame in a crowded match: both players under the
// brothers effect, two dozen ぷに walking and two dozen full-range blasts.
#include <benchmark/benchmark.h>

#include <cstring>

#include "app/frame.h"
#include "heavy_scene.h"
#include "match/bombs.h"
#include "match/player_update.h"
#include "match/players.h"
#include "match/puni.h"
#include "recording_kit.h"
#include "state/assets.h"

namespace {

// Every rebuild starts from nothing: both lists, the kit's recorded state, the players and the
// held actions are cleared before the crowd is laid out, so nothing from one 64-frame cycle
// carries into the next.
void buildCrowdedMatch() {
    clearPunis();
    clearBombs();
    clearCalls();
    kit.playing.clear();
    std::memset(players, 0, sizeof players);
    std::memset(actionHold, 0, sizeof actionHold);
    heavy::crowdTheField();
}

void BM_VersusFrame(benchmark::State& state) {
    resetKit();
    // The list heads must point at themselves before the first rebuild's clearPunis and clearBombs
    // walk them.
    puniList.next = puniList.prev = &puniList;
    bombList.next = bombList.prev = &bombList;
    // Each sound gets its own handle, 500 upward.
    for (int i = 0; i < SoundCount; i++) sounds[i] = 500 + i;
    scene = VersusReplay;  // two players, actions as set here
    int frame = 0;
    int punisSeen = 0;
    int bombsSeen = 0;
    for (auto _ : state) {
        if (frame % heavy::FramesPerState == 0) {
            state.PauseTiming();
            buildCrowdedMatch();
            state.ResumeTiming();
        }
        updatePlayers();
        updatePunis();
        ageBombs();
        frame++;
        // Samples on frame 63 of each cycle, the last one before the rebuild, so the counters show
        // how crowded the field still is late in a cycle.
        if (frame % heavy::FramesPerState == heavy::FramesPerState - 1) {
            punisSeen += heavy::countPunis();
            bombsSeen += heavy::countBombs();
        }
    }
    // The number of cycles completed: 200 frames give 3, matching the samples taken at frames 63,
    // 127 and 191.
    const double samples = static_cast<double>(frame / heavy::FramesPerState);
    if (samples > 0) {
        state.counters["punis_late"] = punisSeen / samples;
        state.counters["bombs_late"] = bombsSeen / samples;
    }
    clearPunis();
    clearBombs();
}

}  // namespace

BENCHMARK(BM_VersusFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
