/*
 * Tests for the game's main loop and its per-frame parts: start-up and shutdown, keyboard hold
 * counts, menu key repeat, ESC scene changes, frame pacing and the FPS meter. Each test either
 * drives WinMain, using kit.closeAtFrame and kit.onFrame to decide when and how the run ends, or
 * calls one step function by itself. It then checks the platform calls recorded in kit.calls, by
 * op name, int args and text. framesOfRun splits a whole run's record into frames at each
 * ProcessMessage, so that clock reads and FPS draws can be checked frame by frame.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/menus.h"
#include "match/bombs.h"
#include "match/input_stream.h"
#include "match/puni.h"
#include "platform/kit.h"
#include "recording_kit.h"
#include "replay/replays.h"
#include "state/assets.h"
#include "temp_run_tree.h"

namespace {

// Markers, each distinct, placed in the game's globals by SetUp so that a recorded call can be
// matched by its arguments: HaltSoundMem's first arg against Music, DrawGraphAt's third against a
// background.
constexpr int White = 111;
constexpr int Music = 4242;
constexpr int Background = 777;
constexpr int Background2 = 778;

// Adds as 32-bit unsigned values and converts back, so a clock reading past INT_MAX comes out as
// the wrapped value instead of overflowing a signed int. wrapAdd(later, -earlier) gives the
// milliseconds between two readings even across the wrap.
int wrapAdd(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

// Index of the first call to op at or after from, or -1.
int findCall(const std::string& op, size_t from = 0) {
    // A plain scan; a from at or past the end of the record gives -1.
    for (size_t i = from; i < kit.calls.size(); i++)
        if (kit.calls[i].op == op) return static_cast<int>(i);
    return -1;
}

// Per frame of a WinMain run: the clock values read between one
// ProcessMessage and the next, split at the frame's PresentScreen.
struct FrameClock {
    std::vector<int> beforePresent;  // the stamp, then any FPS meter reading
    std::vector<int> afterPresent;   // the pacing wait's polls
    std::vector<KitCall> fpsDraws;
};

// Calls recorded before the first ProcessMessage (start-up) belong to no frame and are skipped.
// The frame whose ProcessMessage reports the window closed still gets an entry, so closeAtFrame
// 125 yields 126 frames. FPS draws are picked out by the "FPS " prefix of their text.
std::vector<FrameClock> framesOfRun() {
    std::vector<FrameClock> frames;
    bool presented = false;
    for (const KitCall& c : kit.calls) {
        if (c.op == "ProcessMessage") {
            frames.emplace_back();
            presented = false;
        }
        if (frames.empty()) continue;
        if (c.op == "PresentScreen") presented = true;
        if (c.op == "GetMillisecondCount")
            (presented ? frames.back().afterPresent : frames.back().beforePresent).push_back(c.args[0]);
        if (c.op == "DrawFormattedStringAt" && c.text.rfind("FPS ", 0) == 0) frames.back().fpsDraws.push_back(c);
    }
    return frames;
}

// SetUp gives every test a fresh kit and game state. Tests that loop over cases call it again at
// the top of each case.
class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        resetKit();
        initGameState();
        colorWhite = White;
        sounds[SoundBgm] = Music;
        imgBackground = Background;
        imgBackground2 = Background2;
    }

    // One frame run by hand, outside WinMain: the key state is rebuilt from exactly the listed
    // keys before the keyboard is read and the scene steps.
    static void frame(std::initializer_list<int> down) {
        releaseAllKeys();
        for (int k : down) pressKey(k);
        readKeyboard();
        runSceneStep();
    }
};

}  // namespace

// In each case presents counts the frames fully drawn before the end, and keyReads counts the
// frames that reached the keyboard. ESC in frame 2 reads keys in frames 0 to 2 but presents only 0
// and 1. A close reported in frame 2 stops before that frame reads keys, giving 2 of each.
TEST_F(Frame, LoopEndsByEscInMainMenuOrAClosedWindowAndRunsTheExitListOnce) {
    struct Case {
        const char* what;
        int escAt;      // frame in which ESC goes down, -1 never
        int closeAt;    // frame whose message pump reports the window gone
        int matchFrom;  // frame from which a live practice match runs, -1 never
        int presents;
        int keyReads;
    };
    const Case cases[] = {
        {"ESC in the main menu", 2, -1, -1, 2, 3},
        {"window closed in the main menu", -1, 2, -1, 2, 2},
        {"window closed in a live match", -1, 3, 1, 3, 3},
        {"ESC in the very first frame", 0, -1, -1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempRunTree tree;
        resetKit();
        kit.closeAtFrame = c.closeAt;
        // The hook runs for frame f before that frame reads the keyboard, so ESC pressed here is
        // seen in the same frame, and a match started here is live from that frame.
        kit.onFrame = [&](int f) {
            if (f == c.escAt) pressKey(KeyEscape);
            if (f == c.matchFrom) {
                scene = PracticeMatch;
                startMatch();
            }
        };
        EXPECT_EQ(WinMain(), 0);
        EXPECT_EQ(countCalls("PresentScreen"), c.presents);
        EXPECT_EQ(countCalls("GetAllKeyStates"), c.keyReads);
        EXPECT_EQ(countCalls("ShutdownLibrary"), 1);
        EXPECT_EQ(kit.calls.back().op, "ShutdownLibrary");
        // The profile is written on every clean end, whether by ESC or by a closed window.
        EXPECT_TRUE(std::filesystem::exists(tree.data("player.dat")));  // the profile was written
        // The last DrawStringAt comes after the last PresentScreen: the ESC frame drew its menu
        // and the loop then ended before presenting it.
        if (c.escAt >= 0) {
            // The ESC frame's menu was drawn but never presented.
            int lastPresent = -1;
            for (size_t i = 0; i < kit.calls.size(); i++)
                if (kit.calls[i].op == "PresentScreen") lastPresent = static_cast<int>(i);
            EXPECT_GT(findCall("DrawStringAt", lastPresent + 1), lastPresent);
        }
    }
}

// ChangeWindowMode must return exactly 0, or InitializeLibrary is never called. InitializeLibrary
// fails only on -1, so 5 still starts. A failed start loads nothing, never shuts the library down
// and writes no profile.
TEST_F(Frame, KitThatCannotBeSetUpEndsWithMinusOneAndNothingLoaded) {
    struct Case {
        int windowModeResult, initializeResult, wantResult;
    };
    const Case cases[] = {
        {-1, 0, -1},
        {1, 0, -1},
        {0, -1, -1},
        {0, 5, 0},  // only -1 is a failed start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.windowModeResult << ", " << c.initializeResult);
        TempRunTree tree;
        resetKit();
        kit.windowModeResult = c.windowModeResult;
        kit.initializeResult = c.initializeResult;
        // A started run ends at its first ProcessMessage, so only start-up and shutdown are
        // recorded.
        kit.closeAtFrame = 0;
        EXPECT_EQ(WinMain(), c.wantResult);
        bool started = c.wantResult == 0;
        EXPECT_EQ(countCalls("InitializeLibrary"), c.windowModeResult == 0 ? 1 : 0);
        EXPECT_EQ(countCalls("LoadGraphFromFile") > 0, started);
        EXPECT_EQ(countCalls("LoadFileToSoundMem") > 0, started);
        EXPECT_EQ(countCalls("MakeScreenColor") > 0, started);
        EXPECT_EQ(countCalls("ProcessMessage") > 0, started);
        EXPECT_EQ(countCalls("ShutdownLibrary"), started ? 1 : 0);
        EXPECT_EQ(std::filesystem::exists(tree.data("player.dat")), started);
    }
}

TEST_F(Frame, StartUpOrder) {
    TempRunTree tree;
    kit.closeAtFrame = 0;
    ASSERT_EQ(WinMain(), 0);
    ASSERT_GT(kit.calls.size(), 6u);
    EXPECT_EQ(kit.calls[0].op, "SetLogFileOutputFlag");
    EXPECT_EQ(kit.calls[0].args, std::vector<int>{0});
    EXPECT_EQ(kit.calls[1].op, "SetWindowIconResource");
    EXPECT_EQ(kit.calls[1].args, std::vector<int>{102});
    EXPECT_EQ(kit.calls[2].op, "SetWindowCaption");
    EXPECT_EQ(kit.calls[2].text, "ゾロぷにシミュレータ ver 0.84");
    EXPECT_EQ(kit.calls[3].op, "ChangeWindowMode");
    EXPECT_EQ(kit.calls[3].args, std::vector<int>{1});
    EXPECT_EQ(kit.calls[4].op, "InitializeLibrary");
    EXPECT_EQ(kit.calls[5].op, "SelectDrawTarget");
    EXPECT_EQ(kit.calls[5].args, std::vector<int>{TargetBackBuffer});
    // Assets, then colours and fonts, then the first frame.
    EXPECT_EQ(kit.calls[6].op, "LoadGraphFromFile");
    int firstColour = findCall("MakeScreenColor");
    int lastSound = -1;
    for (size_t i = 0; i < kit.calls.size(); i++)
        if (kit.calls[i].op == "LoadFileToSoundMem") lastSound = static_cast<int>(i);
    // Colours begin with the call right after the last sound load. The two font handles follow
    // three calls later, and the first frame's ProcessMessage comes right after them.
    EXPECT_EQ(lastSound + 1, firstColour);
    EXPECT_EQ(kit.calls[firstColour + 3].op, "CreateFontToHandle");
    EXPECT_EQ(kit.calls[firstColour + 4].op, "CreateFontToHandle");
    EXPECT_EQ(kit.calls[firstColour + 5].op, "ProcessMessage");
}

TEST_F(Frame, StartUpResetsTheRunState) {
    TempRunTree tree;
    frameCounter = 77;
    scene = VersusReplay;
    keyHold[KeyEnter] = 40;
    keyHold[0x1E] = 3;
    replayPos = 9;
    replayInput[0][0] = 3;
    replayInput[1][0] = 4;
    mainMenuCursor = 2;
    slotColumn = slotRow = slotNumber = 5;
    // Nulled list heads show that start-up relinks each one to itself, as an empty circular list.
    puniList.next = puniList.prev = nullptr;
    bombList.next = bombList.prev = nullptr;
    kit.closeAtFrame = 0;
    ASSERT_EQ(WinMain(), 0);
    EXPECT_EQ(frameCounter, 0);
    EXPECT_EQ(scene, MainMenu);
    for (int k = 0; k < 256; k++) EXPECT_EQ(keyHold[k], 0) << k;
    EXPECT_EQ(replayPos, 0);
    // ReplayEnd at position 0 marks each replay buffer as empty.
    EXPECT_EQ(replayInput[0][0], ReplayEnd);
    EXPECT_EQ(replayInput[1][0], ReplayEnd);
    EXPECT_EQ(mainMenuCursor, 0);
    EXPECT_EQ(slotColumn, 0);
    EXPECT_EQ(slotRow, 0);
    EXPECT_EQ(slotNumber, 0);
    EXPECT_EQ(puniList.next, &puniList);
    EXPECT_EQ(puniList.prev, &puniList);
    EXPECT_EQ(bombList.next, &bombList);
    EXPECT_EQ(bombList.prev, &bombList);
}

TEST_F(Frame, KeyHeldAtStartUpCountsOneInTheFirstFrame) {
    TempRunTree tree;
    // A stale hold count of 40 must not carry over: start-up clears it, and the first frame's read
    // counts the held key as 1. Frame 0 then acts on Enter at once, so the scene has moved to
    // PracticeMenu.
    keyHold[KeyEnter] = 40;
    pressKey(KeyEnter);
    kit.closeAtFrame = 1;
    ASSERT_EQ(WinMain(), 0);
    EXPECT_EQ(keyHold[KeyEnter], 1);
    EXPECT_EQ(scene, PracticeMenu);  // Enter acted on the main menu at once
}

TEST_F(Frame, HoldCountsCountFramesDownAndDropToZeroWhenUp) {
    // Key state byte per frame, and the hold count it gives.
    const std::pair<char, int> frames[] = {{1, 1}, {1, 2}, {1, 3}, {0, 0}, {1, 1}, {char(0x80), 0}, {2, 0}, {1, 1}};
    // Only a state byte of exactly 1 counts as down here: 0x80 and 2 both read as up and drop the
    // count to 0. The neighbouring key 0x38 is checked to stay untouched.
    for (auto [state, want] : frames) {
        kit.keys[0x39] = state;
        readKeyboard();
        EXPECT_EQ(keyHold[0x39], want) << "state " << int(state);
    }
    EXPECT_EQ(keyHold[0x38], 0);
}

TEST_F(Frame, MenuKeyRepeatRule) {
    std::vector<int> acts;
    // A held key acts when its hold count is 1, then again at 20 and every 4 frames after that, up
    // to 44 in this range.
    for (int h = 0; h <= 44; h++) {
        keyHold[KeyDown] = h;
        if (menuKeyActs(KeyDown)) acts.push_back(h);
    }
    EXPECT_EQ(acts, (std::vector<int>{1, 20, 24, 28, 32, 36, 40, 44}));
}

TEST_F(Frame, EscTransitionsOfTheSceneTable) {
    struct Case {
        int from;
        bool esc;
        int want;
        bool haltsMusic;
        int endMarkerIn;  // -1 none, 0 buffer 0, 2 both buffers
    };
    const Case cases[] = {
        {PracticeMenu, true, MainMenu, false, -1},
        {PracticeMatch, true, PracticeMenu, true, 0},
        {PracticeReplay, true, PracticeReplayLoad, true, -1},
        {PracticeReplayLoad, true, PracticeMenu, false, -1},
        {PracticeReplaySave, true, PracticeMenu, false, -1},
        {VersusMenu, true, MainMenu, false, -1},
        {VersusMatch, true, VersusMenu, true, 2},
        {VersusReplay, true, VersusReplayLoad, true, -1},
        {VersusReplayLoad, true, VersusMenu, false, -1},
        {VersusReplaySave, true, VersusMenu, false, -1},
        {OnlineMenu, true, MainMenu, false, -1},
        {KeyConfigMenu, true, MainMenu, false, -1},
        {KeyConfigPractice, true, KeyConfigMenu, false, -1},
        {KeyConfigVersus1P, true, KeyConfigMenu, false, -1},
        {KeyConfigVersus2P, true, KeyConfigMenu, false, -1},
        // Without ESC: a live match and a running replay go on, an ended replay leaves.
        {PracticeMatch, false, PracticeMatch, false, -1},
        {PracticeReplay, false, PracticeReplay, false, -1},
        {VersusReplay, false, VersusReplay, false, -1},
    };
    // endMarkerIn traces where ESC ends a recording. A practice match writes ReplayEnd into buffer
    // 0 alone, and a versus match writes it into both buffers. Either way the marker sits at
    // replayPos, one past the ESC frame's own recorded input.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scene " << c.from << (c.esc ? " ESC" : ""));
        SetUp();
        scene = c.from;
        if (c.from == PracticeMatch || c.from == VersusMatch || c.from == PracticeReplay || c.from == VersusReplay)
            startMatch();
        // Zeroed buffers hold ordinary input and no end marker, so a replay scene without ESC
        // keeps running. replayPos 5 moves the step away from index 0.
        std::memset(replayInput, 0, sizeof replayInput);
        replayPos = 5;
        clearCalls();
        keyHold[KeyEscape] = c.esc ? 1 : 0;
        EXPECT_EQ(runSceneStep(), 0);
        EXPECT_EQ(scene, c.want);
        auto halts = callsTo("HaltSoundMem");
        EXPECT_EQ(halts.size(), c.haltsMusic ? 1u : 0u);
        if (!halts.empty()) {
            EXPECT_EQ(halts[0].args[0], Music);
        }
        if (c.from == PracticeReplay || c.from == VersusReplay) {
            // A replay step consumes its frame's input before looking at ESC, so replayPos goes
            // from 5 to 6 in both cases.
            EXPECT_EQ(replayPos, 6);  // the frame's input byte was applied, ESC or not
        }
        if (c.endMarkerIn >= 0) {
            EXPECT_EQ(replayInput[0][replayPos], ReplayEnd);
            EXPECT_EQ(replayInput[1][replayPos], c.endMarkerIn == 2 ? ReplayEnd : 0);
            EXPECT_NE(replayInput[0][replayPos - 1], ReplayEnd);  // the ESC frame itself was recorded first
        } else {
            // The first 8 entries cover positions 5 and 6, where any marker written by this step
            // would land.
            for (int i = 0; i < 8; i++) {
                EXPECT_NE(replayInput[0][i], ReplayEnd) << i;
                EXPECT_NE(replayInput[1][i], ReplayEnd) << i;
            }
        }
    }
}

TEST_F(Frame, EndedReplayLeavesForItsPickerAndStillRunsTheRestOfTheRow) {
    const struct {
        int from, want, background;
    } cases[] = {
        {PracticeReplay, PracticeReplayLoad, Background},
        {VersusReplay, VersusReplayLoad, Background2},
    };
    // ReplayEnd at index 0 of both buffers ends the replay in its first step. The music is halted,
    // and the HUD background (Background for practice, Background2 for versus) is still drawn
    // after the halt, in that same step.
    for (auto c : cases) {
        SCOPED_TRACE(c.from);
        SetUp();
        scene = c.from;
        startMatch();
        replayInput[0][0] = ReplayEnd;
        replayInput[1][0] = ReplayEnd;
        clearCalls();
        runSceneStep();
        EXPECT_EQ(scene, c.want);
        int halt = findCall("HaltSoundMem");
        ASSERT_GE(halt, 0);
        EXPECT_EQ(kit.calls[halt].args[0], Music);
        // The HUD is drawn after the music stopped, in the same frame.
        int hud = -1;
        // Keeps the last matching draw found after the halt, so hud > halt holds only if the
        // background is drawn once the music has stopped.
        for (size_t i = halt; i < kit.calls.size(); i++)
            if (kit.calls[i].op == "DrawGraphAt" && kit.calls[i].args[2] == c.background) hud = static_cast<int>(i);
        EXPECT_GT(hud, halt);
    }
}

TEST_F(Frame, EscHeldDownActsOnce) {
    const struct {
        int from, want;
    } cases[] = {
        {PracticeMatch, PracticeMenu},
        {PracticeReplay, PracticeReplayLoad},
        {VersusMatch, VersusMenu},
        {KeyConfigPractice, KeyConfigMenu},
        {PracticeMenu, MainMenu},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.from);
        SetUp();
        scene = c.from;
        if (c.from == PracticeMatch || c.from == VersusMatch || c.from == PracticeReplay) {
            startMatch();
            // The first two input bytes are ordinary, so the replay's first step does not end on a
            // marker before ESC is seen.
            replayInput[0][0] = replayInput[1][0] = 0;
            replayInput[0][1] = replayInput[1][1] = 0;
        }
        pressKey(KeyEscape);
        readKeyboard();
        EXPECT_EQ(runSceneStep(), 0);
        ASSERT_EQ(scene, c.want);
        // ESC stays pressed, so each later read raises its hold count to 2, 3 and 4. Only a count
        // of 1 acts, so the scene stays put and a held ESC in the main menu does not end the
        // program.
        for (int f = 0; f < 3; f++) {
            readKeyboard();
            EXPECT_EQ(runSceneStep(), 0);  // held ESC does not end the program from the main menu
            EXPECT_EQ(scene, c.want);
        }
    }
}

TEST_F(Frame, FramesWait16MsInPhases0To2Of60And17Otherwise) {
    TempRunTree tree;
    // Starting 1000 ms below INT_MAX, the 125 frames, each 16 or 17 ms long, carry the clock past
    // the wrap.
    kit.clock = INT_MAX - 1000;  // the run crosses the clock's wrap-around
    kit.closeAtFrame = 125;
    ASSERT_EQ(WinMain(), 0);
    auto frames = framesOfRun();
    ASSERT_EQ(frames.size(), 126u);
    for (int f = 0; f < 125; f++) {
        SCOPED_TRACE(f);
        const FrameClock& fc = frames[f];
        ASSERT_FALSE(fc.beforePresent.empty());
        ASSERT_FALSE(fc.afterPresent.empty());
        // Frame 61 has phase 1 and lasts 16 ms; frame 63 has phase 3 and lasts 17. Each frame's
        // length runs from its stamp (the first clock read before the present) to the last poll of
        // its wait.
        int phase = f % 60;
        int length = phase <= 2 ? 16 : 17;
        int stamp = fc.beforePresent[0];
        EXPECT_EQ(wrapAdd(fc.afterPresent.back(), -stamp), length);
        EXPECT_LE(fc.afterPresent.size(), 4u);  // slept through the wait, polled only its end
    }
    // The 125 frames completed before the close each advanced the counter once.
    EXPECT_EQ(frameCounter, 125);
}

TEST_F(Frame, WaitSleepsThenNapsToItsMillisecondMeasuredFromItsOwnStamp) {
    struct Case {
        const char* what;
        int counter, stamp, clockAtWait, clockStep, wantLastPoll;
        bool sleeps;
    };
    const Case cases[] = {
        {"phase 0", 0, 1000, 1001, 1, 1016, true},
        {"phase 62", 62, 1000, 1001, 1, 1016, true},
        {"phase 3", 3, 1000, 1001, 1, 1017, true},
        {"phase 59", 59, 1000, 1001, 1, 1017, true},
        {"across the wrap-around", 10, INT_MAX - 5, INT_MAX - 4, 1, wrapAdd(INT_MAX - 5, 17), true},
        {"work outlasted the frame", 10, 1000, 1040, 1, 1040, false},
        {"outlasted across the wrap-around", 10, INT_MAX - 2, wrapAdd(INT_MAX, 20), 1,
         wrapAdd(INT_MAX, 20), false},
        {"one millisecond left", 10, 1000, 1016, 1, 1017, false},
        {"the clock moves only while waiting", 10, 1000, 1001, 0, 1017, true},
        {"two left, the clock moving only while waiting", 1, 1000, 1014, 0, 1016, false},
    };
    // Trace of "phase 0": stamp 1000 with a 16 ms frame and the clock at 1001 leaves 15 ms. The
    // wait sleeps for at most 13 ms, naps the last two one millisecond at a time and polls last at
    // 1016. With the clock at 1040 the frame is already over: one poll, no wait. With two left
    // (1014 of 1016), nothing is slept and both milliseconds are napped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetKit();
        frameCounter = c.counter;
        kit.clock = c.clockAtWait;
        kit.clockStep = c.clockStep;
        waitFrame(c.stamp);
        auto polls = callsTo("GetMillisecondCount");
        ASSERT_FALSE(polls.empty());
        EXPECT_EQ(polls.back().args[0], c.wantLastPoll);
        EXPECT_EQ(countCalls("WaitMilliseconds") > 0, c.sleeps);
        // Each poll after the first follows a wait (no spinning); a sleep
        // leaves the last two milliseconds, which are napped one at a time.
        const int length = c.counter % 60 <= 2 ? 16 : 17;
        int remaining = 0;
        std::string previous;
        for (const KitCall& call : kit.calls) {
            if (call.op == "GetMillisecondCount") {
                EXPECT_NE(previous, "GetMillisecondCount") << "polled twice without waiting";
                // Remaining time is recomputed at every poll and measured from the stamp passed
                // in, not from when the wait began.
                remaining = length - wrapAdd(call.args[0], -c.stamp);
            } else if (call.op == "WaitMilliseconds") {
                EXPECT_GT(call.args[0], 0);
                EXPECT_LE(call.args[0], remaining - 2);
            } else if (call.op == "WaitForNextMillisecond") {
                EXPECT_GT(remaining, 0);
                EXPECT_LE(remaining, 2);
            }
            previous = call.op;
        }
    }
}

// The meter's state lives for the whole run and nothing resets it, so the
// start of a run is looked at in a process of its own.
TEST(FrameDeathTest, FpsMeterShowsNothingUntilTheFiftiethFrame) {
    // The threadsafe style re-runs the test binary for the child, so the meter starts from a fresh
    // process instead of the state earlier tests left.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [] {
        std::string errors;
        {
            TempRunTree tree;
            resetKit();
            kit.closeAtFrame = 120;
            WinMain();
        }
        auto frames = framesOfRun();
        for (int f = 0; f < 49; f++)
            if (!frames[f].fpsDraws.empty()) errors += "drawn in frame " + std::to_string(f) + "\n";
        // Frame 0 read the cycle start after its stamp, frame 49 the cycle end.
        int start = frames[0].beforePresent.at(1);
        int end = frames[49].beforePresent.at(1);
        char want[32];
        // Per the meter's rule, a span of 833 ms from frame 0 to frame 49 gives 1000 / 16.66 and
        // shows "FPS 60.0".
        std::snprintf(want, sizeof want, "FPS %.1f", 1000 / (wrapAdd(end, -start) * 0.02));
        for (int f = 49; f < 120; f++) {
            if (frames[f].fpsDraws.size() != 1) {
                errors += "no single FPS draw in frame " + std::to_string(f) + "\n";
                continue;
            }
            const KitCall& d = frames[f].fpsDraws[0];
            // Frames 49 to 98 show the first cycle's rate. Later frames may show a newer cycle's
            // rate, so only their place and colour are checked.
            if (f < 99 && d.text != want) errors += "frame " + std::to_string(f) + " shows " + d.text + ", not " + want + "\n";
            if (d.args != std::vector<int>{565, 460, colorWhite}) errors += "drawn at the wrong place or colour\n";
        }
        std::fputs(errors.c_str(), stderr);
        // Only the exit code leaves the child; the error lines on stderr show up in the failure
        // message.
        _exit(errors.empty() ? 0 : 1);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

TEST_F(Frame, FpsMeterReads1000OverAFiftiethOfItsFirstToFiftiethFrameSpan) {
    // Bring the meter to the start of a cycle, whatever earlier frames left:
    // the cycle's end and the next start both read the clock.
    kit.clockStep = 0;
    // A cycle that starts near INT_MAX - 500 and lasts 49 × 17 = 833 ms crosses the wrap.
    const int base = INT_MAX - 500;  // the first cycle crosses the wrap-around
    bool readBefore = false;
    int start = 0;
    for (int i = 0;; i++) {
        ASSERT_LT(i, 120);
        kit.clock = wrapAdd(base, i);
        size_t before = kit.calls.size();
        drawFps();
        bool read = findCall("GetMillisecondCount", before) >= 0;
        if (read && readBefore) {
            start = kit.clock;
            break;
        }
        readBefore = read;
    }
    struct Cycle {
        int frameMs;
        const char* want;
    };
    // The rate is 1000 over a fiftieth of 49 frames' span: 49 × 20 = 980 ms gives 1000 / 19.6 =
    // 51.02, shown as "FPS 51.0"; 49 × 16 = 784 gives 63.78, shown as "FPS 63.8".
    const Cycle cycles[] = {{17, "FPS 60.0"}, {20, "FPS 51.0"}, {16, "FPS 63.8"}};
    const char* shown = nullptr;
    for (const Cycle& c : cycles) {
        SCOPED_TRACE(c.want);
        for (int n = 1; n <= 49; n++) {
            clearCalls();
            kit.clock = wrapAdd(start, c.frameMs * n);
            drawFps();
            auto draws = callsTo("DrawFormattedStringAt");
            // Within the first cycle, what is drawn before its end depends on earlier frames and
            // is not checked. Later cycles must keep repeating the rate shown last.
            if (n < 49) {
                // The rate changes only at the end of a cycle.
                if (shown) {
                    ASSERT_EQ(draws.size(), 1u);
                    EXPECT_EQ(draws[0].text, shown);
                }
                continue;
            }
            ASSERT_EQ(draws.size(), 1u);
            EXPECT_EQ(draws[0].text, c.want);
            EXPECT_EQ(draws[0].args, (std::vector<int>{565, 460, White}));
        }
        shown = c.want;
        // The next frame opens a new cycle: it reads its start.
        clearCalls();
        // A new cycle starting 3 ms later reads the clock once and still draws the previous rate
        // until its own end.
        start = wrapAdd(kit.clock, 3);
        kit.clock = start;
        drawFps();
        ASSERT_EQ(countCalls("GetMillisecondCount"), 1);
        ASSERT_EQ(callsTo("DrawFormattedStringAt").at(0).text, shown);
    }
}
