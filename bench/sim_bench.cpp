// One simulated versus frame in a crowded match: both players under the
// brothers effect, two dozen ぷに walking and two dozen full-range blasts.
#include <benchmark/benchmark.h>

#include <cstring>

#include "app/assets.h"
#include "app/frame.h"
#include "match/bombs.h"
#include "match/player_update.h"
#include "match/players.h"
#include "match/puni.h"
#include "recording_kit.h"

namespace {

constexpr int Punis = 20;
constexpr int Bombs = 24;
// Frames between rebuilds: short enough that no blast burns out (a range-23
// bomb lives 300 frames) and the field stays crowded.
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

void buildCrowdedMatch() {
    clearPunis();
    clearBombs();
    clearCalls();
    kit.playing.clear();
    std::memset(players, 0, sizeof players);
    std::memset(actionHold, 0, sizeof actionHold);
    // The blasts sit in the top-left corner, so their crosses cover columns 0-5
    // and rows 0-3 only; the players and the ぷに stay right of and below them.
    for (int row : {0, 1}) {
        Player& p = players[row];
        p.cellX = 9 + 6 * row;
        p.cellY = 7 + 3 * row;
        p.posX = 320 * p.cellX;
        p.posY = 320 * p.cellY;
        p.alive = 1;
        p.moveSpeed = 107;
        p.countLevel = p.countMax = 23;
        p.powerLevel = p.powerMax = 1;
        p.puniSpeed = 50;
        p.puniStage = 4;
        p.effect = ItemBrother;
        p.effectTimer = 300;
        p.character = row;
        actionHold[row][Fire] = 1;  // fires whenever below the brothers' limit
        actionHold[row][row == 0 ? MoveRight : MoveDown] = 10;
    }
    // Walking right or down, they stay clear of the crosses until the rebuild.
    for (int i = 0; i < Punis; i++) {
        const int x = 8 + (i * 3) % 10;
        const int y = 6 + (i * 5) % 6;
        addPuni(x * 320 + (i * 37) % 160, y * 320, (i % 2) * 2, i % 2);
    }
    // Every stage of a blast: warning, spreading and burning out.
    for (int i = 0; i < Bombs; i++) addBomb(i % 6, (i / 6) % 4, -12 + (i * 9) % 200);
    sortPunisByY();
}

void BM_VersusFrame(benchmark::State& state) {
    resetKit();
    puniList.next = puniList.prev = &puniList;
    bombList.next = bombList.prev = &bombList;
    for (int i = 0; i < SoundCount; i++) sounds[i] = 500 + i;
    scene = VersusReplay;  // two players, actions as set here
    int frame = 0;
    int punisSeen = 0;
    int bombsSeen = 0;
    for (auto _ : state) {
        if (frame % FramesPerState == 0) {
            state.PauseTiming();
            buildCrowdedMatch();
            state.ResumeTiming();
        }
        updatePlayers();
        updatePunis();
        ageBombs();
        frame++;
        if (frame % FramesPerState == FramesPerState - 1) {
            for (Puni* p = puniList.next; p != &puniList; p = p->next) punisSeen++;
            for (Bomb* b = bombList.next; b != &bombList; b = b->next) bombsSeen++;
        }
    }
    const double samples = static_cast<double>(frame / FramesPerState);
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
