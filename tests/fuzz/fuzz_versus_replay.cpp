// Any bytes as a versus replay file: both sides' headers come within their
// ranges, both buffers end at the same index (the first pair whose 2P byte is
// the end marker, or where the file runs out), and playback runs that long.
#include <cstdint>

#include "replay/replays.h"
#include "replay_play.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startFromZero();
    writeDataFile("vs084_93.rpy", data, size);
    FUZZ_CHECK(loadVersusReplay(93) == 1);

    for (const Player& p : players) {
        FUZZ_CHECK(nameEndsWithin(p.name, NameSize));
        FUZZ_CHECK(inRange(p.character, 0, 6));
        FUZZ_CHECK(inRange(p.puniKind, 0, 2));
        for (int item : p.items) FUZZ_CHECK(inRange(item, 0, 4));
        FUZZ_CHECK(p.fullPower <= 1);
    }

    int expected = 0;
    while (68 + 2 * static_cast<size_t>(expected) + 1 < size && data[68 + 2 * expected + 1] != ReplayEnd &&
           expected < 35999)
        expected++;
    FUZZ_CHECK(firstEnd(1) == expected);
    FUZZ_CHECK(replayInput[0][expected] == ReplayEnd);
    FUZZ_CHECK(playReplay(VersusReplay, VersusReplayLoad) == expected);
    return 0;
}
