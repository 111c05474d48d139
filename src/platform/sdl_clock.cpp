// The kit's millisecond clock and the two waits the frame pacing is made of.
// Reading the clock never waits; the waiting is asked for by name.
#include <SDL.h>

#include <time.h>

#include "platform/kit.h"

struct ClockState {
    bool started;
    Uint64 base;  // performance counter at the first read
    Uint64 frequency;
};

static ClockState clockState;

static void startClock() {
    if (clockState.started) return;
    clockState.frequency = SDL_GetPerformanceFrequency();
    clockState.base = SDL_GetPerformanceCounter();
    clockState.started = true;
}

static Uint64 clockTicks() { return SDL_GetPerformanceCounter() - clockState.base; }

// Whole seconds apart from the rest, so that neither conversion overflows
// however long the game runs.
static Uint64 millisecondsOf(Uint64 ticks) {
    const Uint64 f = clockState.frequency;
    return ticks / f * 1000 + ticks % f * 1000 / f;
}

static Uint64 ticksOf(Uint64 ms) {
    const Uint64 f = clockState.frequency;
    return ms / 1000 * f + ms % 1000 * f / 1000;
}

int GetMillisecondCount(int) {
    startClock();
    return static_cast<int>(static_cast<Uint32>(millisecondsOf(clockTicks())));
}

void WaitMilliseconds(int ms) {
    if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
}

// Sleeps to the first tick of the next millisecond, so the read after it
// shows that millisecond; an early wake (a signal) just sleeps the rest.
void WaitForNextMillisecond() {
    startClock();
    const Uint64 next = ticksOf(millisecondsOf(clockTicks()) + 1) + 1;
    for (;;) {
        const Uint64 now = clockTicks();
        if (now >= next) return;
        const Uint64 ns = (next - now) * 1000000000 / clockState.frequency;
        timespec nap{0, static_cast<long>(ns < 1000000 ? ns : 1000000)};
        if (nap.tv_nsec == 0) nap.tv_nsec = 1;
        nanosleep(&nap, nullptr);
    }
}
