/*
 * Tests that snapshotPracticeSettings and snapshotVersusSettings copy the menu settings into the
 * matching replay header. Each test starts from zeroed settings and headers, sets chosen fields,
 * runs a snapshot and reads the header back. One test snapshots twice in a row to pin down which
 * name bytes a later copy overwrites. Another checks that each snapshot writes only its own
 * header.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "replay/replays.h"

using Name = std::string;  // all 13 bytes of a name field

// Builds a string of exactly NameSize bytes with any embedded NULs kept, so a comparison covers
// the whole field instead of stopping at the first NUL.
static Name nameBytes(const char* field) { return Name(field, NameSize); }

class Snapshot : public ::testing::Test {
protected:
    // The snapshot functions and the tests share these four globals. Zeroing them gives every
    // test, and every case of the name test, the same start.
    void SetUp() override {
        practiceSettings = {};
        versusSettings = {};
        practiceReplayHeader = {};
        versusReplayHeader = {};
    }
};

// The cursor is set to a nonzero value, but no header field is read for it. The checks cover the
// name, the six numeric settings and items 0 and 2.
TEST_F(Snapshot, PracticeCopiesEveryFieldButTheCursor) {
    PracticeSettings& s = practiceSettings;
    std::memcpy(s.name, "player", 7);
    s.power = 3, s.count = 7, s.speed = 11, s.puniSpeed = -2, s.puniStage = 9, s.fireInterval = 27;
    s.items[0] = 1, s.items[1] = 0, s.items[2] = 4;
    s.cursor = 12;
    snapshotPracticeSettings();
    const PracticeReplayHeader& h = practiceReplayHeader;
    EXPECT_STREQ(h.name, "player");
    EXPECT_EQ(h.power, 3);
    EXPECT_EQ(h.count, 7);
    EXPECT_EQ(h.speed, 11);
    EXPECT_EQ(h.puniSpeed, -2);
    EXPECT_EQ(h.puniStage, 9);
    EXPECT_EQ(h.fireInterval, 27);
    EXPECT_EQ(h.items[0], 1);
    EXPECT_EQ(h.items[2], 4);
}

TEST_F(Snapshot, VersusCopiesBothSidesAsTheyStand) {
    VersusSettings& s = versusSettings;
    std::memcpy(s.name[0], "one", 4);
    std::memcpy(s.name[1], "two", 4);
    s.character[0] = 6, s.character[1] = 2;
    s.puniKind[0] = 1, s.puniKind[1] = 2;
    s.items[0][2] = 3, s.items[1][0] = 4;
    s.fullPower[0] = 0, s.fullPower[1] = 1;
    s.cursor = 16;
    snapshotVersusSettings();
    const VersusReplayHeader& h = versusReplayHeader;
    EXPECT_STREQ(h.name[0], "one");
    EXPECT_STREQ(h.name[1], "two");
    EXPECT_EQ(h.character[0], 6);
    EXPECT_EQ(h.character[1], 2);
    EXPECT_EQ(h.puniKind[0], 1);
    EXPECT_EQ(h.puniKind[1], 2);
    EXPECT_EQ(h.items[0][2], 3);
    EXPECT_EQ(h.items[1][0], 4);
    EXPECT_EQ(h.fullPower[0], 0);
    EXPECT_EQ(h.fullPower[1], 1);
}

// Names go up to and with their NUL; the header's bytes after it keep what
// the previous copy left there.
TEST_F(Snapshot, NameCopiesLeaveTheBytesAfterTheNul) {
    // Each case snapshots `before`, then `after`, and compares the header with `header`. For
    // "shortened", "ab" and its NUL overwrite the first three bytes of "player…", which leaves
    // "yer" behind: "ab\0yer\0…".
    struct Case {
        const char* label;
        Name before;  // the name the previous match started with
        Name after;   // the name now in the menu
        Name header;  // the header's 13 bytes after the second copy
    };
    const Name player("player\0\0\0\0\0\0\0", 13);
    const Case cases[] = {
        {"shortened", player, Name("ab\0\0\0\0\0\0\0\0\0\0\0", 13), Name("ab\0yer\0\0\0\0\0\0\0", 13)},
        {"emptied", player, Name(13, '\0'), Name("\0layer\0\0\0\0\0\0\0", 13)},
        {"twelve bytes", player, Name("abcdefghijkl\0", 13), Name("abcdefghijkl\0", 13)},
        // A menu name's own left-over bytes do not travel past its NUL.
        {"menu left-overs", Name(13, '\0'), Name("xy\0zzzzzzzzzz", 13), Name("xy\0\0\0\0\0\0\0\0\0\0\0", 13)},
    };
    // The practice name and the 2P versus name go through the same two copies, so one expected
    // value checks both snapshot functions.
    for (const Case& c : cases) {
        // Each case must start from zeroed headers, or the previous case's bytes would show
        // through after the NUL.
        SetUp();
        std::memcpy(practiceSettings.name, c.before.data(), NameSize);
        std::memcpy(versusSettings.name[1], c.before.data(), NameSize);
        snapshotPracticeSettings();
        snapshotVersusSettings();
        std::memcpy(practiceSettings.name, c.after.data(), NameSize);
        std::memcpy(versusSettings.name[1], c.after.data(), NameSize);
        snapshotPracticeSettings();
        snapshotVersusSettings();
        EXPECT_EQ(nameBytes(practiceReplayHeader.name), c.header) << c.label;
        EXPECT_EQ(nameBytes(versusReplayHeader.name[1]), c.header) << c.label;
    }
}

TEST_F(Snapshot, EachModeLeavesTheOtherHeaderAlone) {
    std::memcpy(practiceSettings.name, "prac", 5);
    practiceSettings.power = 9;
    std::memcpy(versusSettings.name[0], "vers", 5);
    versusSettings.character[0] = 4;

    // Only the practice snapshot has run so far, so the versus header must still be all zero.
    snapshotPracticeSettings();
    EXPECT_EQ(nameBytes(versusReplayHeader.name[0]), Name(13, '\0'));
    EXPECT_EQ(versusReplayHeader.character[0], 0);

    // Power changes after the practice snapshot. The versus snapshot that follows must leave the
    // practice header's 9 in place.
    practiceSettings.power = 1;
    snapshotVersusSettings();
    EXPECT_STREQ(versusReplayHeader.name[0], "vers");
    EXPECT_STREQ(practiceReplayHeader.name, "prac");
    EXPECT_EQ(practiceReplayHeader.power, 9);
}
