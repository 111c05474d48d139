// The full frame of a heavy versus scene: update and drawing through the SDL
// kit with the software renderer at 640 x 480 (dummy video driver). Both
// players run the brothers effect, two dozen ぷに walk and two dozen blasts of
// range 23 burn across the field. Goal: under 3 ms a frame.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>

#include "../../tests/support/temp_run_tree.h"
#include "app/assets.h"
#include "app/frame.h"
#include "app/profile.h"
#include "match/bombs.h"
#include "match/drawing.h"
#include "match/input_stream.h"
#include "match/player_update.h"
#include "match/players.h"
#include "match/puni.h"
#include "platform/kit.h"
#include "replay/replays.h"

namespace {

constexpr int Punis = 24;
constexpr int Bombs = 24;
// Short enough that no blast burns out (a range-23 blast lives 300 frames).
constexpr int FramesPerState = 64;

void addPuni(int posX, int posY, int direction, int owner) {
    Puni* puni = static_cast<Puni*>(allocateNode(sizeof(Puni)));
    std::memset(puni, 0, sizeof *puni);
    puni->posX = posX;
    puni->posY = posY;
    puni->speed = 10 + 4 * (posX % 5);
    puni->fuse = 100000;
    puni->facing = puni->direction = direction;
    puni->range = 23;
    puni->owner = owner;
    puni->prev = &puniList;
    puni->next = puniList.next;
    puniList.next->prev = puni;
    puniList.next = puni;
    players[owner].puniOut++;
}

void addBomb(int x, int y, int age) {
    Bomb* bomb = static_cast<Bomb*>(allocateNode(sizeof(Bomb)));
    initBomb(bomb, x, y, 23);
    bomb->age = age;
    bomb->prev = &bombList;
    bomb->next = bombList.next;
    bombList.next->prev = bomb;
    bombList.next = bomb;
}

// A real versus start, then the crowd: the players keep firing under the
// brothers effect while the blasts burn in the top-left rows and columns.
void buildHeavyScene() {
    scene = VersusMatch;
    snapshotVersusSettings();
    startMatch();
    scene = VersusReplay;  // actions as set here, not from the keys
    for (int row : {0, 1}) {
        Player& p = players[row];
        p.cellX = 9 + 6 * row;
        p.cellY = 7 + 3 * row;
        p.posX = 320 * p.cellX;
        p.posY = 320 * p.cellY;
        p.countLevel = p.countMax = 23;
        p.powerLevel = p.powerMax = 1;
        p.puniSpeed = 50;
        p.effect = ItemBrother;
        p.effectTimer = 300;
        actionHold[row][Fire] = 1;
        actionHold[row][row == 0 ? MoveRight : MoveDown] = 10;
    }
    for (int i = 0; i < Punis; i++) {
        const int x = 8 + (i * 3) % 10;
        const int y = 6 + (i * 5) % 6;
        addPuni(x * 320 + (i * 37) % 160, y * 320, (i % 2) * 2, i % 2);
    }
    for (int i = 0; i < Bombs; i++) addBomb(i % 6, (i / 6) % 4, -12 + (i * 9) % 200);
    sortPunisByY();
}

int countPunis() {
    int n = 0;
    for (Puni* p = puniList.next; p != &puniList; p = p->next) n++;
    return n;
}

int countBombs() {
    int n = 0;
    for (Bomb* b = bombList.next; b != &bombList; b = b->next) n++;
    return n;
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
        if (frame % FramesPerState == 0) {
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
        if (frame % FramesPerState == FramesPerState / 2) {
            state.PauseTiming();
            punisSeen += countPunis();
            bombsSeen += countBombs();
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
