// Any bytes as a practice replay file: the load brings the header within the
// settings' ranges and ends the stream at the first end marker, the file's
// end or the buffer's end; what was loaded saves to 50 + n bytes and loads
// back the same; playing it then runs exactly that many frames.
#include <cstdint>
#include <cstring>
#include <vector>

#include "replay/replays.h"
#include "replay_play.h"

static void checkLoadedRanges() {
    const Player& p = players[0];
    FUZZ_CHECK(nameEndsWithin(p.name, NameSize));
    FUZZ_CHECK(inRange(p.speedMax, 0, 50) && p.speedLevel == p.speedMax);
    FUZZ_CHECK(inRange(p.countMax, 0, 50) && p.countLevel == p.countMax);
    FUZZ_CHECK(inRange(p.powerMax, 0, 20) && p.powerLevel == p.powerMax);
    FUZZ_CHECK(p.moveSpeed == p.speedLevel * 6 + 35);
    FUZZ_CHECK(inRange(p.puniSpeed, -3, 50));
    FUZZ_CHECK(inRange(p.puniStage, 4, 10));
    FUZZ_CHECK(inRange(p.fireInterval, 0, 30) && p.fireInterval % 3 == 0);
    for (int item : p.items) FUZZ_CHECK(inRange(item, 0, 4));
}

// The saver writes the header snapshot, not the player, so what the load gave
// player 0 goes into the snapshot first.
static void snapshotLoadedPlayer() {
    const Player& p = players[0];
    PracticeReplayHeader& h = practiceReplayHeader;
    std::memcpy(h.name, p.name, NameSize);
    h.power = p.powerMax;
    h.count = p.countMax;
    h.speed = p.speedMax;
    h.puniSpeed = p.puniSpeed;
    h.puniStage = p.puniStage;
    h.fireInterval = p.fireInterval;
    std::memcpy(h.items, p.items, sizeof h.items);
}

static void checkSaveAndReload(const uint8_t* data, int frames) {
    snapshotLoadedPlayer();
    savePracticeReplay(8);
    const std::vector<unsigned char> saved = runTree().readData("plac084_08.rpy");
    FUZZ_CHECK(saved.size() == 50 + static_cast<size_t>(frames));
    FUZZ_CHECK(frames == 0 || std::memcmp(saved.data() + 49, data + 49, static_cast<size_t>(frames)) == 0);
    FUZZ_CHECK(saved.back() == ReplayEnd);

    const LoadedReplay& kept = keepLoaded();
    startFromZero();
    FUZZ_CHECK(loadPracticeReplay(8) == 1);
    const int streamEnd[2] = {frames, 0};
    FUZZ_CHECK(sameAsKept(kept, streamEnd));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startFromZero();
    writeDataFile("plac084_07.rpy", data, size);
    FUZZ_CHECK(loadPracticeReplay(7) == 1);
    checkLoadedRanges();

    // The stream is the bytes after the 49-byte header up to the first 0xFF,
    // at most 35999 of them; buffer 1 is not a practice load's to touch.
    int expected = 0;
    while (49 + static_cast<size_t>(expected) < size && data[49 + expected] != ReplayEnd && expected < 35999)
        expected++;
    FUZZ_CHECK(firstEnd(0) == expected);
    FUZZ_CHECK(firstEnd(1) == 0);

    // Before playing: the match changes the players.
    checkSaveAndReload(data, expected);
    FUZZ_CHECK(playReplay(PracticeReplay, PracticeReplayLoad, expected) == expected);
    return 0;
}
