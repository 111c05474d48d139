/*
 * Drives the practice settings menu one frame at a time through updatePracticeMenu and
 * drawPracticeMenu, and checks the recorded platform calls for what was drawn, started or asked
 * for. Each frame sets keyHold to how many frames each key has been held, so 1 is a fresh press.
 * Arrows move the cursor over rows 0 to 12 or step the value on the cursor's row, and Enter acts
 * on the row the arrows reached. Starting a match copies practiceSettings into
 * practiceReplayHeader and into the players.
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

// Distinct values for the two text colours and the music handle, so the recorded arguments show
// which one was passed.
constexpr int White = 0xFFFFFF;
constexpr int Cyan = 0x00FFFF;
constexpr int Bgm = 99;

class PracticeMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetKit();
        colorWhite = White;
        colorCyan = Cyan;
        sounds[SoundBgm] = Bgm;
        for (int& h : keyHold) h = 0;
        // A sentinel linked to itself is an empty list, so a match started from the menu begins
        // with no puni or bombs.
        puniList.next = puniList.prev = &puniList;
        bombList.next = bombList.prev = &bombList;
        std::memset(&practiceSettings, 0, sizeof practiceSettings);
        // Filled with 0xAB rather than zero, so headerUntouched can spot any write, even a write
        // of zeros.
        std::memset(&practiceReplayHeader, 0xAB, sizeof practiceReplayHeader);
        std::memset(players, 0, sizeof players);
        PracticeSettings& s = practiceSettings;
        std::strcpy(s.name, "abc");
        s.power = 6;
        s.count = 7;
        s.speed = 5;
        s.puniSpeed = 2;
        s.puniStage = 6;
        s.fireInterval = 12;
        s.items[0] = 1;
        s.items[1] = 2;
        s.items[2] = 3;
        resetPracticeMenu();
        scene = PracticeMenu;
    }

    // One menu frame with exactly these keys held for these counts.
    static void frame(std::initializer_list<std::pair<int, int>> holds) {
        // Every key is zeroed first, so a key left out reads as released in this frame.
        for (int& h : keyHold) h = 0;
        for (auto [key, count] : holds) keyHold[key] = count;
        updatePracticeMenu();
    }

    static bool headerUntouched() {
        unsigned char pattern[sizeof practiceReplayHeader];
        std::memset(pattern, 0xAB, sizeof pattern);
        return std::memcmp(&practiceReplayHeader, pattern, sizeof pattern) == 0;
    }

    static bool headerMatchesSettings() {
        const PracticeReplayHeader& h = practiceReplayHeader;
        const PracticeSettings& s = practiceSettings;
        // The name is compared with strcmp, so bytes after its NUL may differ; every other field
        // and all three item slots must match exactly.
        return std::strcmp(h.name, s.name) == 0 && h.power == s.power && h.count == s.count && h.speed == s.speed &&
               h.puniSpeed == s.puniSpeed && h.puniStage == s.puniStage && h.fireInterval == s.fireInterval &&
               std::memcmp(h.items, s.items, sizeof h.items) == 0;
    }
};

TEST_F(PracticeMenuTest, ArrowsStepEachRowAndWrapAtItsEnds) {
    using F = int PracticeSettings::*;
    // Each row wraps at its ends: speed and count run 0 to 50, power 0 to 20, puniSpeed -3 to 50,
    // puniStage 4 to 10, fireInterval 0 to 30 in steps of 3, and each item slot 0 to 4.
    const struct {
        int row;
        F field;  // nullptr: item slot row - 7
        int from, key, to;
    } cases[] = {
        {1, &PracticeSettings::speed, 50, KeyRight, 0},
        {1, &PracticeSettings::speed, 0, KeyLeft, 50},
        {1, &PracticeSettings::speed, 7, KeyRight, 8},
        {2, &PracticeSettings::power, 20, KeyRight, 0},
        {2, &PracticeSettings::power, 0, KeyLeft, 20},
        {3, &PracticeSettings::count, 50, KeyRight, 0},
        {3, &PracticeSettings::count, 0, KeyLeft, 50},
        {4, &PracticeSettings::puniSpeed, 50, KeyRight, -3},
        {4, &PracticeSettings::puniSpeed, -3, KeyLeft, 50},
        {4, &PracticeSettings::puniSpeed, -3, KeyRight, -2},
        {5, &PracticeSettings::puniStage, 10, KeyRight, 4},
        {5, &PracticeSettings::puniStage, 4, KeyLeft, 10},
        {6, &PracticeSettings::fireInterval, 30, KeyRight, 0},
        {6, &PracticeSettings::fireInterval, 0, KeyLeft, 30},
        {6, &PracticeSettings::fireInterval, 27, KeyRight, 30},
        {6, &PracticeSettings::fireInterval, 3, KeyLeft, 0},
        {7, nullptr, 4, KeyRight, 0},
        {7, nullptr, 0, KeyLeft, 4},
        {8, nullptr, 4, KeyRight, 0},
        {9, nullptr, 0, KeyLeft, 4},
        {9, nullptr, 2, KeyRight, 3},
    };
    for (const auto& c : cases) {
        SetUp();
        practiceSettings.cursor = c.row;
        // field refers to the row's value inside practiceSettings, so after the frame it holds the
        // result printed on failure.
        int& field = c.field ? practiceSettings.*c.field : practiceSettings.items[c.row - 7];
        field = c.from;
        PracticeSettings expected = practiceSettings;
        int& expectedField = c.field ? expected.*c.field : expected.items[c.row - 7];
        expectedField = c.to;
        frame({{c.key, 1}});
        // Comparing the whole struct also fails if the arrow changed another field or the cursor.
        EXPECT_EQ(std::memcmp(&practiceSettings, &expected, sizeof expected), 0)
            << "row " << c.row << " from " << c.from << " key " << c.key << " gave " << field;
        EXPECT_EQ(scene, PracticeMenu);
    }
}

TEST_F(PracticeMenuTest, ArrowsChangeNothingOnRowsWithoutAField) {
    // Row 0 is the name and rows 10 to 12 are replay save, replay load and start, as the Enter
    // tests show; none of them has a value to step.
    for (int row : {0, 10, 11, 12}) {
        for (int key : {KeyRight, KeyLeft}) {
            SetUp();
            practiceSettings.cursor = row;
            PracticeSettings before = practiceSettings;
            frame({{key, 1}});
            EXPECT_EQ(std::memcmp(&practiceSettings, &before, sizeof before), 0) << "row " << row;
        }
    }
}

TEST_F(PracticeMenuTest, CursorWrapsBothWays) {
    const struct {
        int from, key, to;
    } cases[] = {{12, KeyDown, 0}, {0, KeyUp, 12}, {5, KeyDown, 6}, {5, KeyUp, 4}};
    for (const auto& c : cases) {
        practiceSettings.cursor = c.from;
        frame({{c.key, 1}});
        EXPECT_EQ(practiceSettings.cursor, c.to) << "from " << c.from;
    }
}

TEST_F(PracticeMenuTest, HeldRightArrowRepeatsFromTheTwentiethFrame) {
    practiceSettings.cursor = 1;
    practiceSettings.speed = 48;
    std::vector<int> stepped;
    for (int h = 1; h <= 32; h++) {
        int before = practiceSettings.speed;
        frame({{KeyRight, h}});
        if (practiceSettings.speed != before) stepped.push_back(h);
    }
    // A held arrow steps on its first frame, then not again until a hold of 20, and then every
    // fourth frame after that.
    EXPECT_EQ(stepped, (std::vector<int>{1, 20, 24, 28, 32}));
    EXPECT_EQ(practiceSettings.speed, 2);  // 49, 50, 0, 1, 2
}

TEST_F(PracticeMenuTest, OppositeArrowsInOneFrameCancel) {
    practiceSettings.cursor = 4;
    practiceSettings.puniSpeed = 50;
    // Right alone from 50 would wrap to -3, so a value of 50 here shows the pair has no net
    // effect; the same holds for the cursor with Down and Up.
    frame({{KeyRight, 1}, {KeyLeft, 1}});
    EXPECT_EQ(practiceSettings.puniSpeed, 50);
    frame({{KeyDown, 1}, {KeyUp, 1}});
    EXPECT_EQ(practiceSettings.cursor, 4);
}

TEST_F(PracticeMenuTest, EnterActsOnTheRowTheArrowsReached) {
    // The arrow and Enter share one frame, so Enter acts on the row after the move: 9 down to 10
    // saves, 12 up to 11 loads, 11 down to 12 starts, and 12 down wraps to the name row.
    const struct {
        int from;
        std::vector<std::pair<int, int>> arrows;
        int scene;
        int cursor;
    } cases[] = {
        {9, {{KeyDown, 1}}, PracticeReplaySave, 10},
        {12, {{KeyUp, 1}}, PracticeReplayLoad, 11},
        {11, {{KeyDown, 1}}, PracticeMatch, 12},
        {12, {{KeyDown, 1}}, PracticeMenu, 0},  // name row: emptied, no match
    };
    for (const auto& c : cases) {
        SetUp();
        practiceSettings.cursor = c.from;
        for (int& h : keyHold) h = 0;
        for (auto [key, count] : c.arrows) keyHold[key] = count;
        keyHold[KeyEnter] = 1;
        updatePracticeMenu();
        EXPECT_EQ(scene, c.scene) << "from " << c.from;
        EXPECT_EQ(practiceSettings.cursor, c.cursor);
    }
    // SetUp gave "abc", so the empty name after the last case, the name row, shows that Enter
    // there clears it.
    EXPECT_EQ(practiceSettings.name[0], '\0');
}

TEST_F(PracticeMenuTest, ValueChangeAndEnterInOneFrameStartWithTheNewValue) {
    practiceSettings.cursor = 5;
    practiceSettings.puniStage = 10;
    frame({{KeyRight, 1}, {KeyEnter, 1}});
    EXPECT_EQ(scene, PracticeMatch);
    // puniStage 10 steps right and wraps to 4 before Enter starts the match, so both the header
    // and player 0 get 4.
    EXPECT_EQ(practiceReplayHeader.puniStage, 4);
    EXPECT_EQ(players[0].puniStage, 4);
}

TEST_F(PracticeMenuTest, EnterByRow) {
    for (int row = 0; row <= 12; row++) {
        SetUp();
        std::strcpy(practiceSettings.name, "longername");
        practiceSettings.cursor = row;
        frame({{KeyEnter, 1}});
        EXPECT_EQ(practiceSettings.cursor, row) << "the cursor stays where the menu was left";
        // A first Enter frame never opens name entry, on any row.
        EXPECT_EQ(countCalls("InputStringModal"), 0);
        if (row == 0) {
            EXPECT_EQ(scene, PracticeMenu);
            EXPECT_EQ(std::memcmp(practiceSettings.name, "\0ongername", 11), 0) << "only the first byte cleared";
        } else if (row == 10 || row == 11) {
            EXPECT_EQ(scene, row == 10 ? PracticeReplaySave : PracticeReplayLoad);
        } else {
            EXPECT_EQ(scene, PracticeMatch) << "row " << row;
            // The match was set up from the settings as shown.
            EXPECT_STREQ(players[0].name, "longername");
            EXPECT_EQ(players[0].speedLevel, 5);
            EXPECT_EQ(players[0].fireInterval, 12);
            EXPECT_EQ(callsTo("StartSoundMem").size(), 1u);
        }
        // Rows 0, 10 and 11 leave the header alone; every row that starts a match, 1 to 9 and 12,
        // copies the settings into it.
        if (row == 0 || row == 10 || row == 11) {
            EXPECT_TRUE(headerUntouched()) << "row " << row;
        } else {
            EXPECT_TRUE(headerMatchesSettings()) << "row " << row;
        }
    }
}

TEST_F(PracticeMenuTest, NoSnapshotWithoutAMatchStart) {
    practiceSettings.cursor = 3;
    // The held arrows move the cursor and change values for 40 frames, but no Enter is a fresh
    // press, so the scene stays and nothing is copied.
    for (int h = 1; h <= 40; h++) frame({{KeyRight, h}, {KeyDown, h}});
    frame({{KeyEnter, 2}});  // a held Enter acts only in its first frame
    frame({{KeyEnter, 3}});
    EXPECT_EQ(scene, PracticeMenu);
    EXPECT_TRUE(headerUntouched());
    EXPECT_EQ(countCalls("StartSoundMem"), 0);
}

TEST_F(PracticeMenuTest, NameEntryOpensOnTheSecondFrameOfEnter) {
    practiceSettings.cursor = 0;
    std::string seenByEntry = "-";
    // Runs when InputStringModal is called: it records what the buffer held, checks the limit of
    // 12 and writes a multi-byte name into the buffer.
    kit.onNameEntry = [&](char* buffer, int limit) {
        seenByEntry = buffer;
        EXPECT_EQ(limit, 12);
        std::strcpy(buffer, "ぷに太郎");
    };

    frame({{KeyEnter, 1}});
    EXPECT_EQ(countCalls("InputStringModal"), 0);
    EXPECT_EQ(practiceSettings.name[0], '\0');

    frame({{KeyEnter, 2}});
    auto entries = callsTo("InputStringModal");
    ASSERT_EQ(entries.size(), 1u);
    // Entry opens at hold 2; the 35 matches the name row's y in the drawing test, and 12 is the
    // name limit.
    EXPECT_EQ(entries[0].args, (std::vector<int>{100, 35, 12, 0}));
    EXPECT_EQ(seenByEntry, "") << "the entry writes into the name buffer";
    EXPECT_STREQ(practiceSettings.name, "ぷに太郎");

    frame({{KeyEnter, 3}});  // the Enter that ended the entry does nothing
    EXPECT_EQ(countCalls("InputStringModal"), 1);
    EXPECT_STREQ(practiceSettings.name, "ぷに太郎");
    EXPECT_EQ(scene, PracticeMenu);
}

TEST_F(PracticeMenuTest, EnterHeldInFromTheMainMenuOpensTheEntryWithoutEmptying) {
    practiceSettings.cursor = 0;
    std::string seenByEntry;
    kit.onNameEntry = [&](char* buffer, int) {
        seenByEntry = buffer;
        std::strcpy(buffer, "new");
    };
    frame({{KeyEnter, 2}});
    // With no frame at hold 1 to clear it, the entry opens on the existing "abc".
    EXPECT_EQ(seenByEntry, "abc");
    EXPECT_STREQ(practiceSettings.name, "new");
}

TEST_F(PracticeMenuTest, EnterHeldTwoFramesElsewhereOpensNothing) {
    // SetUp runs only once here, so the three rows share one state; a two-frame Enter on rows
    // other than 0 opens nothing.
    for (int row : {1, 10, 12}) {
        practiceSettings.cursor = row;
        frame({{KeyEnter, 2}});
    }
    EXPECT_EQ(countCalls("InputStringModal"), 0);
    EXPECT_EQ(scene, PracticeMenu);
}

TEST_F(PracticeMenuTest, DrawsTitleRowsAndCursor) {
    PracticeSettings& s = practiceSettings;
    s.puniSpeed = -3;
    s.fireInterval = 3;
    s.items[0] = 0;
    s.items[2] = 4;
    s.cursor = 6;
    drawPracticeMenu();

    std::vector<std::string> texts;
    for (const KitCall& c : callsTo("DrawFormattedStringAt")) {
        // Each value row is one DrawFormattedStringAt call at x 22 in white, in row order; y
        // climbs by 20 within a group and by 30 between groups.
        EXPECT_EQ(c.args[0], 22);
        EXPECT_EQ(c.args[2], White);
        texts.push_back(std::to_string(c.args[1]) + " " + c.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "35 名前   ：abc",
                         "65 速度    ：5",
                         "85 パワー  ：6",
                         "105 ぷに数  ：7",
                         "135 ぷに速度：-3",
                         "155 ぷに段階：6",
                         "175 発射間隔：0.05",
                         "205 アイテム1：無し",
                         "225 アイテム2：透明マント",
                         "245 アイテム3：ぷに兄弟",
                     }));

    std::vector<std::string> plain;
    for (const KitCall& c : callsTo("DrawStringAt")) {
        EXPECT_EQ(c.args[3], 0);
        plain.push_back(std::to_string(c.args[0]) + "," + std::to_string(c.args[1]) + " " +
                        (c.args[2] == Cyan ? "cyan " : c.args[2] == White ? "white " : "? ") + c.text);
    }
    // The title is cyan, and the save, load and start rows are white; the cursor mark sits at x 5
    // on the cursor row's y, 175 for row 6.
    EXPECT_EQ(plain, (std::vector<std::string>{
                         "22,5 cyan ＰＲＡＣＴＩＣＥ",
                         "22,275 white リプレイ保存",
                         "22,295 white リプレイ再生",
                         "22,325 white START!",
                         "5,175 cyan →",
                     }));
    // The title is the first platform call of the whole draw, ahead of every row.
    EXPECT_EQ(kit.calls.front().text, "ＰＲＡＣＴＩＣＥ");
}

TEST_F(PracticeMenuTest, FireIntervalShownInSeconds) {
    const char* shown[] = {"0.00", "0.05", "0.10", "0.15", "0.20", "0.25",
                           "0.30", "0.35", "0.40", "0.45", "0.50"};
    for (int i = 0; i <= 10; i++) {
        clearCalls();
        // The shown seconds are the value divided by 60 with two decimals, so 3 gives 0.05 and 30
        // gives 0.50.
        practiceSettings.fireInterval = 3 * i;
        drawPracticeMenu();
        EXPECT_EQ(callsTo("DrawFormattedStringAt")[6].text, std::string("発射間隔：") + shown[i]);
    }
}

TEST_F(PracticeMenuTest, EmptyNameShowsTheLabelAlone) {
    practiceSettings.name[0] = '\0';
    drawPracticeMenu();
    EXPECT_EQ(callsTo("DrawFormattedStringAt")[0].text, "名前   ：");
}

TEST_F(PracticeMenuTest, EnterAndEscInOneFrameStartTheMatchThenLeaveForTheMainMenu) {
    practiceSettings.cursor = 12;
    keyHold[KeyEnter] = 1;
    keyHold[KeyEscape] = 1;
    // With Enter on START and Escape in one scene step, the match is still set up, with its music
    // started once and never halted, and the step then returns 0 and leaves for MainMenu.
    EXPECT_EQ(runSceneStep(), 0);
    EXPECT_EQ(scene, MainMenu);
    EXPECT_TRUE(headerMatchesSettings());
    EXPECT_STREQ(players[0].name, "abc");
    auto starts = callsTo("StartSoundMem");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, (std::vector<int>{Bgm, PlayLoop, 1}));
    EXPECT_EQ(countCalls("HaltSoundMem"), 0) << "the music keeps playing";
}

}  // namespace
