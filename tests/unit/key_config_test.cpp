/*
 * Drives the key configuration scenes frame by frame through the recording kit. A three-row menu
 * picks the practice, versus 1P or versus 2P binding set, and a capture scene then stores one
 * newly pressed key per action in order, starting at MoveRight. frame presses exactly the listed
 * keys, reads the keyboard so hold counts advance, and runs one scene step. tap adds an empty
 * frame so the next press counts as new. The last tests follow captured keys into a live match and
 * into the saved profile.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "app/frame.h"
#include "app/menus.h"
#include "match/input_stream.h"
#include "match/players.h"
#include "platform/kit.h"
#include "recording_kit.h"
#include "state/assets.h"
#include "state/profile.h"
#include "temp_run_tree.h"

namespace {

// The colour values only need to differ, so recorded draw arguments show which text was cyan and
// which was white.
constexpr int White = 111;
constexpr int Cyan = 222;
constexpr int KeyA = 0x1E;
constexpr int KeyS = 0x1F;
constexpr int KeyB = 0x30;
constexpr int KeyZ = 0x2C;

// Eight distinct values, so any action slot a capture overwrote stands out from the ones it left
// alone.
const KeyBindingSet oldKeys = {{101, 102, 103, 104, 105, 106, 107, 108}};

class KeyConfig : public ::testing::Test {
protected:
    void SetUp() override {
        resetKit();
        initGameState();
        keyConfigCursor = 0;
        captureRow = 0;
        keyBindPractice = keyBindVersus1P = keyBindVersus2P = oldKeys;
        colorWhite = White;
        colorCyan = Cyan;
        scene = KeyConfigMenu;
    }

    // One frame: exactly these keys are down, then the scene row runs.
    static void frame(std::initializer_list<int> down) {
        releaseAllKeys();
        for (int k : down) pressKey(k);
        readKeyboard();
        runSceneStep();
    }

    // Press and release a key: one capture.
    static void tap(int key) {
        frame({key});
        frame({});
    }

    // Copies the eight keys into a vector so whole sets compare and print in one assertion.
    static std::vector<int> keys(const KeyBindingSet& set) { return {std::begin(set.key), std::end(set.key)}; }
};

}  // namespace

TEST_F(KeyConfig, MenuCursorWrapsAndEnterOpensTheRowsCapture) {
    struct Case {
        const char* what;
        int cursor;
        std::vector<std::pair<int, int>> holds;
        int wantCursor;
        int wantScene;
    };
    const Case cases[] = {
        {"down from row 2", 2, {{KeyDown, 1}}, 0, KeyConfigMenu},
        {"up from row 0", 0, {{KeyUp, 1}}, 2, KeyConfigMenu},
        {"down and up together", 2, {{KeyDown, 1}, {KeyUp, 1}}, 2, KeyConfigMenu},
        {"held down, 20th frame", 1, {{KeyDown, 20}}, 2, KeyConfigMenu},
        {"held down, 21st frame", 1, {{KeyDown, 21}}, 1, KeyConfigMenu},
        {"Enter on row 0", 0, {{KeyEnter, 1}}, 0, KeyConfigPractice},
        {"Enter on row 1", 1, {{KeyEnter, 1}}, 1, KeyConfigVersus1P},
        {"Enter on row 2", 2, {{KeyEnter, 1}}, 2, KeyConfigVersus2P},
        {"Enter acts on the row the arrow reached", 1, {{KeyDown, 1}, {KeyEnter, 1}}, 2, KeyConfigVersus2P},
        {"Enter held", 1, {{KeyEnter, 2}}, 1, KeyConfigMenu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // keyHold is set by hand here: 1 means pressed this frame, and a larger value means held
        // that many frames. A held arrow repeats on its 20th frame but not its 21st, and a held
        // Enter does nothing.
        for (int& h : keyHold) h = 0;
        scene = KeyConfigMenu;
        keyConfigCursor = c.cursor;
        // captureRow starts at 5 so each case shows that only opening a capture scene resets it to
        // 0.
        captureRow = 5;
        for (auto [key, hold] : c.holds) keyHold[key] = hold;
        updateKeyConfigMenu();
        EXPECT_EQ(keyConfigCursor, c.wantCursor);
        EXPECT_EQ(scene, c.wantScene);
        EXPECT_EQ(captureRow, c.wantScene == KeyConfigMenu ? 5 : 0);
    }
}

TEST_F(KeyConfig, MenuDrawsTitleRowsAndCursor) {
    keyConfigCursor = 1;
    drawKeyConfigMenu();
    auto calls = callsTo("DrawStringAt");
    ASSERT_EQ(calls.size(), 5u);
    const struct {
        int x, y, colour;
        const char* text;
    } want[] = {
        {22, 5, Cyan, "ＫＥＹ ＣＯＮＦＩＧ ＭＥＮＵ"},
        {22, 35, White, "練習＆ネット対戦"},
        {22, 65, White, "2P対戦（1P側）"},
        {22, 95, White, "2P対戦（2P側）"},
        {5, 65, Cyan, "→"},
    };
    for (size_t i = 0; i < calls.size(); i++) {
        SCOPED_TRACE(i);
        // The title is cyan at y 5 and the rows are white at y 35 + 30r. The cyan arrow sits at x
        // 5 on the cursor's row, y 65 for row 1.
        EXPECT_EQ(calls[i].args, (std::vector<int>{want[i].x, want[i].y, want[i].colour, 0}));
        EXPECT_EQ(calls[i].text, want[i].text);
    }
}

TEST_F(KeyConfig, EachCaptureSceneWritesItsOwnSetWithItsTitle) {
    struct Case {
        int cursor;
        KeyBindingSet* set;
        const char* title;
    };
    const Case cases[] = {
        {0, &keyBindPractice, "ＫＥＹ ＣＯＮＦＩＧ（ＰＲＡＣＴＩＣＥ ＆ ＯＮＬＩＮＥ）"},
        {1, &keyBindVersus1P, "ＫＥＹ ＣＯＮＦＩＧ（ＶＳ １Ｐ ＳＩＤＥ）"},
        {2, &keyBindVersus2P, "ＫＥＹ ＣＯＮＦＩＧ（ＶＳ ２Ｐ ＳＩＤＥ）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        SetUp();
        keyConfigCursor = c.cursor;
        tap(KeyEnter);
        // Only the capture frame's draws are kept: the title, eight action rows and the arrow make
        // ten strings.
        clearCalls();
        frame({KeyA});
        std::vector<int> want = keys(oldKeys);
        // The first capture goes to MoveRight, and only in the set the cursor chose.
        want[MoveRight] = KeyA;
        for (KeyBindingSet* set : {&keyBindPractice, &keyBindVersus1P, &keyBindVersus2P})
            EXPECT_EQ(keys(*set), set == c.set ? want : keys(oldKeys));

        auto strings = callsTo("DrawStringAt");
        ASSERT_EQ(strings.size(), 10u);
        EXPECT_EQ(strings[0].text, c.title);
        EXPECT_EQ(strings[0].args, (std::vector<int>{22, 5, Cyan, 0}));
    }
}

TEST_F(KeyConfig, CaptureScreenListsTheActionsWithTheArrowOnTheNextOne) {
    scene = KeyConfigVersus1P;
    captureRow = 4;
    drawKeyCapture();
    auto calls = callsTo("DrawStringAt");
    ASSERT_EQ(calls.size(), 10u);
    const char* rows[8] = {"移動右", "移動左", "移動下", "移動上", "ぷに発射", "アイテム1", "アイテム2", "アイテム3"};
    for (int r = 0; r < 8; r++) {
        SCOPED_TRACE(r);
        // Rows stand 20 pixels apart from y 35, and the arrow marks captureRow, the action the
        // next key goes to, so row 4 gives y 115.
        EXPECT_EQ(calls[1 + r].args, (std::vector<int>{22, 35 + 20 * r, White, 0}));
        EXPECT_EQ(calls[1 + r].text, rows[r]);
    }
    EXPECT_EQ(calls[9].args, (std::vector<int>{5, 115, Cyan, 0}));
    EXPECT_EQ(calls[9].text, "→");
}

TEST_F(KeyConfig, EnterThatOpenedTheCaptureIsNotTakenButAFreshEnterIs) {
    frame({KeyEnter});
    ASSERT_EQ(scene, KeyConfigPractice);
    // Only a key pressed this frame is taken, so the Enter still down from opening the scene binds
    // nothing however long it is held. Once it has been released, Enter itself can be bound.
    frame({KeyEnter});  // still held
    frame({KeyEnter});
    EXPECT_EQ(captureRow, 0);
    EXPECT_EQ(keys(keyBindPractice), keys(oldKeys));
    frame({});
    frame({KeyEnter});
    EXPECT_EQ(keyBindPractice.key[MoveRight], KeyEnter);
    EXPECT_EQ(captureRow, 1);
}

TEST_F(KeyConfig, TwoKeysInOneFrameTakeTheLowerCodeOnly) {
    tap(KeyEnter);
    // Both keys are new in this frame and only the lower code is stored. On the next frame both
    // are held, so neither counts as new and the row stays at 1.
    frame({KeyB, KeyA});
    frame({KeyB, KeyA});  // both still held: the higher one is not taken now either
    EXPECT_EQ(keyBindPractice.key[MoveRight], KeyA);
    EXPECT_EQ(keyBindPractice.key[MoveLeft], oldKeys.key[MoveLeft]);
    EXPECT_EQ(captureRow, 1);
}

TEST_F(KeyConfig, EscIsNeverTaken) {
    tap(KeyEnter);
    // ESC alone leaves for the menu without storing anything or advancing the row.
    frame({KeyEscape});
    EXPECT_EQ(scene, KeyConfigMenu);
    EXPECT_EQ(keys(keyBindPractice), keys(oldKeys));
    EXPECT_EQ(captureRow, 0);
}

TEST_F(KeyConfig, EscWithAnotherKeyTakesTheKeyThenLeaves) {
    tap(KeyEnter);
    // The other key is stored before ESC takes effect in the same frame.
    frame({KeyEscape, KeyZ});
    EXPECT_EQ(keyBindPractice.key[MoveRight], KeyZ);
    EXPECT_EQ(captureRow, 1);
    EXPECT_EQ(scene, KeyConfigMenu);
}

TEST_F(KeyConfig, EscAfterThreeKeysKeepsThemAndReopeningStartsOver) {
    tap(KeyEnter);
    tap(KeyA);
    tap(KeyS);
    tap(KeyB);
    frame({KeyEscape});
    ASSERT_EQ(scene, KeyConfigMenu);
    std::vector<int> want = keys(oldKeys);
    want[MoveRight] = KeyA;
    want[MoveLeft] = KeyS;
    want[MoveDown] = KeyB;
    EXPECT_EQ(keys(keyBindPractice), want);

    // Leaving keeps the keys already taken, and opening the scene again starts at MoveRight rather
    // than where the last session stopped.
    frame({});
    tap(KeyEnter);
    EXPECT_EQ(scene, KeyConfigPractice);
    EXPECT_EQ(captureRow, 0);
    tap(KeyZ);
    EXPECT_EQ(keyBindPractice.key[MoveRight], KeyZ);
}

TEST_F(KeyConfig, EighthKeyReturnsToTheMenuAfterOneLastUntitledCapturePicture) {
    keyConfigCursor = 2;
    tap(KeyEnter);
    for (int i = 0; i < 7; i++) tap(KeyZ);
    ASSERT_EQ(scene, KeyConfigVersus2P);
    ASSERT_EQ(captureRow, 7);

    clearCalls();
    // The eighth capture switches back to the menu in the same frame. captureRow stays at 7 until
    // a capture scene is opened again.
    frame({KeyZ});
    EXPECT_EQ(scene, KeyConfigMenu);
    EXPECT_EQ(captureRow, 7);
    // One key may stand for every action.
    EXPECT_EQ(keys(keyBindVersus2P), std::vector<int>(8, KeyZ));
    auto strings = callsTo("DrawStringAt");
    ASSERT_EQ(strings.size(), 9u);  // eight rows and the arrow, no title
    EXPECT_EQ(strings[0].text, "移動右");
    // That frame's picture still comes from the capture drawing, with its arrow at y 35 + 20 × 7 =
    // 175.
    EXPECT_EQ(strings[8].args, (std::vector<int>{5, 175, Cyan, 0}));

    clearCalls();
    frame({});
    strings = callsTo("DrawStringAt");
    ASSERT_FALSE(strings.empty());
    EXPECT_EQ(strings[0].text, "ＫＥＹ ＣＯＮＦＩＧ ＭＥＮＵ");
    EXPECT_EQ(strings.back().args, (std::vector<int>{5, 95, Cyan, 0}));  // the menu kept its row
}

TEST_F(KeyConfig, NewPracticeBindingDrivesTheNextLiveMatch) {
    tap(KeyEnter);
    tap(KeyB);  // MoveRight
    frame({KeyEscape});
    ASSERT_EQ(keyBindPractice.key[MoveRight], KeyB);

    scene = PracticeMatch;
    startMatch();
    frame({KeyB});
    // In the practice match, row 0 reads keyBindPractice: actionHold counts consecutive frames its
    // bound key is down, and the old key no longer counts.
    EXPECT_EQ(actionHold[0][MoveRight], 1);
    frame({KeyB});
    EXPECT_EQ(actionHold[0][MoveRight], 2);
    frame({oldKeys.key[MoveRight]});
    EXPECT_EQ(actionHold[0][MoveRight], 0);
}

TEST_F(KeyConfig, NewBindingsReachTheProfile) {
    TempRunTree tree;
    keyConfigCursor = 1;
    tap(KeyEnter);
    tap(KeyA);
    tap(KeyS);
    frame({KeyEscape});

    saveProfile();
    // The test expects saveProfile to write player.dat inside the temporary tree, and reads the
    // whole file back as bytes.
    std::ifstream in(tree.data("player.dat"), std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 213u);
    // Assembles a little-endian four-byte integer starting at offset.
    auto at = [&](int offset) {
        return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | bytes[offset + 3] << 24;
    };
    std::vector<int> want = keys(oldKeys);
    want[MoveRight] = KeyA;
    want[MoveLeft] = KeyS;
    // Each set is eight four-byte keys, 32 bytes long: practice at 117, versus 1P at 149 and
    // versus 2P at 181. For example, 1P slot a lies at 149 + 4a.
    for (int a = 0; a < 8; a++) {
        SCOPED_TRACE(a);
        EXPECT_EQ(at(149 + 4 * a), want[a]);           // versus 1P
        EXPECT_EQ(at(117 + 4 * a), oldKeys.key[a]);  // practice untouched
        EXPECT_EQ(at(181 + 4 * a), oldKeys.key[a]);  // versus 2P untouched
    }
}
