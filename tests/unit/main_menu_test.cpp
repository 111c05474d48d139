/*
 * Checks the main menu scene: four rows leading to the practice, versus, online and key
 * configuration scenes, wrapping arrows, held-key repeat timing, the drawn text, and the online
 * placeholder that only ESC leaves. Some tests set keyHold by hand and call the menu update alone.
 * Others run whole frames, where frame also returns runSceneStep's result, which is 1 when the
 * step ended the program loop.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

#include "app/frame.h"
#include "app/menus.h"
#include "platform/kit.h"
#include "recording_kit.h"
#include "state/assets.h"

namespace {

constexpr int White = 111;
constexpr int Cyan = 222;

class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetKit();
        initGameState();
        colorWhite = White;
        colorCyan = Cyan;
    }

    // One frame with exactly these keys down; 1 when it ended the loop.
    static int frame(std::initializer_list<int> down) {
        releaseAllKeys();
        for (int k : down) pressKey(k);
        readKeyboard();
        return runSceneStep();
    }
};

}  // namespace

TEST_F(MainMenuTest, ArrowsWrapAndEnterOpensTheSelectedRow) {
    struct Case {
        const char* what;
        int cursor;
        std::vector<std::pair<int, int>> holds;
        int wantCursor;
        int wantScene;
    };
    const Case cases[] = {
        {"down from row 3", 3, {{KeyDown, 1}}, 0, MainMenu},
        {"up from row 0", 0, {{KeyUp, 1}}, 3, MainMenu},
        {"down and up together on row 3", 3, {{KeyDown, 1}, {KeyUp, 1}}, 3, MainMenu},
        {"down and up together on row 0", 0, {{KeyDown, 1}, {KeyUp, 1}}, 0, MainMenu},
        {"Enter on row 0", 0, {{KeyEnter, 1}}, 0, PracticeMenu},
        {"Enter on row 1", 1, {{KeyEnter, 1}}, 1, VersusMenu},
        {"Enter on row 2", 2, {{KeyEnter, 1}}, 2, OnlineMenu},
        {"Enter on row 3", 3, {{KeyEnter, 1}}, 3, KeyConfigMenu},
        {"Enter after the arrow of the same frame", 1, {{KeyDown, 1}, {KeyEnter, 1}}, 2, OnlineMenu},
        {"Enter after a wrapping up arrow", 0, {{KeyUp, 1}, {KeyEnter, 1}}, 3, KeyConfigMenu},
        {"Enter still held", 1, {{KeyEnter, 2}}, 1, MainMenu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With both arrows down the cursor goes down and then up, ending where it began even when
        // one move wraps. Enter is handled after the arrows, so it opens the row they reached, and
        // a held Enter (hold 2) opens nothing.
        for (int& h : keyHold) h = 0;
        scene = MainMenu;
        mainMenuCursor = c.cursor;
        for (auto [key, hold] : c.holds) keyHold[key] = hold;
        updateMainMenu();
        EXPECT_EQ(mainMenuCursor, c.wantCursor);
        EXPECT_EQ(scene, c.wantScene);
    }
}

TEST_F(MainMenuTest, HeldDownArrowMovesInFrames1_20_24_28AndWraps) {
    mainMenuCursor = 1;
    std::vector<int> cursorWhenMoved;
    std::vector<int> movedIn;
    int last = mainMenuCursor;
    // A held key moves the cursor on its first frame, again on its 20th and then every fourth
    // frame (1, 20, 24, 28), so the cursor goes 2, 3, wraps to 0, then 1.
    for (int f = 1; f <= 30; f++) {
        frame({KeyDown});
        if (mainMenuCursor != last) {
            movedIn.push_back(f);
            cursorWhenMoved.push_back(mainMenuCursor);
        }
        last = mainMenuCursor;
    }
    EXPECT_EQ(movedIn, (std::vector<int>{1, 20, 24, 28}));
    EXPECT_EQ(cursorWhenMoved, (std::vector<int>{2, 3, 0, 1}));
}

TEST_F(MainMenuTest, DrawsTitleRowsAndCursor) {
    mainMenuCursor = 3;
    drawMainMenu();
    const struct {
        int x, y, colour;
        const char* text;
    } want[] = {
        {22, 5, Cyan, "ＭＡＩＮ ＭＥＮＵ"}, {22, 35, White, "練習"},          {22, 65, White, "2P対戦"},
        {22, 95, White, "ネット対戦"},      {22, 125, White, "キーコンフィグ"}, {5, 125, Cyan, "→"},
    };
    // Every call of this draw is a DrawStringAt: the title in cyan at y 5, the rows in white at y
    // 35 + 30r, and the arrow at x 5 on row 3, y 125.
    ASSERT_EQ(kit.calls.size(), std::size(want));
    for (size_t i = 0; i < kit.calls.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kit.calls[i].op, "DrawStringAt");
        EXPECT_EQ(kit.calls[i].args, (std::vector<int>{want[i].x, want[i].y, want[i].colour, 0}));
        EXPECT_EQ(kit.calls[i].text, want[i].text);
    }
}

TEST_F(MainMenuTest, EnterAndEscTogetherEndTheProgramAfterEntersChange) {
    mainMenuCursor = 2;
    // Hold counts are set by hand, so no keyboard read happens. Enter still switches to the online
    // scene before the step reports the end.
    keyHold[KeyEnter] = 1;
    keyHold[KeyEscape] = 1;
    EXPECT_EQ(runSceneStep(), 1);
    EXPECT_EQ(scene, OnlineMenu);
}

TEST_F(MainMenuTest, OnlinePlaceholderShowsItsTitleOnlyAndOnlyEscLeavesIt) {
    mainMenuCursor = 1;
    frame({KeyDown});
    frame({KeyEnter});
    ASSERT_EQ(scene, OnlineMenu);

    // Arrows, Enter and no key at all each leave the placeholder as it is.
    for (auto keys : {std::initializer_list<int>{KeyDown}, {KeyUp, KeyEnter}, {KeyLeft, KeyRight}, {}}) {
        clearCalls();
        frame(keys);
        EXPECT_EQ(scene, OnlineMenu);
        // Apart from reading the keyboard, the frame drew the title and nothing else.
        ASSERT_EQ(kit.calls.size(), 2u);
        EXPECT_EQ(kit.calls[0].op, "GetAllKeyStates");
        EXPECT_EQ(kit.calls[1].op, "DrawStringAt");
        EXPECT_EQ(kit.calls[1].text, "ＯＮＬＩＮＥ（準備中）");
        EXPECT_EQ(kit.calls[1].args, (std::vector<int>{22, 5, Cyan, 0}));
    }
    // The menu cursor keeps row 2, the row chosen before entering.
    EXPECT_EQ(mainMenuCursor, 2);

    // Leaving by ESC does not end the program loop: the step returns 0.
    EXPECT_EQ(frame({KeyEscape}), 0);
    EXPECT_EQ(scene, MainMenu);
    // Back in the main menu on the row chosen last, with ESC still held doing nothing.
    clearCalls();
    EXPECT_EQ(frame({KeyEscape}), 0);
    EXPECT_EQ(scene, MainMenu);
    auto strings = callsTo("DrawStringAt");
    ASSERT_FALSE(strings.empty());
    // y 95 is row 2's line.
    EXPECT_EQ(strings.back().args, (std::vector<int>{5, 95, Cyan, 0}));
}
