/*
 * Drives the replay slot picker one frame at a time through the recording kit. Keys are pressed,
 * readKeyboard advances the hold counts and runSceneStep runs the picker scene, after which each
 * test checks the cursor, the scene, the slot files and the recorded draw and sound calls. The
 * cursor is the shared slotColumn and slotRow, and slotNumber is row * 10 + column.
 * writePracticeReplay and writeVersusReplay make small valid slot files for the load cases.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/frame.h"
#include "match/input_stream.h"
#include "match/players.h"
#include "platform/kit.h"
#include "recording_kit.h"
#include "replay/replays.h"
#include "state/assets.h"
#include "temp_run_tree.h"

namespace {

// Distinct numbers placed in the colour and sound globals so the recorded calls show which one was
// passed.
constexpr int White = 111;
constexpr int Cyan = 222;
constexpr int Music = 4242;

class SlotPicker : public ::testing::Test {
protected:
    void SetUp() override {
        resetKit();
        initGameState();  // empty lists, zero hold counts, cursor at slot 0
        scene = PracticeReplayLoad;
        colorWhite = White;
        colorCyan = Cyan;
        sounds[SoundBgm] = Music;
        // A non-zero frame counter, so a load that starts a match shows up as a reset to 0.
        frameCounter = 500;
    }

    // One frame of the picker: exactly these keys are down, the hold counts
    // advance as the frame loop advances them, then the scene row runs.
    static void frame(std::initializer_list<int> down) {
        // Releasing first makes each call's key set exact; a key that stays down across calls
        // keeps counting up its hold.
        releaseAllKeys();
        for (int k : down) pressKey(k);
        readKeyboard();
        runSceneStep();
    }

    // Sets the cursor directly, without going through the arrow handling.
    static void moveTo(int column, int row) {
        slotColumn = column;
        slotRow = row;
    }
};

// A practice file: name, speed, count, power, puni speed, stage, fire
// interval, three items, then the input bytes and the end marker.
void writePracticeReplay(const std::filesystem::path& path, const char* name) {
    // 13 name bytes; the name must fit in them.
    std::vector<unsigned char> bytes(13, 0);
    std::memcpy(bytes.data(), name, std::strlen(name));
    // Nine little-endian ints after the name: speed 3, count 2, power 1, puni speed 4, stage 6,
    // interval 9 and items 1, 2 and 3.
    for (int v : {3, 2, 1, 4, 6, 9, 1, 2, 3})
        for (int b = 0; b < 4; b++) bytes.push_back(static_cast<unsigned char>(v >> (8 * b)));
    // Two frames of input and the marker, so the file is 13 + 36 + 3 bytes.
    for (unsigned char in : {0x01, 0x10, 0xFF}) bytes.push_back(in);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A versus file: two side records (name, character, kind, items, full power)
// and the input pairs, the last with 2P's byte the end marker.
void writeVersusReplay(const std::filesystem::path& path, const char* name) {
    std::vector<unsigned char> bytes;
    for (int side = 0; side < 2; side++) {
        // Each side is 34 bytes: the name, five ints (character side + 1, kind 1, three zero
        // items) and a zero full-power byte.
        size_t at = bytes.size();
        bytes.resize(at + 13, 0);
        std::memcpy(bytes.data() + at, name, std::strlen(name));
        for (int v : {side + 1, 1, 0, 0, 0})
            for (int b = 0; b < 4; b++) bytes.push_back(static_cast<unsigned char>(v >> (8 * b)));
        bytes.push_back(0);
    }
    // The pair (01,02), then a final pair whose 2P byte is the marker.
    for (unsigned char in : {0x01, 0x02, 0x00, 0xFF}) bytes.push_back(in);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

TEST_F(SlotPicker, ArrowsWrapWithinTheirAxisAndFollowTheRepeatRule) {
    // holds sets keyHold directly, so each case runs one updateReplaySlots with exactly those hold
    // counts.
    struct Case {
        const char* what;
        int column, row;
        std::vector<std::pair<int, int>> holds;  // key, hold count
        int wantColumn, wantRow;
    };
    // Right and left wrap within the row, down and up within the column, and opposite arrows
    // cancel. A held arrow moves at hold count 1, at 20 and then every fourth count, so 2, 19 and
    // 22 do nothing while 20 and 24 move.
    const Case cases[] = {
        {"right from column 9 stays in its row", 9, 4, {{KeyRight, 1}}, 0, 4},
        {"left from column 0", 0, 4, {{KeyLeft, 1}}, 9, 4},
        {"down from row 9", 5, 9, {{KeyDown, 1}}, 5, 0},
        {"up from row 0", 5, 0, {{KeyUp, 1}}, 5, 9},
        {"right and left together", 3, 3, {{KeyRight, 1}, {KeyLeft, 1}}, 3, 3},
        {"down and up together", 3, 3, {{KeyDown, 1}, {KeyUp, 1}}, 3, 3},
        {"all four together from the corner", 9, 9, {{KeyRight, 1}, {KeyLeft, 1}, {KeyDown, 1}, {KeyUp, 1}}, 9, 9},
        {"held 2 frames", 3, 3, {{KeyRight, 2}}, 3, 3},
        {"held 19 frames", 3, 3, {{KeyDown, 19}}, 3, 3},
        {"held 20 frames", 3, 3, {{KeyDown, 20}}, 3, 4},
        {"held 22 frames", 3, 3, {{KeyLeft, 22}}, 3, 3},
        {"held 24 frames", 3, 3, {{KeyLeft, 24}}, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int& h : keyHold) h = 0;
        moveTo(c.column, c.row);
        for (auto [key, hold] : c.holds) keyHold[key] = hold;
        updateReplaySlots();
        EXPECT_EQ(slotColumn, c.wantColumn);
        EXPECT_EQ(slotRow, c.wantRow);
        // slotNumber tracks the cursor, so the held-20 case, which ends at row 4, column 3, is
        // slot 43.
        EXPECT_EQ(slotNumber, c.wantRow * 10 + c.wantColumn);
    }
}

TEST_F(SlotPicker, HeldRightArrowMovesInFrames1_20_24_28AndWrapsInTheRow) {
    // Holding right for 30 frames gives hold counts 1 to 30, so the cursor moves at 1, 20, 24 and
    // 28.
    moveTo(8, 6);
    std::vector<int> movedIn;
    int last = slotColumn;
    for (int f = 1; f <= 30; f++) {
        frame({KeyRight});
        if (slotColumn != last) movedIn.push_back(f);
        last = slotColumn;
    }
    EXPECT_EQ(movedIn, (std::vector<int>{1, 20, 24, 28}));
    EXPECT_EQ(slotColumn, 2);  // 8 -> 9 -> 0 -> 1 -> 2
    EXPECT_EQ(slotRow, 6);
    EXPECT_EQ(scene, PracticeReplayLoad);
}

TEST_F(SlotPicker, ArrowAndEnterInOneFrameSaveTheNewSlot) {
    TempRunTree tree;
    scene = PracticeReplaySave;
    // Column 6, row 3 is slot 36; the arrow moves to 37 before Enter acts in the same frame.
    moveTo(6, 3);
    frame({KeyRight, KeyEnter});
    EXPECT_EQ(slotNumber, 37);
    EXPECT_TRUE(std::filesystem::exists(tree.data("plac084_37.rpy")));
    EXPECT_FALSE(std::filesystem::exists(tree.data("plac084_36.rpy")));
    EXPECT_EQ(scene, PracticeMenu);
}

TEST_F(SlotPicker, SavingWritesTheSlotsFileAndAlwaysReturnsToTheMenu) {
    struct Case {
        int pickerScene;
        bool dataFolder;
        const char* file;
        int wantScene;
    };
    const Case cases[] = {
        {PracticeReplaySave, true, "plac084_05.rpy", PracticeMenu},
        {VersusReplaySave, true, "vs084_05.rpy", VersusMenu},
        {PracticeReplaySave, false, "plac084_05.rpy", PracticeMenu},
        {VersusReplaySave, false, "vs084_05.rpy", VersusMenu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.dataFolder ? "" : " without ../data"));
        TempRunTree tree;
        // Without the data folder the save cannot write, yet the picker still returns to its menu.
        if (!c.dataFolder) std::filesystem::remove(tree.root / "data");
        for (int& h : keyHold) h = 0;
        scene = c.pickerScene;
        moveTo(5, 0);
        frame({KeyEnter});
        EXPECT_EQ(scene, c.wantScene);
        EXPECT_EQ(std::filesystem::exists(tree.data(c.file)), c.dataFolder);
        // Saving starts no sound.
        EXPECT_EQ(countCalls("StartSoundMem"), 0);
    }
}

TEST_F(SlotPicker, LoadingAMissingSlotStaysInThePicker) {
    for (int picker : {PracticeReplayLoad, VersusReplayLoad}) {
        SCOPED_TRACE(picker);
        TempRunTree tree;
        // Slot 12 has files of both kinds, so the miss at slot 11 does not come from an empty or
        // missing folder.
        writePracticeReplay(tree.data("plac084_12.rpy"), "other");
        writeVersusReplay(tree.data("vs084_12.rpy"), "other");
        resetKit();
        for (int& h : keyHold) h = 0;
        scene = picker;
        moveTo(1, 1);  // slot 11: no file
        frame({KeyEnter});
        EXPECT_EQ(scene, picker);
        EXPECT_EQ(countCalls("StartSoundMem"), 0);
        // The frame counter stays at SetUp's 500, so no match was started.
        EXPECT_EQ(frameCounter, 500);
        auto titles = callsTo("DrawStringAt");
        ASSERT_EQ(titles.size(), 1u);  // still drawn as the picker, title and all
    }
}

TEST_F(SlotPicker, LoadingStartsPlaybackOfTheFilesMatch) {
    struct Case {
        int picker;
        const char* file;
        void (*write)(const std::filesystem::path&, const char*);
        int wantScene;
    };
    const Case cases[] = {
        {PracticeReplayLoad, "plac084_37.rpy", writePracticeReplay, PracticeReplay},
        {VersusReplayLoad, "vs084_37.rpy", writeVersusReplay, VersusReplay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempRunTree tree;
        c.write(tree.data(c.file), "loaded");
        resetKit();
        for (int& h : keyHold) h = 0;
        // Seeded so the checks can see the load replace the name and the match start reset
        // replayPos and frameCounter.
        std::strcpy(players[0].name, "before");
        replayPos = 77;
        frameCounter = 500;
        scene = c.picker;
        moveTo(7, 3);
        frame({KeyEnter});
        EXPECT_EQ(scene, c.wantScene);
        // startMatch ran after the scene was set: the loaded name survived it.
        EXPECT_STREQ(players[0].name, "loaded");
        EXPECT_EQ(frameCounter, 0);
        EXPECT_EQ(replayPos, 0);
        auto starts = callsTo("StartSoundMem");
        ASSERT_EQ(starts.size(), 1u);
        // The background music is started exactly once, with the loop mode.
        EXPECT_EQ(starts[0].args, (std::vector<int>{Music, PlayLoop, 1}));
        // The picker's draw in that frame no longer has a title.
        EXPECT_EQ(countCalls("DrawStringAt"), 0);
        // All 100 slot numbers are still drawn.
        EXPECT_EQ(countCalls("DrawFormattedStringAt"), 100);
    }
}

TEST_F(SlotPicker, EnterStillHeldFromTheMenuDoesNothing) {
    TempRunTree tree;
    writePracticeReplay(tree.data("plac084_00.rpy"), "x");
    keyHold[KeyEnter] = 1;  // the press that opened the picker, counted by the menu
    frame({KeyEnter});
    // The frame advances the hold to 2, and Enter acts only on a fresh press, so nothing loads.
    EXPECT_EQ(keyHold[KeyEnter], 2);
    EXPECT_EQ(scene, PracticeReplayLoad);
    EXPECT_EQ(countCalls("StartSoundMem"), 0);
}

TEST_F(SlotPicker, EnterAndEscInOneFrameLoadThenLeaveWithTheMusicPlaying) {
    TempRunTree tree;
    writePracticeReplay(tree.data("plac084_00.rpy"), "x");
    // Enter loads slot 0 and starts its music; Esc in the same frame then leaves for the practice
    // menu without halting that music.
    frame({KeyEnter, KeyEscape});
    EXPECT_EQ(scene, PracticeMenu);
    EXPECT_EQ(countCalls("StartSoundMem"), 1);
    EXPECT_EQ(countCalls("HaltSoundMem"), 0);
}

TEST_F(SlotPicker, CursorIsSharedByAllFourPickers) {
    TempRunTree tree;
    scene = PracticeReplaySave;
    // Each press is followed by an empty frame so the next press again has hold count 1; seven
    // rights and three downs reach column 7, row 3, which is slot 37.
    for (int i = 0; i < 7; i++) {
        frame({KeyRight});
        frame({});
    }
    for (int i = 0; i < 3; i++) {
        frame({KeyDown});
        frame({});
    }
    frame({KeyEnter});
    ASSERT_EQ(scene, PracticeMenu);
    EXPECT_TRUE(std::filesystem::exists(tree.data("plac084_37.rpy")));

    for (int picker : {VersusReplayLoad, PracticeReplayLoad, VersusReplaySave}) {
        SCOPED_TRACE(picker);
        scene = picker;
        clearCalls();
        frame({});
        auto box = callsTo("DrawRectangle");
        ASSERT_EQ(box.size(), 1u);
        // The box spans x from column * 62 + 8 to column * 62 + 70 and y from row * 20 + 28 to row
        // * 20 + 48, here 442, 88, 504 and 108.
        EXPECT_EQ(box[0].args, (std::vector<int>{7 * 62 + 8, 3 * 20 + 28, 7 * 62 + 70, 3 * 20 + 48, Cyan, 0}));
        EXPECT_EQ(slotNumber, 37);
    }
}

TEST_F(SlotPicker, DrawsTitleThenGridThenBox) {
    moveTo(9, 9);
    drawReplaySlots();
    // One title, one call per slot and one box: 102 calls, in that order.
    ASSERT_EQ(kit.calls.size(), 102u);
    EXPECT_EQ(kit.calls[0].op, "DrawStringAt");
    EXPECT_EQ(kit.calls[0].args, (std::vector<int>{22, 5, Cyan, 0}));
    for (int n = 0; n < 100; n++) {
        const KitCall& c = kit.calls[1 + n];
        SCOPED_TRACE(n);
        EXPECT_EQ(c.op, "DrawFormattedStringAt");
        // Slot n is drawn at ((n % 10) * 62 + 10, (n / 10) * 20 + 30), right-aligned in six
        // characters.
        EXPECT_EQ(c.args, (std::vector<int>{(n % 10) * 62 + 10, (n / 10) * 20 + 30, White}));
        char want[8];
        std::snprintf(want, sizeof want, "%6d", n);
        EXPECT_EQ(c.text, want);
    }
    EXPECT_EQ(kit.calls[1].text, "     0");
    EXPECT_EQ(kit.calls[100].text, "    99");
    EXPECT_EQ(kit.calls[101].op, "DrawRectangle");
    // The corner box for column 9, row 9: 9 * 62 + 8 = 566 and 9 * 20 + 28 = 208.
    EXPECT_EQ(kit.calls[101].args, (std::vector<int>{566, 208, 628, 228, Cyan, 0}));

    clearCalls();
    moveTo(0, 0);
    drawReplaySlots();
    EXPECT_EQ(callsTo("DrawRectangle")[0].args, (std::vector<int>{8, 28, 70, 48, Cyan, 0}));
}

TEST_F(SlotPicker, TitleFollowsTheSceneAtDrawingTime) {
    // Each picker scene has its own title, while other scenes draw the grid with no title.
    const std::pair<int, const char*> titles[] = {
        {PracticeReplayLoad, "ＰＲＡＣＴＩＣＥ ＲＥＰＬＡＹ ＬＯＡＤ"},
        {PracticeReplaySave, "ＰＲＡＣＴＩＣＥ ＲＥＰＬＡＹ ＳＡＶＥ"},
        {VersusReplayLoad, "ＶＳ ＲＥＰＬＡＹ ＬＯＡＤ"},
        {VersusReplaySave, "ＶＳ ＲＥＰＬＡＹ ＳＡＶＥ"},
        {PracticeMenu, nullptr},
        {VersusReplay, nullptr},
    };
    for (auto [s, title] : titles) {
        SCOPED_TRACE(s);
        clearCalls();
        scene = s;
        drawReplaySlots();
        auto strings = callsTo("DrawStringAt");
        // A null title means drawReplaySlots draws no string at all for that scene.
        if (!title) {
            EXPECT_TRUE(strings.empty());
            continue;
        }
        ASSERT_EQ(strings.size(), 1u);
        EXPECT_EQ(strings[0].text, title);
        EXPECT_EQ(strings[0].args, (std::vector<int>{22, 5, Cyan, 0}));
    }
}
