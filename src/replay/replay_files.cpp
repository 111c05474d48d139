/*
 * Saves and loads practice and versus replays as files in ../data, one per slot 0 to 99 and mode.
 * A save writes the header record and then the input stream into fileBytes and writes the file in
 * one piece. A load fills a settings record from the player, reads the header into it, copies it
 * back, and then reads the stream from where the header stopped. A practice stream is one byte per
 * index; a versus stream is a 1P, 2P pair per index. Both end at ReplayEnd, and the end is judged
 * on the 2P column in versus.
 */
#include <cstdio>
#include <cstring>

#include "match/input_stream.h"
#include "match/players.h"
#include "replay/replays.h"
#include "state/file_bytes.h"

static const char PracticePattern[] = "../data/plac084_%02d.rpy";
static const char VersusPattern[] = "../data/vs084_%02d.rpy";
constexpr int LastIndex = ReplayBufferSize - 1;  // a stream ends here at the latest

// Big enough for a versus file: 68 header bytes and a pair per index.
static unsigned char fileBytes[68 + 2 * ReplayBufferSize];

// Any slot outside 0..99 is refused so that it can never name another file.
static bool formReplayPath(char* path, const char* pattern, int slot) {
    if (slot < 0 || slot > 99) return false;
    // With the slot limited to two digits, the path fits in 32 bytes; for example, slot 7 in
    // versus gives ../data/vs084_07.rpy.
    std::snprintf(path, 32, pattern, slot);
    return true;
}

static void writePracticeStream(ByteSink* sink) {
    const unsigned char* in = replayInput[0];
    for (int i = 0; i <= LastIndex; i++) {
        // At LastIndex ReplayEnd is written in place of the recorded byte, so a stream never runs
        // past the buffer.
        bool last = i == LastIndex || in[i] == ReplayEnd;
        writeField(sink, last ? &ReplayEnd : &in[i], 1);
        if (last) return;
    }
}

static void writeVersusStream(ByteSink* sink) {
    for (int i = 0; i <= LastIndex; i++) {
        // The end is decided by the 2P byte only; the 1P byte of the final pair is written as
        // recorded.
        bool last = i == LastIndex || replayInput[1][i] == ReplayEnd;
        writeField(sink, &replayInput[0][i], 1);
        writeField(sink, last ? &ReplayEnd : &replayInput[1][i], 1);
        if (last) return;
    }
}

static void readPracticeStream(std::FILE* file) {
    unsigned char* in = replayInput[0];
    for (int i = 0;; i++) {
        // No read at LastIndex, so the buffer always ends with ReplayEnd by its last index at the
        // latest.
        int c = i == LastIndex ? EOF : std::fgetc(file);
        // A file that ends early also gets the marker, so replay stops there.
        if (c == EOF) {
            in[i] = ReplayEnd;
            return;
        }
        in[i] = static_cast<unsigned char>(c);
        if (in[i] == ReplayEnd) return;
    }
}

static void readVersusStream(std::FILE* file) {
    for (int i = 0;; i++) {
        int first = i == LastIndex ? EOF : std::fgetc(file);
        // A missing 1P byte makes the 2P byte missing too, so either case ends the stream.
        int second = first == EOF ? EOF : std::fgetc(file);
        // The 1P byte of the last pair is never applied.
        if (second == EOF || second == ReplayEnd) {
            replayInput[0][i] = ReplayEnd;
            replayInput[1][i] = ReplayEnd;
            return;
        }
        replayInput[0][i] = static_cast<unsigned char>(first);
        replayInput[1][i] = static_cast<unsigned char>(second);
    }
}

void savePracticeReplay(int slot) {
    char path[32];
    if (!formReplayPath(path, PracticePattern, slot)) return;
    ByteSink sink = {fileBytes, sizeof fileBytes, 0};
    writePracticeRecord(&sink, practiceReplayHeader);
    writePracticeStream(&sink);
    saveFileWhole(path, fileBytes, sink.length);
}

void saveVersusReplay(int slot) {
    char path[32];
    if (!formReplayPath(path, VersusPattern, slot)) return;
    ByteSink sink = {fileBytes, sizeof fileBytes, 0};
    for (int side = 0; side < 2; side++) writeVersusSide(&sink, versusReplayHeader, side);
    writeVersusStream(&sink);
    saveFileWhole(path, fileBytes, sink.length);
}

// The header is read into a settings record so that the profile's ranges
// apply; fields the file does not reach keep what the player held.
int loadPracticeReplay(int slot) {
    char path[32];
    if (!formReplayPath(path, PracticePattern, slot)) return 0;
    std::FILE* file = openRegularFile(path);
    if (file == nullptr) return 0;

    Player* p = &players[0];
    PracticeSettings s = {};
    std::memcpy(s.name, p->name, NameSize);
    s.speed = p->speedMax;
    s.count = p->countMax;
    s.power = p->powerMax;
    s.puniSpeed = p->puniSpeed;
    s.puniStage = p->puniStage;
    s.fireInterval = p->fireInterval;
    std::memcpy(s.items, p->items, sizeof s.items);

    readPracticeRecord(file, &s);

    std::memcpy(p->name, s.name, NameSize);
    // Level and maximum are both set to the saved value, and moveSpeed follows from the level:
    // speed 2 gives 2 * 6 + 35 = 47.
    p->speedMax = p->speedLevel = s.speed;
    p->countMax = p->countLevel = s.count;
    p->powerMax = p->powerLevel = s.power;
    p->moveSpeed = p->speedLevel * 6 + 35;
    p->puniSpeed = s.puniSpeed;
    p->puniStage = s.puniStage;
    p->fireInterval = s.fireInterval;
    std::memcpy(p->items, s.items, sizeof p->items);

    readPracticeStream(file);
    std::fclose(file);
    // Returns 1 once the file is open, however much of it was read.
    return 1;
}

int loadVersusReplay(int slot) {
    char path[32];
    if (!formReplayPath(path, VersusPattern, slot)) return 0;
    std::FILE* file = openRegularFile(path);
    if (file == nullptr) return 0;

    VersusSettings s = {};
    // Each side is pre-filled and read in turn, 1P before 2P, because the file holds the sides in
    // that order.
    for (int side = 0; side < 2; side++) {
        Player* p = &players[side];
        std::memcpy(s.name[side], p->name, NameSize);
        s.character[side] = p->character;
        s.puniKind[side] = p->puniKind;
        std::memcpy(s.items[side], p->items, sizeof s.items[side]);
        s.fullPower[side] = p->fullPower;

        readVersusSide(file, &s, side);

        std::memcpy(p->name, s.name[side], NameSize);
        p->character = s.character[side];
        p->puniKind = s.puniKind[side];
        std::memcpy(p->items, s.items[side], sizeof p->items);
        p->fullPower = s.fullPower[side];
    }

    readVersusStream(file);
    std::fclose(file);
    return 1;
}
