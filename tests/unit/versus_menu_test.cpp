/*
 * Tests the versus menu's update, draw and scene step against a recording kit that logs platform
 * calls. The fixture resets the kit and the match lists and gives both sides known settings. It
 * also fills the replay header with 0xAB bytes so that any write to it shows. frame() sets each
 * key's held-frame count and runs one updateVersusMenu. Rows 0–6 edit the 1P side, 7–13 the 2P
 * side, 14 and 15 lead to replay save and load, and 16 starts the match; the header may change
 * only when a match starts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/frame.h"
#include "app/menus.h"
#include "match/bombs.h"
#include "match/players.h"
#include "match/puni.h"
#include "platform/kit.h"
#include "recording_kit.h"
#include "replay/replays.h"
#include "state/assets.h"
#include "state/profile.h"

namespace {

constexpr int White = 0xFFFFFF;
constexpr int Cyan = 0x00FFFF;
// A recognisable handle stored in sounds[SoundBgm], so the StartSoundMem call can be matched to
// the music.
constexpr int Bgm = 99;

// The field a value row edits: rows 1-6 the 1P side, 8-13 the 2P side.
int fieldOf(const VersusSettings& s, int row) {
    // row / 7 picks the side and row % 7 the row within it. For example, row 11 gives side 1, r 4,
    // which is items[1][1]. It is only called for value rows, to print the field in a failure
    // message.
    int side = row / 7, r = row % 7;
    if (r == 1) return s.character[side];
    if (r == 2) return s.puniKind[side];
    if (r >= 3 && r <= 5) return s.items[side][r - 3];
    return s.fullPower[side];
}

void setField(VersusSettings& s, int row, int value) {
    int side = row / 7, r = row % 7;
    if (r == 1) s.character[side] = value;
    if (r == 2) s.puniKind[side] = value;
    if (r >= 3 && r <= 5) s.items[side][r - 3] = value;
    // Rows with r == 0 fall through every test, so the name rows leave the settings unchanged.
    if (r == 6) s.fullPower[side] = static_cast<unsigned char>(value);
}

// A byte comparison covers every field, the cursor included, so a stray change to any other row
// also fails.
bool sameSettings(const VersusSettings& a, const VersusSettings& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class VersusMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetKit();
        colorWhite = White;
        colorCyan = Cyan;
        sounds[SoundBgm] = Bgm;
        for (int& h : keyHold) h = 0;
        // Pointing each sentinel at itself makes both circular lists empty before any match start
        // runs.
        puniList.next = puniList.prev = &puniList;
        bombList.next = bombList.prev = &bombList;
        std::memset(&versusSettings, 0, sizeof versusSettings);
        std::memset(&versusReplayHeader, 0xAB, sizeof versusReplayHeader);
        std::memset(players, 0, sizeof players);
        VersusSettings& s = versusSettings;
        std::strcpy(s.name[0], "one");
        // A name of six letters lets the Enter tests show that clearing the name leaves "econd"
        // after the NUL.
        std::strcpy(s.name[1], "second");
        s.character[0] = 0;
        s.character[1] = 3;
        s.puniKind[0] = 0;
        s.puniKind[1] = 1;
        const int items[2][3] = {{1, 2, 3}, {4, 0, 1}};
        std::memcpy(s.items, items, sizeof items);
        s.fullPower[0] = 0;
        s.fullPower[1] = 1;
        // The settings are filled before resetVersusMenu runs, and the scene is set last, so every
        // test begins inside the menu.
        resetVersusMenu();
        scene = VersusMenu;
    }

    static void frame(std::initializer_list<std::pair<int, int>> holds) {
        // Every key is released first, so no key stays held from the previous frame. A count of 1
        // means pressed this frame; larger counts mean held that many frames.
        for (int& h : keyHold) h = 0;
        for (auto [key, count] : holds) keyHold[key] = count;
        updateVersusMenu();
    }

    // Any snapshot writes real values over the 0xAB fill, so a full byte match means nothing was
    // written.
    static bool headerUntouched() {
        unsigned char pattern[sizeof versusReplayHeader];
        std::memset(pattern, 0xAB, sizeof pattern);
        return std::memcmp(&versusReplayHeader, pattern, sizeof pattern) == 0;
    }

    // Compares field by field, with strcmp for the names, so the 0xAB bytes after each name's NUL
    // and in any padding don't count.
    static bool headerMatchesSettings() {
        const VersusReplayHeader& h = versusReplayHeader;
        const VersusSettings& s = versusSettings;
        for (int side = 0; side < 2; side++) {
            if (std::strcmp(h.name[side], s.name[side]) != 0 || h.character[side] != s.character[side] ||
                h.puniKind[side] != s.puniKind[side] || h.fullPower[side] != s.fullPower[side] ||
                std::memcmp(h.items[side], s.items[side], sizeof h.items[side]) != 0)
                return false;
        }
        return true;
    }
};

// Each case puts the cursor on a row, sets that field to `from`, presses one arrow for one frame
// and expects only that field to become `to`. The ranges wrap: character 0–6, puni kind 0–2, each
// item 0–4.
TEST_F(VersusMenuTest, ArrowsStepEachValueRowAndWrap) {
    const struct {
        int row, from, key, to;
    } cases[] = {
        {1, 6, KeyRight, 0},  {1, 0, KeyLeft, 6},  {8, 6, KeyRight, 0}, {8, 0, KeyLeft, 6},  {8, 3, KeyRight, 4},
        {2, 2, KeyRight, 0},  {2, 0, KeyLeft, 2},  {9, 2, KeyRight, 0}, {9, 1, KeyLeft, 0},
        {3, 4, KeyRight, 0},  {4, 0, KeyLeft, 4},  {5, 2, KeyRight, 3}, {10, 4, KeyRight, 0},
        {11, 0, KeyLeft, 4},  {12, 1, KeyLeft, 0},
        // Full power: either arrow switches; a stray value becomes 1.
        {6, 0, KeyRight, 1},  {6, 1, KeyRight, 0}, {6, 1, KeyLeft, 0},  {6, 0, KeyLeft, 1},
        {13, 1, KeyLeft, 0},  {13, 0, KeyRight, 1}, {6, 7, KeyRight, 1}, {13, 7, KeyLeft, 1},
    };
    for (const auto& c : cases) {
        SetUp();
        versusSettings.cursor = c.row;
        setField(versusSettings, c.row, c.from);
        VersusSettings expected = versusSettings;
        setField(expected, c.row, c.to);
        frame({{c.key, 1}});
        EXPECT_TRUE(sameSettings(versusSettings, expected))
            << "row " << c.row << " from " << c.from << " key " << c.key << " gave " << fieldOf(versusSettings, c.row);
        EXPECT_EQ(scene, VersusMenu);
    }
}

// Name rows 0 and 7 and the common rows 14–16 hold no value, so left and right must change
// nothing, not even the cursor.
TEST_F(VersusMenuTest, ArrowsChangeNothingOnNameAndCommonRows) {
    for (int row : {0, 7, 14, 15, 16}) {
        for (int key : {KeyRight, KeyLeft}) {
            SetUp();
            versusSettings.cursor = row;
            VersusSettings before = versusSettings;
            frame({{key, 1}});
            EXPECT_TRUE(sameSettings(versusSettings, before)) << "row " << row;
        }
    }
}

// There is no SetUp between cases, but each case sets the cursor itself. Down from 16 wraps to 0,
// and down from 6 crosses from the 1P column to the 2P name row 7.
TEST_F(VersusMenuTest, CursorRunsThroughBothSidesAndWraps) {
    const struct {
        int from, key, to;
    } cases[] = {{16, KeyDown, 0}, {0, KeyUp, 16}, {6, KeyDown, 7}, {7, KeyUp, 6}, {13, KeyDown, 14}};
    for (const auto& c : cases) {
        versusSettings.cursor = c.from;
        frame({{c.key, 1}});
        EXPECT_EQ(versusSettings.cursor, c.to) << "from " << c.from;
    }
}

// The character changes at hold counts 1, 20, 24 and 28. That is a first repeat after 19 more
// frames, then one every 4. Starting from 5 this gives 6, 0, 1, 2, and the 1P character is
// untouched.
TEST_F(VersusMenuTest, HeldRightArrowOnCharacterRepeats) {
    versusSettings.cursor = 8;
    versusSettings.character[1] = 5;
    std::vector<int> stepped;
    for (int h = 1; h <= 28; h++) {
        int before = versusSettings.character[1];
        frame({{KeyRight, h}});
        if (versusSettings.character[1] != before) stepped.push_back(h);
    }
    EXPECT_EQ(stepped, (std::vector<int>{1, 20, 24, 28}));
    EXPECT_EQ(versusSettings.character[1], 2);  // 6, 0, 1, 2
    EXPECT_EQ(versusSettings.character[0], 0);
}

// Opposite arrows in the same frame cancel, for the value as well as for the cursor.
TEST_F(VersusMenuTest, OppositeArrowsInOneFrameCancel) {
    versusSettings.cursor = 6;
    frame({{KeyRight, 1}, {KeyLeft, 1}});
    EXPECT_EQ(versusSettings.fullPower[0], 0);
    frame({{KeyDown, 1}, {KeyUp, 1}});
    EXPECT_EQ(versusSettings.cursor, 6);
}

// In one frame the arrow moves the cursor first, then Enter acts on the new row. The checks after
// the loop see the last case, where Enter on 2P name row 7 emptied only that name.
TEST_F(VersusMenuTest, EnterActsOnTheRowTheArrowsReached) {
    const struct {
        int from, arrow, scene, cursor;
    } cases[] = {
        {13, KeyDown, VersusReplaySave, 14},
        {16, KeyUp, VersusReplayLoad, 15},
        {15, KeyDown, VersusMatch, 16},
        {6, KeyDown, VersusMenu, 7},  // 2P name row: 2P name emptied
    };
    for (const auto& c : cases) {
        SetUp();
        versusSettings.cursor = c.from;
        frame({{c.arrow, 1}, {KeyEnter, 1}});
        EXPECT_EQ(scene, c.scene) << "from " << c.from;
        EXPECT_EQ(versusSettings.cursor, c.cursor);
    }
    EXPECT_EQ(versusSettings.name[1][0], '\0');
    EXPECT_STREQ(versusSettings.name[0], "one");
}

// The value step comes before Enter in the same frame, so puni kind 1 becomes 2 before both the
// header and players[1] are filled.
TEST_F(VersusMenuTest, ValueChangeAndEnterInOneFrameStartWithTheNewValue) {
    versusSettings.cursor = 9;
    frame({{KeyRight, 1}, {KeyEnter, 1}});
    EXPECT_EQ(scene, VersusMatch);
    EXPECT_EQ(versusReplayHeader.puniKind[1], 2);
    EXPECT_EQ(players[1].puniKind, 2);
}

// A fresh Enter on each row in turn. Name rows clear the first byte and stay, rows 14 and 15
// change scene without a snapshot, and every other row starts the match: it copies the settings
// into players, starts the music once and writes the header.
TEST_F(VersusMenuTest, EnterByRow) {
    for (int row = 0; row <= 16; row++) {
        SetUp();
        versusSettings.cursor = row;
        frame({{KeyEnter, 1}});
        EXPECT_EQ(versusSettings.cursor, row) << "the cursor stays where the menu was left";
        EXPECT_EQ(countCalls("InputStringModal"), 0);
        if (row == 0 || row == 7) {
            EXPECT_EQ(scene, VersusMenu);
            int side = row / 7;
            EXPECT_EQ(versusSettings.name[side][0], '\0');
            EXPECT_STREQ(versusSettings.name[side] + 1, side == 0 ? "ne" : "econd") << "only the first byte cleared";
            EXPECT_STREQ(versusSettings.name[1 - side], side == 0 ? "second" : "one");
        } else if (row == 14 || row == 15) {
            EXPECT_EQ(scene, row == 14 ? VersusReplaySave : VersusReplayLoad);
        } else {
            EXPECT_EQ(scene, VersusMatch) << "row " << row;
            EXPECT_STREQ(players[0].name, "one");
            EXPECT_STREQ(players[1].name, "second");
            EXPECT_EQ(players[1].character, 3);
            EXPECT_EQ(players[1].puniKind, 1);
            EXPECT_EQ(players[1].items[0], 4);
            EXPECT_EQ(players[1].fullPower, 1);
            EXPECT_EQ(countCalls("StartSoundMem"), 1);
        }
        if (row == 0 || row == 7 || row == 14 || row == 15) {
            EXPECT_TRUE(headerUntouched()) << "row " << row;
        } else {
            EXPECT_TRUE(headerMatchesSettings()) << "row " << row;
        }
    }
}

// Forty frames of held arrows, then Enter at hold counts 2 and 3, never give a fresh Enter press,
// so no match starts and no music plays.
TEST_F(VersusMenuTest, NoSnapshotWithoutAMatchStart) {
    versusSettings.cursor = 2;
    for (int h = 1; h <= 40; h++) frame({{KeyRight, h}, {KeyDown, h}});
    frame({{KeyEnter, 2}});
    frame({{KeyEnter, 3}});
    EXPECT_EQ(scene, VersusMenu);
    EXPECT_TRUE(headerUntouched());
    EXPECT_EQ(countCalls("StartSoundMem"), 0);
}

// On a name row, Enter at hold count 1 only clears the name. At count 2 InputStringModal opens
// once, at x 100 for 1P or 440 for 2P, y 35, limit 12. Count 3 opens nothing more.
TEST_F(VersusMenuTest, NameEntryOpensForThatSideOnTheSecondFrameOfEnter) {
    const struct {
        int row, x;
    } cases[] = {{0, 100}, {7, 440}};
    for (const auto& c : cases) {
        SetUp();
        int side = c.row / 7;
        versusSettings.cursor = c.row;
        // The callback stands in for typing. It fills all 12 allowed characters and checks that
        // the limit is passed as 12.
        kit.onNameEntry = [](char* buffer, int limit) {
            EXPECT_EQ(limit, 12);
            std::strcpy(buffer, "twelve bytes");
        };
        frame({{KeyEnter, 1}});
        EXPECT_EQ(countCalls("InputStringModal"), 0);

        frame({{KeyEnter, 2}});
        auto entries = callsTo("InputStringModal");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].args, (std::vector<int>{c.x, 35, 12, 0}));
        EXPECT_STREQ(versusSettings.name[side], "twelve bytes");
        EXPECT_STREQ(versusSettings.name[1 - side], side == 0 ? "second" : "one");

        frame({{KeyEnter, 3}});
        EXPECT_EQ(countCalls("InputStringModal"), 1);
        EXPECT_EQ(scene, VersusMenu);
    }
}

// With Enter already at hold count 2, the count-1 clearing never runs, so the entry opens with
// "second" intact.
TEST_F(VersusMenuTest, EnterHeldInFromTheMainMenuOpensTheEntryWithoutEmptying) {
    versusSettings.cursor = 7;
    std::string seenByEntry;
    kit.onNameEntry = [&](char* buffer, int) { seenByEntry = buffer; };
    frame({{KeyEnter, 2}});
    EXPECT_EQ(seenByEntry, "second");
}

// Count 2 opens the entry only on name rows, so these rows open nothing and stay in the menu.
TEST_F(VersusMenuTest, EnterHeldTwoFramesElsewhereOpensNothing) {
    for (int row : {1, 8, 14, 16}) {
        versusSettings.cursor = row;
        frame({{KeyEnter, 2}});
    }
    EXPECT_EQ(countCalls("InputStringModal"), 0);
    EXPECT_EQ(scene, VersusMenu);
}

// Fourteen formatted rows are drawn, the 1P column at x 22 and then the 2P column at x 362, at y
// 35 to 205. The plain strings follow: the title, the common rows at x 200, and the arrow, which
// the fixture leaves on the START row.
TEST_F(VersusMenuTest, DrawsBothColumnsCommonRowsAndCursor) {
    VersusSettings& s = versusSettings;
    s.character[0] = 6;
    s.puniKind[1] = 2;
    drawVersusMenu();

    std::vector<std::string> rows;
    for (const KitCall& c : callsTo("DrawFormattedStringAt")) {
        EXPECT_EQ(c.args[2], White);
        rows.push_back(std::to_string(c.args[0]) + "," + std::to_string(c.args[1]) + " " + c.text);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "22,35 名前   ：one",
                        "22,65 キャラ ：ゼルノ",
                        "22,95 ぷに   ：基本ぷに",
                        "22,130 アイテム1：ぷにロケット",
                        "22,150 アイテム2：透明マント",
                        "22,170 アイテム3：スピード靴",
                        "22,205 フルパワー：off",
                        "362,35 名前   ：second",
                        "362,65 キャラ ：ドレッパ",
                        "362,95 ぷに   ：チートぷに",
                        "362,130 アイテム1：ぷに兄弟",
                        "362,150 アイテム2：無し",
                        "362,170 アイテム3：ぷにロケット",
                        "362,205 フルパワー：on",
                    }));

    std::vector<std::string> plain;
    for (const KitCall& c : callsTo("DrawStringAt")) {
        EXPECT_EQ(c.args[3], 0);
        plain.push_back(std::to_string(c.args[0]) + "," + std::to_string(c.args[1]) + " " +
                        (c.args[2] == Cyan ? "cyan " : c.args[2] == White ? "white " : "? ") + c.text);
    }
    EXPECT_EQ(plain, (std::vector<std::string>{
                         "22,5 cyan ＶＳ ＭＯＤＥ",
                         "200,270 white リプレイ保存",
                         "200,290 white リプレイ再生",
                         "200,325 white    START!",
                         "183,325 cyan →",
                     }));
    // The title is the very first recorded call, so it is drawn before either column.
    EXPECT_EQ(kit.calls.front().text, "ＶＳ ＭＯＤＥ");
}

// The arrow goes last, at the selected row's y. Its x is 5 for 1P rows, 345 for 2P rows and 183
// for the common rows.
TEST_F(VersusMenuTest, CursorArrowStandsLeftOfTheSelectedColumn) {
    const struct {
        int row, x, y;
    } cases[] = {{0, 5, 35}, {6, 5, 205}, {7, 345, 35}, {11, 345, 150}, {14, 183, 270}, {15, 183, 290}};
    for (const auto& c : cases) {
        clearCalls();
        versusSettings.cursor = c.row;
        drawVersusMenu();
        auto strings = callsTo("DrawStringAt");
        ASSERT_FALSE(strings.empty());
        EXPECT_EQ(strings.back().text, "→");
        EXPECT_EQ(strings.back().args[0], c.x) << "row " << c.row;
        EXPECT_EQ(strings.back().args[1], c.y) << "row " << c.row;
    }
}

TEST_F(VersusMenuTest, EmptyNameShowsTheLabelAlone) {
    versusSettings.name[1][0] = '\0';
    drawVersusMenu();
    // Index 7 is the first 2P row, its name. An empty name leaves only the label.
    EXPECT_EQ(callsTo("DrawFormattedStringAt")[7].text, "名前   ：");
}

// One scene step with Enter and Escape both pressed. The match start runs first, writing the
// header and players and starting the music, and then Escape returns to MainMenu. The step returns
// 0 and the music is not halted.
TEST_F(VersusMenuTest, EnterAndEscInOneFrameStartTheMatchThenLeaveForTheMainMenu) {
    versusSettings.cursor = 3;
    keyHold[KeyEnter] = 1;
    keyHold[KeyEscape] = 1;
    EXPECT_EQ(runSceneStep(), 0);
    EXPECT_EQ(scene, MainMenu);
    EXPECT_TRUE(headerMatchesSettings());
    EXPECT_STREQ(players[1].name, "second");
    auto starts = callsTo("StartSoundMem");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, (std::vector<int>{Bgm, PlayLoop, 1}));
    EXPECT_EQ(countCalls("HaltSoundMem"), 0) << "the music keeps playing";
}

}  // namespace
