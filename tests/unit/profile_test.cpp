/*
 * Tests the 213-byte profile file, which loadProfile reads into the practice, versus and
 * key-binding records and saveProfile writes back. sampleProfile builds a file with a distinct
 * in-range value at every offset. Tests change one field of it, write it into a TempRunTree's data
 * folder, load it, and check the record field or the saved bytes. Loading clamps values into
 * range, keeps name bytes past a NUL and leaves zero whatever a short file lacks. A failed save
 * leaves the old file as it was and reports to stderr.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "data_path_cases.h"
#include "state/profile.h"
#include "temp_run_tree.h"

using Bytes = std::vector<unsigned char>;

static int le32At(const Bytes& b, size_t at) {
    // Reads four bytes, low byte first; the top byte is cast to unsigned so shifting it by 24
    // cannot overflow a signed int.
    return static_cast<int>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<unsigned>(b[at + 3]) << 24);
}

static void put32(Bytes& b, size_t at, int value) {
    // Writes the value low byte first; going through unsigned makes -3 come out as FD FF FF FF.
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<unsigned char>(static_cast<unsigned>(value) >> (8 * i));
}

static void putName(Bytes& b, size_t at, const char (&name)[NameSize + 1]) {
    // Copies NameSize bytes without the terminator; the parameter type makes each literal spell
    // out all NameSize bytes, NULs included.
    std::memcpy(&b[at], name, NameSize);
}

// A profile with a different in-range value in every field, so a swapped or
// shifted field shows.
static Bytes sampleProfile() {
    // Practice name at 0 to 12, then speed, count, power, puniSpeed, puniStage and fire interval
    // from 13 to 33, and items at 37 to 45. Side 0 has its name at 49, its character at 62, items
    // at 70 to 78 and full power at byte 82. Side 1 repeats this from 83, with full power at 116.
    // Three sets of eight 4-byte keys start at 117.
    Bytes b(213, 0);
    putName(b, 0, "abc\0xyz\0\0\0\0\0\0");
    put32(b, 13, 40);  // speed
    put32(b, 17, 30);  // count
    put32(b, 21, 20);  // power
    put32(b, 25, -3);
    put32(b, 29, 9);
    put32(b, 33, 27);
    put32(b, 37, 1), put32(b, 41, 2), put32(b, 45, 3);
    putName(b, 49, "left\0\0\0\0\0\0\0\0\0");
    put32(b, 62, 6), put32(b, 66, 2);
    put32(b, 70, 4), put32(b, 74, 3), put32(b, 78, 2);
    b[82] = 1;
    putName(b, 83, "right\0\0\0\0\0\0\0\0");
    put32(b, 96, 5), put32(b, 100, 1);
    put32(b, 104, 1), put32(b, 108, 0), put32(b, 112, 4);
    b[116] = 0;
    // Key values run 10 to 33, so key 7 of the last set, versus 2P, is 33.
    for (int a = 0; a < 24; a++) put32(b, 117 + 4 * a, 10 + a);
    return b;
}

class Profile : public ::testing::Test {
protected:
    void SetUp() override {
        // Records are cleared before each load, so a field the load does not set reads 0.
        practiceSettings = {};
        versusSettings = {};
        keyBindPractice = {};
        keyBindVersus1P = {};
        keyBindVersus2P = {};
    }
    TempRunTree tree;
};

TEST_F(Profile, FirstRunTakesTheDefaultsAndSavesTheirBytes) {
    loadProfile();
    EXPECT_STREQ(practiceSettings.name, "player");
    EXPECT_EQ(practiceSettings.speed, 6);
    EXPECT_EQ(practiceSettings.count, 5);
    EXPECT_EQ(practiceSettings.power, 5);
    EXPECT_EQ(practiceSettings.puniStage, 5);
    EXPECT_EQ(practiceSettings.fireInterval, 12);
    EXPECT_STREQ(versusSettings.name[1], "player");

    saveProfile();
    Bytes b = tree.readData("player.dat");
    ASSERT_EQ(b.size(), 213u);
    const Bytes lead = {'p', 'l', 'a', 'y', 'e', 'r', 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0};
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 17), lead);
    EXPECT_EQ(le32At(b, 17), 5);
    EXPECT_EQ(le32At(b, 21), 5);
    EXPECT_EQ(le32At(b, 25), 0);
    EXPECT_EQ(le32At(b, 29), 5);
    EXPECT_EQ(le32At(b, 33), 12);
    EXPECT_EQ(std::memcmp(&b[49], "player", 7), 0);
    EXPECT_EQ(std::memcmp(&b[83], "player", 7), 0);
    const int keys[3][8] = {
        {0xCD, 0xCB, 0xD0, 0xC8, 0x39, 0x1E, 0x1F, 0x20},
        {0x23, 0x21, 0x22, 0x14, 0x2E, 0x1E, 0x1F, 0x20},
        {0xCD, 0xCB, 0xD0, 0xC8, 0x2B, 0x26, 0x27, 0x92},
    };
    for (int set = 0; set < 3; set++)
        for (int a = 0; a < 8; a++) EXPECT_EQ(le32At(b, 117 + 32 * set + 4 * a), keys[set][a]) << set << "," << a;
}

TEST_F(Profile, SaveThenLoadGivesTheSameRecordsAndBytes) {
    const Bytes original = sampleProfile();
    tree.writeData("player.dat", original);
    loadProfile();
    EXPECT_EQ(std::memcmp(practiceSettings.name, "abc\0xyz", 8), 0);
    EXPECT_EQ(practiceSettings.speed, 40);
    EXPECT_EQ(practiceSettings.count, 30);
    EXPECT_EQ(practiceSettings.power, 20);
    EXPECT_EQ(practiceSettings.puniSpeed, -3);
    EXPECT_EQ(practiceSettings.items[2], 3);
    EXPECT_STREQ(versusSettings.name[0], "left");
    EXPECT_EQ(versusSettings.character[1], 5);
    EXPECT_EQ(versusSettings.items[0][0], 4);
    EXPECT_EQ(versusSettings.fullPower[0], 1);
    EXPECT_EQ(keyBindVersus2P.key[7], 33);

    // Removing the file first shows that saveProfile writes every byte from the records, NUL tails
    // included.
    std::filesystem::remove(tree.data("player.dat"));
    saveProfile();
    EXPECT_EQ(tree.readData("player.dat"), original);
}

TEST_F(Profile, ShortenedNameKeepsTheOldBytesAfterItsNul) {
    loadProfile();  // defaults: "player"
    std::memcpy(practiceSettings.name, "ab", 3);
    saveProfile();
    // The "yer" after the new NUL is what remains of "player".
    const Bytes name = {'a', 'b', 0, 'y', 'e', 'r', 0, 0, 0, 0, 0, 0, 0};
    Bytes b = tree.readData("player.dat");
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 13), name);

    practiceSettings = {};
    loadProfile();
    EXPECT_STREQ(practiceSettings.name, "ab");
    EXPECT_EQ(std::memcmp(practiceSettings.name, name.data(), 13), 0);
}

TEST_F(Profile, ShortFilesKeepZeroPastTheirEnd) {
    // Empty: nothing read, but the stage of 0 is brought up to its range.
    tree.writeData("player.dat", {});
    loadProfile();
    EXPECT_EQ(practiceSettings.name[0], 0);
    EXPECT_EQ(practiceSettings.speed, 0);
    EXPECT_EQ(practiceSettings.puniStage, 4);
    EXPECT_EQ(versusSettings.name[0][0], 0);
    EXPECT_EQ(keyBindPractice.key[0], 0);

    // 98 bytes: up to side 1's name, and the first two bytes of its character.
    SetUp();
    Bytes b = sampleProfile();
    b.resize(98);
    tree.writeData("player.dat", b);
    loadProfile();
    // A cut at 98 leaves side 1's character with two bytes, 05 00, read as 5, while puniKind at
    // 100 and everything after it stay 0.
    EXPECT_EQ(practiceSettings.speed, 40);
    EXPECT_EQ(versusSettings.fullPower[0], 1);
    EXPECT_STREQ(versusSettings.name[1], "right");
    EXPECT_EQ(versusSettings.character[1], 5);
    EXPECT_EQ(versusSettings.puniKind[1], 0);
    EXPECT_EQ(versusSettings.items[1][2], 0);
    for (int a = 0; a < 8; a++) EXPECT_EQ(keyBindPractice.key[a] | keyBindVersus1P.key[a] | keyBindVersus2P.key[a], 0);

    // Cut after three bytes of ぷに speed -3 (FD FF FF): the low-order bytes
    // land and the top byte stays 0, a large value brought down to 50.
    SetUp();
    b = sampleProfile();
    b.resize(28);
    tree.writeData("player.dat", b);
    loadProfile();
    EXPECT_EQ(practiceSettings.power, 20);
    EXPECT_EQ(practiceSettings.puniSpeed, 50);
    EXPECT_EQ(practiceSettings.puniStage, 4);
}

TEST_F(Profile, LongerFileIsReadForItsFirst213Bytes) {
    Bytes b = sampleProfile();
    // Bytes past 213 are ignored on load and are not kept on save.
    b.resize(300, 0x77);
    tree.writeData("player.dat", b);
    loadProfile();
    EXPECT_EQ(keyBindVersus2P.key[7], 33);
    saveProfile();
    EXPECT_EQ(tree.readData("player.dat"), sampleProfile());
}

TEST_F(Profile, ValuesOutOfRangeAreClamped) {
    struct Case {
        size_t offset;
        int stored;
        int* field;
        int expected;
    };
    // Ranges shown: speed and count 0 to 50, power 0 to 20, puniSpeed -3 to 50, puniStage 4 to 10,
    // fireInterval 0 to 30 and brought down to a multiple of 3, items 0 to 4, character up to 6,
    // puniKind 0 to 2, keys 0 to 255.
    const Case cases[] = {
        {13, 51, &practiceSettings.speed, 50},
        {13, -1, &practiceSettings.speed, 0},
        {17, 1000, &practiceSettings.count, 50},
        {21, 21, &practiceSettings.power, 20},
        {25, -4, &practiceSettings.puniSpeed, -3},
        {29, 3, &practiceSettings.puniStage, 4},
        {29, 11, &practiceSettings.puniStage, 10},
        {33, 31, &practiceSettings.fireInterval, 30},
        {33, 14, &practiceSettings.fireInterval, 12},
        {33, -3, &practiceSettings.fireInterval, 0},
        {41, 5, &practiceSettings.items[1], 4},
        {62, 7, &versusSettings.character[0], 6},
        {100, -1, &versusSettings.puniKind[1], 0},
        {100, 3, &versusSettings.puniKind[1], 2},
        {112, 9, &versusSettings.items[1][2], 4},
        {117, 256, &keyBindPractice.key[0], 255},
        {149 + 28, -1, &keyBindVersus1P.key[7], 0},
    };
    for (const Case& c : cases) {
        SetUp();
        Bytes b = sampleProfile();
        put32(b, c.offset, c.stored);
        tree.writeData("player.dat", b);
        loadProfile();
        EXPECT_EQ(*c.field, c.expected) << "offset " << c.offset << " value " << c.stored;
    }
}

TEST_F(Profile, FullPowerAndNamesWithoutNulAreBroughtInRange) {
    Bytes b = sampleProfile();
    // Full-power bytes of 2 and 255 both load as 1.
    b[82] = 2;
    b[116] = 255;
    std::memset(&b[0], 'A', 13);
    std::memset(&b[83], 'B', 13);
    tree.writeData("player.dat", b);
    loadProfile();
    EXPECT_EQ(versusSettings.fullPower[0], 1);
    EXPECT_EQ(versusSettings.fullPower[1], 1);
    // A 13-byte name with no NUL loads as its first 12 bytes, and side 1's run of B does not spill
    // into side 0's name.
    EXPECT_STREQ(practiceSettings.name, "AAAAAAAAAAAA");
    EXPECT_STREQ(versusSettings.name[1], "BBBBBBBBBBBB");
    EXPECT_STREQ(versusSettings.name[0], "left");
}

TEST_F(Profile, FailedSaveLeavesTheOldFileWholeAndSaysSo) {
    const Bytes old = sampleProfile();
    tree.writeData("player.dat", old);
    loadProfile();
    practiceSettings.speed = 1;
    const auto before = tree.listing();
    testing::internal::CaptureStderr();
    // A 100-byte file size limit is below the 213 bytes the save needs.
    withFileSizeLimit(100, saveProfile);
    std::string err = testing::internal::GetCapturedStderr();
    // An unchanged listing means no extra file was left behind and the old file is as it was.
    EXPECT_EQ(tree.listing(), before);
    EXPECT_NE(err.find("could not save ../data/player.dat: File too large"), std::string::npos) << err;
}

TEST_F(Profile, MissingDataFolderGivesDefaultsAndSavesNothing) {
    std::filesystem::remove(tree.root / "data");
    loadProfile();
    EXPECT_STREQ(practiceSettings.name, "player");
    EXPECT_EQ(keyBindVersus2P.key[7], 0x92);
    testing::internal::CaptureStderr();
    saveProfile();
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    // saveProfile does not create the missing folder; it only reports the error.
    EXPECT_FALSE(std::filesystem::exists(tree.root / "data"));
}

TEST_F(Profile, SavingOverAProfileKeepsItsPermissions) {
    namespace fs = std::filesystem;
    tree.writeData("player.dat", sampleProfile());
    fs::permissions(tree.data("player.dat"), fs::perms::owner_read | fs::perms::owner_write);
    loadProfile();
    practiceSettings.speed = 1;
    saveProfile();
    EXPECT_EQ(le32At(tree.readData("player.dat"), 13), 1);
    EXPECT_EQ(fs::status(tree.data("player.dat")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// A profile that is not a plain file loads the defaults; one that was there
// and could not be read is not saved over.
TEST_F(Profile, PathsThatAreNotPlainFiles) {
    // Loads and saves with one change, giving the speed that was loaded.
    auto loadAndSave = [] {
        loadProfile();
        int loaded = practiceSettings.speed;
        practiceSettings.speed = 1;
        saveProfile();
        // Returns the speed loaded before setting 1 and saving, so each case sees both what was
        // read and what was written.
        return loaded;
    };
    auto savedOnce = [](const Bytes& saved) {
        ASSERT_EQ(saved.size(), 213u);
        EXPECT_EQ(le32At(saved, 13), 1);
    };
    for (const DataPathCase& c : dataPathCases(false)) {
        SCOPED_TRACE(c.label);
        SetUp();
        // 40 is the sample's speed, read when the case loads the file; 6 is the default taken
        // otherwise.
        EXPECT_EQ(runDataPathCase(c, "player.dat", sampleProfile(), loadAndSave, savedOnce), c.loads ? 40 : 6);
    }
}
