// Any bytes as a versus replay file: both sides' headers come within their
// ranges, both buffers end at the same index (the first pair whose 2P byte is
// the end marker, or where the file runs out), what was loaded saves to
// 70 + 2n bytes and loads back the same, and playback runs that long.
#include <cstdint>
#include <cstring>
#include <vector>

#include "replay/replays.h"
#include "replay_play.h"

static void checkLoadedRanges() {
    for (const Player& p : players) {
        FUZZ_CHECK(nameEndsWithin(p.name, NameSize));
        FUZZ_CHECK(inRange(p.character, 0, 6));
        FUZZ_CHECK(inRange(p.puniKind, 0, 2));
        for (int item : p.items) FUZZ_CHECK(inRange(item, 0, 4));
        FUZZ_CHECK(p.fullPower <= 1);
    }
}

// The saver writes the header snapshot, not the players, so what the load
// gave them goes into the snapshot first.
static void snapshotLoadedPlayers() {
    VersusReplayHeader& h = versusReplayHeader;
    for (int side = 0; side < 2; side++) {
        const Player& p = players[side];
        std::memcpy(h.name[side], p.name, NameSize);
        h.character[side] = p.character;
        h.puniKind[side] = p.puniKind;
        std::memcpy(h.items[side], p.items, sizeof h.items[side]);
        h.fullPower[side] = p.fullPower;
    }
}

static void checkSaveAndReload(const uint8_t* data, int frames) {
    snapshotLoadedPlayers();
    saveVersusReplay(94);
    const std::vector<unsigned char> saved = runTree().readData("vs084_94.rpy");
    const size_t pairBytes = 2 * static_cast<size_t>(frames);
    FUZZ_CHECK(saved.size() == 70 + pairBytes);
    FUZZ_CHECK(frames == 0 || std::memcmp(saved.data() + 68, data + 68, pairBytes) == 0);
    // The last pair's 1P byte is the end marker the load put in buffer 0.
    FUZZ_CHECK(saved[68 + pairBytes] == ReplayEnd && saved[69 + pairBytes] == ReplayEnd);

    const LoadedReplay& kept = keepLoaded();
    startFromZero();
    FUZZ_CHECK(loadVersusReplay(94) == 1);
    const int streamEnd[2] = {frames, frames};
    FUZZ_CHECK(sameAsKept(kept, streamEnd));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startFromZero();
    writeDataFile("vs084_93.rpy", data, size);
    FUZZ_CHECK(loadVersusReplay(93) == 1);
    checkLoadedRanges();

    int expected = 0;
    while (68 + 2 * static_cast<size_t>(expected) + 1 < size && data[68 + 2 * expected + 1] != ReplayEnd &&
           expected < 35999)
        expected++;
    FUZZ_CHECK(firstEnd(1) == expected);
    FUZZ_CHECK(replayInput[0][expected] == ReplayEnd);

    // Before playing: the match changes the players.
    checkSaveAndReload(data, expected);
    FUZZ_CHECK(playReplay(VersusReplay, VersusReplayLoad, expected) == expected);
    return 0;
}
