// Any bytes as ../data/player.dat: the load must bring every field within the
// menus' ranges, and the save that follows must write the whole profile.
#include <cstdint>

#include "fuzz_support.h"
#include "state/profile.h"

static void checkPractice(const PracticeSettings& s) {
    FUZZ_CHECK(nameEndsWithin(s.name, NameSize));
    FUZZ_CHECK(inRange(s.power, 0, 20));
    FUZZ_CHECK(inRange(s.count, 0, 50));
    FUZZ_CHECK(inRange(s.speed, 0, 50));
    FUZZ_CHECK(inRange(s.puniSpeed, -3, 50));
    FUZZ_CHECK(inRange(s.puniStage, 4, 10));
    FUZZ_CHECK(inRange(s.fireInterval, 0, 30) && s.fireInterval % 3 == 0);
    for (int item : s.items) FUZZ_CHECK(inRange(item, 0, 4));
}

static void checkVersus(const VersusSettings& s) {
    for (int side = 0; side < 2; side++) {
        FUZZ_CHECK(nameEndsWithin(s.name[side], NameSize));
        FUZZ_CHECK(inRange(s.character[side], 0, 6));
        FUZZ_CHECK(inRange(s.puniKind[side], 0, 2));
        for (int item : s.items[side]) FUZZ_CHECK(inRange(item, 0, 4));
        FUZZ_CHECK(s.fullPower[side] <= 1);
    }
}

static void checkBindings(const KeyBindingSet& set) {
    for (int key : set.key) FUZZ_CHECK(inRange(key, 0, 255));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Start-up state: the records are zero before the load.
    practiceSettings = {};
    versusSettings = {};
    keyBindPractice = keyBindVersus1P = keyBindVersus2P = {};
    writeDataFile("player.dat", data, size);
    loadProfile();
    checkPractice(practiceSettings);
    checkVersus(versusSettings);
    checkBindings(keyBindPractice);
    checkBindings(keyBindVersus1P);
    checkBindings(keyBindVersus2P);

    // What was loaded is written back whole, and loads and saves again to
    // the same bytes.
    saveProfile();
    const std::vector<unsigned char> saved = runTree().readData("player.dat");
    FUZZ_CHECK(saved.size() == 213);
    loadProfile();
    saveProfile();
    FUZZ_CHECK(runTree().readData("player.dat") == saved);
    return 0;
}
