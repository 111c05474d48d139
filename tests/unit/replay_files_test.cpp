/*
 * Checks the slot files that the replay save and load functions write and read, using the global
 * players, settings, header snapshots and replayInput buffers, which SetUp resets. Expected files
 * are built byte by byte. put32 writes little-endian ints into zero-filled headers of 49 bytes
 * (practice) or 68 bytes (two 34-byte sides, versus), plus appends the input stream, and slice
 * cuts a header short. A save reads the last snapshot and the buffers up to the end marker. A load
 * fills players and buffers, clamps values and stops at the marker, the file's end or the buffer's
 * last index. Each test gets its own TempRunTree holding the data folder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data_path_cases.h"
#include "match/input_stream.h"
#include "match/players.h"
#include "replay/replays.h"
#include "temp_run_tree.h"

using Bytes = std::vector<unsigned char>;

// Stores value as four little-endian bytes starting at index at, so -2 becomes FE FF FF FF; the
// caller must keep at + 4 within b.
static void put32(Bytes& b, size_t at, int value) {
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<unsigned char>(static_cast<unsigned>(value) >> (8 * i));
}

// Copies count bytes starting at from; from + count must not pass b.size().
static Bytes slice(const Bytes& b, size_t from, size_t count) {
    return Bytes(b.begin() + from, b.begin() + from + count);
}

// The 13 name bytes are saved raw, not as a string, so the bytes after the first NUL are part of
// the file too.
static const Bytes ShortName = {'a', 'b', 0, 'y', 'e', 'r', 0, 0, 0, 0, 0, 0, 0};

// A practice header: speed 9, count 7, power 3, ぷに speed -2, stage 6,
// interval 9, items 1 2 3.
static Bytes practiceHeaderBytes() {
    // Layout: 13 name bytes, then nine ints at offsets 13 (speed), 17 (count), 21 (power), 25, 29,
    // 33, and the three items at 37, 41 and 45. That gives 13 + 9 * 4 = 49 bytes.
    Bytes b(49, 0);
    std::memcpy(&b[0], ShortName.data(), 13);
    put32(b, 13, 9), put32(b, 17, 7), put32(b, 21, 3);
    put32(b, 25, -2), put32(b, 29, 6), put32(b, 33, 9);
    put32(b, 37, 1), put32(b, 41, 2), put32(b, 45, 3);
    return b;
}

// A versus header: 1P "one" character 6 kind 1 items 4 0 2 full power;
// 2P "two" character 3 kind 2 items 1 1 3 no full power.
static Bytes versusHeaderBytes() {
    // Two 34-byte sides, each made of 13 name bytes, five ints (character, kind, three items) and
    // one full-power byte at side + 33. 2P starts at 34, so its ints begin at 47 and its flag sits
    // at 67.
    Bytes b(68, 0);
    std::memcpy(&b[0], "one", 3);
    put32(b, 13, 6), put32(b, 17, 1), put32(b, 21, 4), put32(b, 25, 0), put32(b, 29, 2);
    b[33] = 1;
    std::memcpy(&b[34], "two", 3);
    put32(b, 47, 3), put32(b, 51, 2), put32(b, 55, 1), put32(b, 59, 1), put32(b, 63, 3);
    b[67] = 0;
    return b;
}

// Returns b with tail appended; b is taken by value, so the caller's bytes stay as they were.
static Bytes plus(Bytes b, const Bytes& tail) {
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

class ReplayFiles : public ::testing::Test {
protected:
    // Runs before every test and is called again by hand between table cases, because the replay
    // state is global. Both players, both settings and both replay headers go back to zero, and
    // each buffer starts with the end marker, so an unrecorded stream is empty.
    void SetUp() override {
        players[0] = {};
        players[1] = {};
        practiceSettings = {};
        versusSettings = {};
        practiceReplayHeader = {};
        versusReplayHeader = {};
        std::memset(replayInput, 0, sizeof replayInput);
        replayInput[0][0] = ReplayEnd;
        replayInput[1][0] = ReplayEnd;
        replayPos = 0;
    }
    TempRunTree tree;
};

TEST_F(ReplayFiles, SavesBeforeAnyMatchAreTheEmptyFiles) {
    savePracticeReplay(0);
    saveVersusReplay(99);
    // With nothing recorded, a save is the all-zero header plus the end marker: one 0xFF for
    // practice and a final pair of two for versus. The slot number is written in two digits, so 0
    // becomes 00.
    EXPECT_EQ(tree.readData("plac084_00.rpy"), plus(Bytes(49, 0), {0xFF}));
    EXPECT_EQ(tree.readData("vs084_99.rpy"), plus(Bytes(68, 0), {0xFF, 0xFF}));
}

TEST_F(ReplayFiles, PracticeSaveWritesTheSnapshotNotTheMenu) {
    std::memcpy(practiceSettings.name, "player", 7);
    snapshotPracticeSettings();
    PracticeSettings& s = practiceSettings;
    // Writing "ab" and its NUL over "player" leaves "yer" in bytes 3 to 5, and the save keeps
    // those bytes, which is what ShortName expects.
    std::memcpy(s.name, "ab", 3);
    s.power = 3, s.count = 7, s.speed = 9, s.puniSpeed = -2, s.puniStage = 6, s.fireInterval = 9;
    s.items[0] = 1, s.items[1] = 2, s.items[2] = 3;
    snapshotPracticeSettings();
    s.speed = 50, s.power = 20, std::memcpy(s.name, "zz", 3);  // menu edits after the match

    // 0x80 and 0x7F are ordinary input bytes; only the marker at index 5 ends the saved stream.
    const Bytes stream = {0x00, 0x11, 0x80, 0x7F, 0x01};
    std::memcpy(replayInput[0], stream.data(), stream.size());
    replayInput[0][5] = ReplayEnd;
    replayInput[0][6] = 0x42;  // past the marker: not saved
    savePracticeReplay(7);

    // Expected file: the header from the second snapshot, the five bytes before the marker, then
    // 0xFF.
    EXPECT_EQ(tree.readData("plac084_07.rpy"), plus(practiceHeaderBytes(), plus(stream, {0xFF})));
}

TEST_F(ReplayFiles, VersusSaveInterleavesThePairsUpToThe2PMarker) {
    VersusSettings& s = versusSettings;
    std::memcpy(s.name[0], "one", 4), std::memcpy(s.name[1], "two", 4);
    s.character[0] = 6, s.puniKind[0] = 1, s.items[0][0] = 4, s.items[0][2] = 2, s.fullPower[0] = 1;
    s.character[1] = 3, s.puniKind[1] = 2, s.items[1][0] = 1, s.items[1][1] = 1, s.items[1][2] = 3;
    snapshotVersusSettings();

    // 1P all eight held (0xFF) is an ordinary byte; the last pair keeps its 1P byte.
    const unsigned char p1[] = {0x01, 0xFF, 0x3C};
    const unsigned char p2[] = {0x02, 0x10, ReplayEnd};
    std::memcpy(replayInput[0], p1, 3);
    std::memcpy(replayInput[1], p2, 3);
    saveVersusReplay(42);

    Bytes b = tree.readData("vs084_42.rpy");
    // 68 header bytes, two full pairs of 2 bytes each, then the final pair of 1P's 0x3C and the
    // marker: 74 bytes in all.
    ASSERT_EQ(b.size(), 70u + 2 * 2);
    EXPECT_EQ(slice(b, 0, 68), versusHeaderBytes());
    // Each frame is written as its 1P byte followed by its 2P byte.
    EXPECT_EQ(slice(b, 68, 6), Bytes({0x01, 0x02, 0xFF, 0x10, 0x3C, 0xFF}));
}

TEST_F(ReplayFiles, SaveEndsTheStreamAtTheLastIndexAtTheLatest) {
    std::memset(replayInput, 0x01, sizeof replayInput);  // no marker anywhere
    savePracticeReplay(1);
    saveVersusReplay(1);
    Bytes p = tree.readData("plac084_01.rpy");
    Bytes v = tree.readData("vs084_01.rpy");
    // With no marker, the save stops after 35999 bytes and writes the marker in place of the last
    // index. Practice gives 49 + 35999 + 1 bytes; versus gives 68 + 2 * 35999 + 2.
    ASSERT_EQ(p.size(), 50u + 35999);
    ASSERT_EQ(v.size(), 70u + 2 * 35999);
    EXPECT_EQ(p[49 + 35998], 0x01);
    EXPECT_EQ(p.back(), 0xFF);
    // The last full pair of 0x01 bytes, then the final pair, whose 1P byte is kept and whose 2P
    // byte is the marker.
    EXPECT_EQ(slice(v, v.size() - 4, 4), Bytes({0x01, 0x01, 0x01, 0xFF}));
}

TEST_F(ReplayFiles, FailedSaveLeavesTheSlotsOldFileWholeAndSaysSo) {
    // Both slot files start with the same short content, which a failed save must not truncate or
    // replace.
    const Bytes old = plus(practiceHeaderBytes(), {0x05, 0xFF});
    for (const char* name : {"plac084_03.rpy", "vs084_03.rpy"}) tree.writeData(name, old);
    std::memset(replayInput, 0x01, sizeof replayInput);  // the longest files
    // Taken before the saves, so the listing afterwards can show that each failed save left the
    // folder as it found it.
    const auto before = tree.listing();
    testing::internal::CaptureStderr();
    // Room for what is said on stderr, which the limit binds too.
    withFileSizeLimit(1000, [] {
        savePracticeReplay(3);
        saveVersusReplay(3);
    });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(tree.listing(), before);
    // Each failure is reported on stderr with the slot's file name and "File too large".
    EXPECT_NE(err.find("plac084_03.rpy: File too large"), std::string::npos) << err;
    EXPECT_NE(err.find("vs084_03.rpy: File too large"), std::string::npos) << err;
}

TEST_F(ReplayFiles, SlotsOutsideTheRangeAreRefused) {
    // Files that an unchecked "%02d" would name.
    const Bytes practice = plus(practiceHeaderBytes(), {0xFF});
    // The versus stream holds one final pair: 0 for 1P, then the marker.
    const Bytes versus = plus(versusHeaderBytes(), {0, 0xFF});
    tree.writeData("plac084_100.rpy", practice);
    tree.writeData("vs084_-1.rpy", versus);
    // -1, 100 and 1000 all fall outside the two-digit range, so every load returns 0 and every
    // save writes nothing.
    for (int slot : {-1, 100, 1000}) {
        EXPECT_EQ(loadPracticeReplay(slot), 0) << slot;
        EXPECT_EQ(loadVersusReplay(slot), 0) << slot;
        savePracticeReplay(slot);
        saveVersusReplay(slot);
    }
    // The refused loads left the players as SetUp made them.
    EXPECT_EQ(players[0].speedMax, 0);
    EXPECT_EQ(players[0].character, 0);
    int files = 0;
    // Counts every entry in the data folder; 2 means the refused saves created no file.
    for (auto& entry : std::filesystem::directory_iterator(tree.root / "data")) files += entry.exists();
    EXPECT_EQ(files, 2);
    // The files named like the out-of-range slots were neither read nor overwritten.
    EXPECT_EQ(tree.readData("plac084_100.rpy"), practice);
    EXPECT_EQ(tree.readData("vs084_-1.rpy"), versus);
}

TEST_F(ReplayFiles, PracticeLoadFillsPlayerZeroAndBufferZeroOnly) {
    // 2P, buffer 1 and index 3 of buffer 0 are seeded so the checks can show a practice load
    // leaves them alone. Filling 16 name bytes puts 'd' at index 13, past the 13 bytes the file
    // supplies.
    players[1].speedMax = 77;
    std::memcpy(players[0].name, "0123456789abcde", 16);
    replayInput[1][0] = 0x33;
    replayInput[0][3] = 0xAA;
    // The stream is 01 02 and then the marker; the 0x44 after it must not be read.
    tree.writeData("plac084_12.rpy", plus(practiceHeaderBytes(), {0x01, 0x02, 0xFF, 0x44}));
    ASSERT_EQ(loadPracticeReplay(12), 1);

    const Player& p = players[0];
    EXPECT_EQ(Bytes(p.name, p.name + 13), ShortName);
    EXPECT_EQ(p.name[13], 'd');  // beyond the file's 13 bytes: untouched
    // The stored speed sets both speedMax and speedLevel, and count and power work the same way.
    EXPECT_EQ(p.speedMax, 9);
    EXPECT_EQ(p.speedLevel, 9);
    EXPECT_EQ(p.countMax, 7);
    EXPECT_EQ(p.countLevel, 7);
    EXPECT_EQ(p.powerMax, 3);
    EXPECT_EQ(p.powerLevel, 3);
    EXPECT_EQ(p.moveSpeed, 9 * 6 + 35);
    EXPECT_EQ(p.puniSpeed, -2);
    EXPECT_EQ(p.puniStage, 6);
    EXPECT_EQ(p.fireInterval, 9);
    EXPECT_EQ(p.items[0], 1);
    EXPECT_EQ(p.items[2], 3);
    // Copying stops at the marker, which is written too, so index 3 keeps its 0xAA.
    EXPECT_EQ(Bytes(replayInput[0], replayInput[0] + 4), Bytes({0x01, 0x02, 0xFF, 0xAA}));
    EXPECT_EQ(players[1].speedMax, 77);
    EXPECT_EQ(replayInput[1][0], 0x33);
}

TEST_F(ReplayFiles, VersusLoadFillsBothPlayersAndEndsBothBuffers) {
    players[0].speedMax = 55;  // worked out at match start, not loaded
    replayInput[0][3] = 0xAA;
    replayInput[1][3] = 0xAA;
    // The last pair's 1P byte is never applied: both buffers end there.
    tree.writeData("vs084_05.rpy", plus(versusHeaderBytes(), {0xFF, 0x01, 0x02, 0x03, 0x3C, 0xFF, 0x09, 0x09}));
    ASSERT_EQ(loadVersusReplay(5), 1);

    EXPECT_STREQ(players[0].name, "one");
    EXPECT_EQ(players[0].character, 6);
    EXPECT_EQ(players[0].puniKind, 1);
    EXPECT_EQ(players[0].items[0], 4);
    EXPECT_EQ(players[0].items[2], 2);
    EXPECT_EQ(players[0].fullPower, 1);
    EXPECT_EQ(players[0].speedMax, 55);
    EXPECT_STREQ(players[1].name, "two");
    EXPECT_EQ(players[1].character, 3);
    EXPECT_EQ(players[1].puniKind, 2);
    EXPECT_EQ(players[1].items[1], 1);
    EXPECT_EQ(players[1].fullPower, 0);
    // The pairs are (FF,01), where 1P's 0xFF is plain input, then (02,03), then (3C,FF), which
    // ends both buffers at index 2. The 0x3C and the trailing 09 09 are dropped.
    EXPECT_EQ(Bytes(replayInput[0], replayInput[0] + 4), Bytes({0xFF, 0x02, 0xFF, 0xAA}));
    EXPECT_EQ(Bytes(replayInput[1], replayInput[1] + 4), Bytes({0x01, 0x03, 0xFF, 0xAA}));
}

TEST_F(ReplayFiles, StreamsEndAtTheFileOrAtTheLastIndex) {
    // Each case gives the stream length in frames, whether a marker follows it, and the index
    // where the marker must land after loading.
    struct Case {
        const char* label;
        size_t pairs;       // frames in the file
        bool marker;        // whether the file ends them with the marker
        int expectedEnd;    // index of the marker after loading
    };
    const Case cases[] = {
        {"no marker", 5, false, 5},
        {"exactly the limit", 35999, true, 35999},
        {"over the limit", 40000, true, 35999},
        {"over the limit, no marker", 40000, false, 35999},
    };
    for (const Case& c : cases) {
        // Resets the globals between cases; the same slot files are overwritten each round.
        SetUp();
        Bytes practice = plus(practiceHeaderBytes(), Bytes(c.pairs, 0x01));
        Bytes versus = plus(versusHeaderBytes(), Bytes(2 * c.pairs, 0x02));
        // In versus the marker takes a whole pair: 0x00 for 1P and 0xFF for 2P.
        if (c.marker) practice.push_back(0xFF), versus.insert(versus.end(), {0x00, 0xFF});
        tree.writeData("plac084_20.rpy", practice);
        tree.writeData("vs084_20.rpy", versus);

        ASSERT_EQ(loadPracticeReplay(20), 1) << c.label;
        // The byte before the marker still holds stream data, so the cut keeps every frame that
        // fits before the last index.
        EXPECT_EQ(replayInput[0][c.expectedEnd - 1], 0x01) << c.label;
        EXPECT_EQ(replayInput[0][c.expectedEnd], ReplayEnd) << c.label;
        ASSERT_EQ(loadVersusReplay(20), 1) << c.label;
        for (int buffer = 0; buffer < 2; buffer++) {
            EXPECT_EQ(replayInput[buffer][c.expectedEnd - 1], 0x02) << c.label;
            EXPECT_EQ(replayInput[buffer][c.expectedEnd], ReplayEnd) << c.label;
        }
    }

    // A versus file ending after half a pair: the pair does not count.
    SetUp();
    // One whole pair (04,05) and a lone 0x06. The lone byte is dropped, and the marker goes at
    // index 1 of both buffers.
    tree.writeData("vs084_21.rpy", plus(versusHeaderBytes(), {0x04, 0x05, 0x06}));
    ASSERT_EQ(loadVersusReplay(21), 1);
    EXPECT_EQ(replayInput[0][0], 0x04);
    EXPECT_EQ(replayInput[0][1], ReplayEnd);
    EXPECT_EQ(replayInput[1][1], ReplayEnd);
}

// The end cuts the header: fields past it keep the player's values, the cut
// field takes the bytes that are there as its low-order bytes, the stream is
// empty, and the load still succeeds.
TEST_F(ReplayFiles, FileCutInsideItsHeader) {
    Player& p = players[0];
    // The old speedMax 2 has zero upper bytes, so putting the file's one byte 0x09 in its low byte
    // gives 9.
    p.speedMax = 2, p.countMax = 3, p.powerMax = 4, p.puniSpeed = 5, p.puniStage = 7, p.items[2] = 1;
    std::memcpy(p.name, "old", 4);
    replayInput[0][0] = 0x10;
    tree.writeData("plac084_30.rpy", slice(practiceHeaderBytes(), 0, 14));  // name and one byte of speed
    ASSERT_EQ(loadPracticeReplay(30), 1);
    EXPECT_EQ(Bytes(p.name, p.name + 13), ShortName);
    EXPECT_EQ(p.speedMax, 9);
    EXPECT_EQ(p.speedLevel, 9);
    EXPECT_EQ(p.moveSpeed, 89);
    // countLevel follows the kept countMax and powerLevel the kept powerMax, so the levels are set
    // even for fields the file did not reach.
    EXPECT_EQ(p.countMax, 3);
    EXPECT_EQ(p.countLevel, 3);
    EXPECT_EQ(p.powerLevel, 4);
    EXPECT_EQ(p.puniSpeed, 5);
    EXPECT_EQ(p.puniStage, 7);
    EXPECT_EQ(p.items[2], 1);
    EXPECT_EQ(replayInput[0][0], ReplayEnd);

    SetUp();
    players[1].character = 5, players[1].fullPower = 1;
    players[0].items[2] = 3, players[0].fullPower = 1;
    replayInput[1][0] = 0x10;
    Bytes cut = versusHeaderBytes();
    put32(cut, 29, 0x0102);  // 1P item 3; the file ends after its low byte
    // 30 bytes reach byte 29, the low byte 0x02 of 1P's third item. 1P's full-power byte at 33 and
    // all of 2P lie past the end.
    tree.writeData("vs084_30.rpy", slice(cut, 0, 30));
    ASSERT_EQ(loadVersusReplay(30), 1);
    EXPECT_STREQ(players[0].name, "one");
    EXPECT_EQ(players[0].character, 6);
    EXPECT_EQ(players[0].items[1], 0);
    // The old 3 has its low byte replaced by 0x02 and has no upper bytes, giving 2.
    EXPECT_EQ(players[0].items[2], 2);
    EXPECT_EQ(players[0].fullPower, 1);
    EXPECT_EQ(players[1].character, 5);
    EXPECT_EQ(players[1].fullPower, 1);
    EXPECT_EQ(replayInput[0][0], ReplayEnd);
    EXPECT_EQ(replayInput[1][0], ReplayEnd);

    // An empty practice file: a ぷに stage of 0 kept from the player is
    // brought up to its range too.
    SetUp();
    // The file has zero bytes, so nothing is read, yet the load still returns 1.
    tree.writeData("plac084_31.rpy", {});
    ASSERT_EQ(loadPracticeReplay(31), 1);
    EXPECT_EQ(players[0].puniStage, 4);
    // Move speed comes from the kept speed of 0: 0 * 6 + 35 = 35.
    EXPECT_EQ(players[0].moveSpeed, 35);
}

TEST_F(ReplayFiles, PracticeSavedBeforeAnyMatchLoadsAndPlaysNothing) {
    savePracticeReplay(0);
    // Seeded so the check on index 0 shows that the load wrote the marker there.
    replayInput[0][0] = 0x10;
    ASSERT_EQ(loadPracticeReplay(0), 1);
    EXPECT_EQ(players[0].name[0], 0);
    EXPECT_EQ(players[0].speedMax, 0);
    // The zero stage is raised to 4, while a fire interval of 0 is left as it is.
    EXPECT_EQ(players[0].puniStage, 4);
    EXPECT_EQ(players[0].fireInterval, 0);
    EXPECT_EQ(replayInput[0][0], ReplayEnd);
}

TEST_F(ReplayFiles, LoadedValuesAreBroughtInRange) {
    // stored is written at offset in an otherwise valid header; field is the Player member checked
    // after loading.
    struct Case {
        size_t offset;
        int stored;
        int Player::*field;
        int expected;
    };
    const Case practice[] = {
        {13, 99, &Player::speedLevel, 50},
        {13, -1, &Player::moveSpeed, 35},
        {17, -5, &Player::countMax, 0},
        {21, 21, &Player::powerLevel, 20},
        {25, -4, &Player::puniSpeed, -3},
        {29, 11, &Player::puniStage, 10},
        {33, 31, &Player::fireInterval, 30},
        {33, 13, &Player::fireInterval, 12},
    };
    // Speed 99 gives level 50, and speed -1 gives move speed 35 as 0 would. Power 21 gives 20,
    // puni speed -4 gives -3 and stage 11 gives 10. A fire interval of 31 gives 30 and 13 gives
    // 12, while the header's 9 loads as 9.
    for (const Case& c : practice) {
        SetUp();
        Bytes b = practiceHeaderBytes();
        put32(b, c.offset, c.stored);
        tree.writeData("plac084_40.rpy", plus(b, {0xFF}));
        ASSERT_EQ(loadPracticeReplay(40), 1);
        EXPECT_EQ(players[0].*c.field, c.expected) << "practice offset " << c.offset << " value " << c.stored;
    }
    const Case versus[] = {
        {13, 7, &Player::character, 6},
        {17, 3, &Player::puniKind, 2},
        {17, -1, &Player::puniKind, 0},
    };
    for (const Case& c : versus) {
        SetUp();
        Bytes b = versusHeaderBytes();
        put32(b, c.offset, c.stored);
        // The same value goes into 2P's field 34 bytes further on, so both sides are checked for
        // the same clamp.
        put32(b, 34 + c.offset, c.stored);
        tree.writeData("vs084_40.rpy", plus(b, {0, 0xFF}));
        ASSERT_EQ(loadVersusReplay(40), 1);
        EXPECT_EQ(players[0].*c.field, c.expected) << "versus offset " << c.offset << " value " << c.stored;
        EXPECT_EQ(players[1].*c.field, c.expected) << "versus 2P offset " << c.offset << " value " << c.stored;
    }

    // Items, full power and names without a NUL.
    SetUp();
    Bytes p = practiceHeaderBytes();
    // Practice item 2 stored as 5 loads as 4.
    put32(p, 41, 5);
    // Thirteen name bytes with no NUL load as twelve characters, because the last byte gives way
    // to a terminator.
    std::memset(&p[0], 'A', 13);
    tree.writeData("plac084_41.rpy", plus(p, {0xFF}));
    ASSERT_EQ(loadPracticeReplay(41), 1);
    EXPECT_EQ(players[0].items[1], 4);
    EXPECT_STREQ(players[0].name, "AAAAAAAAAAAA");

    Bytes v = versusHeaderBytes();
    // 2P's first item stored as -2 loads as 0, and the full-power bytes 2 and 0x80 both load as 1.
    put32(v, 55, -2);
    v[33] = 2;
    v[67] = 0x80;
    std::memset(&v[34], 'B', 13);
    tree.writeData("vs084_41.rpy", plus(v, {0, 0xFF}));
    ASSERT_EQ(loadVersusReplay(41), 1);
    EXPECT_EQ(players[1].items[0], 0);
    EXPECT_EQ(players[0].fullPower, 1);
    EXPECT_EQ(players[1].fullPower, 1);
    EXPECT_STREQ(players[0].name, "one");
    EXPECT_STREQ(players[1].name, "BBBBBBBBBBBB");
}

TEST_F(ReplayFiles, MissingFileChangesNothing) {
    players[0].speedMax = 8, players[1].character = 4;
    std::memset(replayInput, 0x21, sizeof replayInput);
    // Both loads return 0 without the data folder and again with an empty one, and neither touches
    // the players or any buffer byte.
    std::filesystem::remove(tree.root / "data");
    EXPECT_EQ(loadPracticeReplay(5), 0);
    EXPECT_EQ(loadVersusReplay(5), 0);
    std::filesystem::create_directory(tree.root / "data");
    EXPECT_EQ(loadPracticeReplay(5), 0);
    EXPECT_EQ(loadVersusReplay(5), 0);
    EXPECT_EQ(players[0].speedMax, 8);
    EXPECT_EQ(players[1].character, 4);
    for (int buffer = 0; buffer < 2; buffer++)
        for (int i = 0; i < ReplayBufferSize; i++) ASSERT_EQ(replayInput[buffer][i], 0x21) << buffer << "," << i;
}

TEST_F(ReplayFiles, LoadedReplaySavesBackUnderTheLastSnapshot) {
    std::memcpy(versusSettings.name[0], "one", 4), std::memcpy(versusSettings.name[1], "two", 4);
    versusSettings.character[1] = 3;
    versusSettings.fullPower[0] = 1;
    snapshotVersusSettings();
    const unsigned char p1[] = {0x11, 0x22, 0x33, ReplayEnd};
    const unsigned char p2[] = {0x44, 0x55, 0x66, ReplayEnd};
    std::memcpy(replayInput[0], p1, 4);
    std::memcpy(replayInput[1], p2, 4);
    // This first save gives the reference bytes for the second save below.
    saveVersusReplay(8);
    const Bytes saved = tree.readData("vs084_08.rpy");

    std::memset(replayInput, 0, sizeof replayInput);
    // Players and buffers are cleared so that only the file can restore them.
    players[0] = {}, players[1] = {};
    ASSERT_EQ(loadVersusReplay(8), 1);
    EXPECT_STREQ(players[1].name, "two");
    EXPECT_EQ(players[1].character, 3);
    EXPECT_EQ(players[0].fullPower, 1);
    EXPECT_EQ(Bytes(replayInput[0], replayInput[0] + 4), Bytes(p1, p1 + 4));
    EXPECT_EQ(Bytes(replayInput[1], replayInput[1] + 4), Bytes(p2, p2 + 4));

    // Loading left the header alone, so saving again gives the same file.
    std::filesystem::remove(tree.data("vs084_08.rpy"));
    saveVersusReplay(8);
    // Equal bytes show that the load changed neither the header snapshot nor the streams the save
    // reads.
    EXPECT_EQ(tree.readData("vs084_08.rpy"), saved);
}

// A slot that is not a plain file does not load, and its save writes only
// through links.
TEST_F(ReplayFiles, SlotPathsThatAreNotPlainFiles) {
    // One entry per replay kind: the slot file, its load and save functions, and the header and
    // stream bytes stored in it.
    struct Mode {
        const char* file;
        int (*load)(int);
        void (*save)(int);
        Bytes header;
        Bytes stream;       // stored after the header; saved back once loaded
        Bytes emptyStream;  // saved when nothing was loaded
    };
    // The versus stream is the pair (05,06) and a final pair (FF,FF) whose 1P byte is input, so
    // once loaded it saves back unchanged.
    const Mode modes[] = {
        {"plac084_07.rpy", loadPracticeReplay, savePracticeReplay, practiceHeaderBytes(), {0x05, 0xFF}, {0xFF}},
        {"vs084_07.rpy", loadVersusReplay, saveVersusReplay, versusHeaderBytes(), {0x05, 0x06, 0xFF, 0xFF}, {0xFF, 0xFF}},
    };
    for (const Mode& mode : modes) {
        // c.loads tells whether the case expects the stored file to load; savedAsLoaded checks the
        // bytes the save then writes.
        for (const DataPathCase& c : dataPathCases(true)) {
            SCOPED_TRACE(std::string(mode.file) + ", " + c.label);
            SetUp();  // header snapshots zero, streams empty
            auto loadAndSave = [&] {
                int loaded = mode.load(7);
                mode.save(7);
                return loaded;
            };
            // The snapshot is all zero; the stream is what was loaded, if anything.
            auto savedAsLoaded = [&](const Bytes& saved) {
                EXPECT_EQ(saved, plus(Bytes(mode.header.size(), 0), c.loads ? mode.stream : mode.emptyStream));
            };
            // The load's result must be 1 exactly when the case expects a load.
            EXPECT_EQ(runDataPathCase(c, mode.file, plus(mode.header, mode.stream), loadAndSave, savedAsLoaded),
                      c.loads ? 1 : 0);
        }
    }
}
