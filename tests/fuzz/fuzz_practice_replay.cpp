// Any bytes as a practice replay file: the load brings the header within the
// settings' ranges and ends the stream at the first end marker, the file's
// end or the buffer's end; playing it then runs exactly that many frames.
#include <cstdint>

#include "replay/replays.h"
#include "replay_play.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startFromZero();
    writeDataFile("plac084_07.rpy", data, size);
    FUZZ_CHECK(loadPracticeReplay(7) == 1);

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

    // The stream is the bytes after the 49-byte header up to the first 0xFF.
    int expected = 0;
    while (49 + static_cast<size_t>(expected) < size && data[49 + expected] != ReplayEnd && expected < 35999)
        expected++;
    FUZZ_CHECK(firstEnd(0) == expected);
    FUZZ_CHECK(playReplay(PracticeReplay, PracticeReplayLoad) == expected);
    return 0;
}
