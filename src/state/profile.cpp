/*
 * Keeps the menu settings and three key binding sets in globals. loadProfile fills them from a
 * fixed-layout file and saveProfile writes them back whole. Loading reads fields in file order,
 * then clamps each one into its range; a missing or unopenable file gives the defaults instead.
 * loadProfile must run first, because it sets the flag that stops saveProfile from overwriting a
 * profile that existed but could not be read.
 */
#include "state/profile.h"

#include <cstring>
#include <sys/stat.h>

PracticeSettings practiceSettings;
VersusSettings versusSettings;
KeyBindingSet keyBindPractice;
KeyBindingSet keyBindVersus1P;
KeyBindingSet keyBindVersus2P;

static const char ProfilePath[] = "../data/player.dat";
// The practice record is 13 + 6×4 + 12 = 49 bytes and each versus side is 13 + 4 + 4 + 12 + 1 = 34
// bytes, followed by three 32-byte key sets: 49 + 68 + 96 = 213.
constexpr int ProfileSize = 213;

static const KeyBindingSet DefaultPractice = {{0xCD, 0xCB, 0xD0, 0xC8, 0x39, 0x1E, 0x1F, 0x20}};
static const KeyBindingSet DefaultVersus1P = {{0x23, 0x21, 0x22, 0x14, 0x2E, 0x1E, 0x1F, 0x20}};
static const KeyBindingSet DefaultVersus2P = {{0xCD, 0xCB, 0xD0, 0xC8, 0x2B, 0x26, 0x27, 0x92}};

int clampRange(int value, int low, int high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

int clampFireInterval(int value) {
    value = clampRange(value, 0, 30);
    // For example, 14 becomes 12, 31 clamps to 30 and stays there, and -5 becomes 0.
    return value - value % 3;
}

void endNameWithin(char* name, int size) {
    // A name that fills all size bytes with no NUL loses its last byte to the terminator.
    if (std::memchr(name, 0, size) == nullptr) name[size - 1] = 0;
}

static void clampPracticeSettings(PracticeSettings* s) {
    endNameWithin(s->name, NameSize);
    s->power = clampRange(s->power, 0, 20);
    s->count = clampRange(s->count, 0, 50);
    s->speed = clampRange(s->speed, 0, 50);
    s->puniSpeed = clampRange(s->puniSpeed, -3, 50);
    s->puniStage = clampRange(s->puniStage, 4, 10);
    s->fireInterval = clampFireInterval(s->fireInterval);
    for (int& item : s->items) item = clampRange(item, 0, 4);
}

static void clampVersusSide(VersusSettings* s, int side) {
    endNameWithin(s->name[side], NameSize);
    s->character[side] = clampRange(s->character[side], 0, 6);
    s->puniKind[side] = clampRange(s->puniKind[side], 0, 2);
    for (int& item : s->items[side]) item = clampRange(item, 0, 4);
    // fullPower is a single unsigned byte, so only values above 1 need bringing down.
    if (s->fullPower[side] > 1) s->fullPower[side] = 1;
}

void readPracticeRecord(std::FILE* file, PracticeSettings* s) {
    readField(file, s->name, NameSize);
    // The file order is speed, count, power, the reverse of the struct's. A short file leaves
    // later fields as they were before the call, and the clamp then pulls them into range.
    readField(file, &s->speed, 4);
    readField(file, &s->count, 4);
    readField(file, &s->power, 4);
    readField(file, &s->puniSpeed, 4);
    readField(file, &s->puniStage, 4);
    readField(file, &s->fireInterval, 4);
    readField(file, s->items, 12);
    clampPracticeSettings(s);
}

void readVersusSide(std::FILE* file, VersusSettings* s, int side) {
    readField(file, s->name[side], NameSize);
    readField(file, &s->character[side], 4);
    readField(file, &s->puniKind[side], 4);
    readField(file, s->items[side], 12);
    readField(file, &s->fullPower[side], 1);
    clampVersusSide(s, side);
}

static void clampKeys(KeyBindingSet* set) {
    for (int& key : set->key) key = clampRange(key, 0, 255);
}

// Only the six letters and their NUL: the bytes after keep what they held.
static void setDefaultName(char* name) {
    std::memcpy(name, "player", 7);
}

static void setDefaults() {
    setDefaultName(practiceSettings.name);
    practiceSettings.speed = 6;
    practiceSettings.count = 5;
    practiceSettings.power = 5;
    practiceSettings.puniSpeed = 0;
    practiceSettings.puniStage = 5;
    practiceSettings.fireInterval = 12;
    for (int& item : practiceSettings.items) item = 0;
    for (int side = 0; side < 2; side++) {
        setDefaultName(versusSettings.name[side]);
        versusSettings.character[side] = 0;
        versusSettings.puniKind[side] = 0;
        for (int& item : versusSettings.items[side]) item = 0;
        versusSettings.fullPower[side] = 0;
    }
    keyBindPractice = DefaultPractice;
    keyBindVersus1P = DefaultVersus1P;
    keyBindVersus2P = DefaultVersus2P;
}

// A profile that is there but could not be read is not saved over at exit:
// the defaults the run started with would replace the player's settings.
static bool profileUnreadable = false;

void loadProfile() {
    std::FILE* file = openRegularFile(ProfilePath);
    if (file == nullptr) {
        struct stat st;
        // This is set only when the path exists but could not be opened as a regular file, for
        // example a directory or a file without read permission.
        profileUnreadable = ::stat(ProfilePath, &st) == 0;
        setDefaults();
        return;
    }
    profileUnreadable = false;
    readPracticeRecord(file, &practiceSettings);
    for (int side = 0; side < 2; side++) readVersusSide(file, &versusSettings, side);
    readField(file, keyBindPractice.key, 32);
    readField(file, keyBindVersus1P.key, 32);
    readField(file, keyBindVersus2P.key, 32);
    std::fclose(file);
    // Key codes come straight from the file, so each one is clamped to 0..255 here.
    clampKeys(&keyBindPractice);
    clampKeys(&keyBindVersus1P);
    clampKeys(&keyBindVersus2P);
}

void saveProfile() {
    if (profileUnreadable) {
        std::fprintf(stderr, "not saving %s: it could not be read at start-up\n", ProfilePath);
        return;
    }
    // The buffer is sized exactly to the layout. writeField skips any field that would overflow
    // it, and sink.length records how much was actually filled.
    unsigned char bytes[ProfileSize];
    ByteSink sink = {bytes, sizeof bytes, 0};
    writePracticeRecord(&sink, practiceSettings);
    for (int side = 0; side < 2; side++) writeVersusSide(&sink, versusSettings, side);
    writeField(&sink, keyBindPractice.key, 32);
    writeField(&sink, keyBindVersus1P.key, 32);
    writeField(&sink, keyBindVersus2P.key, 32);
    // The result is dropped here; a failed save has already printed its reason on stderr.
    saveFileWhole(ProfilePath, bytes, sink.length);
}
