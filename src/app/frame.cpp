/*
 * Runs the program: WinMain starts the kit, loads the profile and assets, resets the game state,
 * then loops through pollFrame, runSceneStep, drawFps, PresentScreen and waitFrame until the kit's
 * message or clear call fails or ESC is pressed in the main menu. keyHold counts how many frames
 * in a row each key has been down, so the scene steps test for 1 to act once per press. The global
 * scene chooses which row of the scene table runs, and a step that changes it takes effect from
 * the next frame. The FPS meter and the pacing both read the kit's millisecond clock through the
 * wrapping difference below.
 */
#include "app/frame.h"

#include <cstdint>

#include "app/menus.h"
#include "match/bombs.h"
#include "match/drawing.h"
#include "match/input_stream.h"
#include "match/player_update.h"
#include "match/puni.h"
#include "platform/kit.h"
#include "replay/replays.h"
#include "state/assets.h"
#include "state/profile.h"

// fpsFrameCount runs 0..49: the cycle start is stamped on count 0 and the end on count 49, after
// which the count starts over.
static int fpsFrameCount;
static int fpsCycleStart;
static int fpsCycleEnd;
static double fpsRate;

// Millisecond difference of two readings of the wrapping 32-bit clock.
static int clockDifference(int later, int earlier) {
    // Subtracting as unsigned and reading the result as signed keeps the gap right across a wrap:
    // later 5 and earlier -3 give 8.
    return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

void readKeyboard() {
    char states[256];
    GetAllKeyStates(states);
    for (int k = 0; k < 256; k++) {
        // Only a state of exactly 1 counts as down; anything else resets the hold, so a key held
        // for three frames reads 1, 2, 3.
        if (states[k] == 1) {
            keyHold[k]++;
        } else {
            keyHold[k] = 0;
        }
    }
}

int pollFrame() {
    // Either failure makes WinMain leave its loop; the keyboard is read only after both succeed.
    if (ProcessMessage() != 0) return -1;
    if (ClearScreenToBackColor() != 0) return -1;
    readKeyboard();
    return 0;
}

void drawFps() {
    if (fpsFrameCount == 0) fpsCycleStart = GetMillisecondCount(0);
    if (fpsFrameCount == 49) {
        fpsCycleEnd = GetMillisecondCount(0);
        // The gap is multiplied by 0.02 to get a frame length and then divided into 1000: a gap of
        // 833 ms gives 16.66 ms and 60.0 FPS.
        fpsRate = 1000.0 / (clockDifference(fpsCycleEnd, fpsCycleStart) * 0.02);
        fpsFrameCount = 0;
    } else {
        fpsFrameCount++;
    }
    // fpsRate stays 0 until the first cycle completes, so nothing is drawn for the first 50
    // frames.
    if (fpsRate != 0) DrawFormattedStringAt(565, 460, colorWhite, "FPS %.1f", fpsRate);
}

void waitFrame(int stamp) {
    int phase = frameCounter % 60;
    // Three 16 ms frames and fifty-seven 17 ms frames make each 60-frame cycle 48 + 969 = 1017 ms.
    int frameLength = (phase == 0 || phase == 1 || phase == 2) ? 16 : 17;
    for (;;) {
        // Measured from the stamp taken before the scene step, so the time spent updating and
        // drawing counts toward the frame's length.
        int remaining = frameLength - clockDifference(GetMillisecondCount(0), stamp);
        if (remaining <= 0) return;
        // A sleep can end late, so it leaves two milliseconds; those are
        // napped one at a time so that the frame still ends on its millisecond.
        if (remaining > 2) {
            WaitMilliseconds(remaining - 2);
        } else {
            WaitForNextMillisecond();
        }
    }
}

void initGameState() {
    frameCounter = 0;
    for (int& h : keyHold) h = 0;
    // Empty lists are heads that point at themselves; the list walks stop when they come back to
    // the head.
    puniList.next = puniList.prev = &puniList;
    bombList.next = bombList.prev = &bombList;
    scene = MainMenu;
    replayPos = 0;
    // ReplayEnd in slot 0 marks both input buffers as holding no replay.
    replayInput[0][0] = ReplayEnd;
    replayInput[1][0] = ReplayEnd;
    resetReplaySlots();
    resetMainMenu();
    resetPracticeMenu();
    resetVersusMenu();
    resetOnline();
}

static void leaveReplay(int loadScene) {
    HaltSoundMem(sounds[SoundBgm]);
    scene = loadScene;
}

int runSceneStep() {
    // Read once, before the step runs, and only on the first frame of a press, so a held ESC does
    // not walk back through several screens.
    const bool esc = keyHold[KeyEscape] == 1;
    switch (scene) {
        case MainMenu:
            updateMainMenu();
            drawMainMenu();
            if (esc) return 1;
            break;
        case PracticeMenu:
            updatePracticeMenu();
            drawPracticeMenu();
            if (esc) scene = MainMenu;
            break;
        case PracticeMatch:
            updatePlayers();
            updatePunis();
            ageBombs();
            recordPracticeFrame();
            drawPracticeHud();
            drawBombs();
            drawMatchObjects();
            if (esc) {
                HaltSoundMem(sounds[SoundBgm]);
                scene = PracticeMenu;
                // Ends the recorded input at the current position, so a later save or playback
                // stops there.
                replayInput[0][replayPos] = ReplayEnd;
            }
            break;
        case PracticeReplay:
            // The end of playback is checked before the update: in that frame the match is still
            // updated and drawn once while the scene already reads the load screen.
            if (playPracticeFrame() == 0 || esc) leaveReplay(PracticeReplayLoad);
            updatePlayers();
            updatePunis();
            ageBombs();
            drawPracticeHud();
            drawBombs();
            drawMatchObjects();
            break;
        case PracticeReplayLoad:
        case PracticeReplaySave:
            updateReplaySlots();
            drawReplaySlots();
            if (esc) scene = PracticeMenu;
            break;
        case VersusMenu:
            updateVersusMenu();
            drawVersusMenu();
            if (esc) scene = MainMenu;
            break;
        case VersusMatch:
            updatePlayers();
            updatePunis();
            ageBombs();
            recordVersusFrame();
            drawVersusHud();
            drawBombs();
            drawMatchObjects();
            if (esc) {
                HaltSoundMem(sounds[SoundBgm]);
                scene = VersusMenu;
                replayInput[0][replayPos] = ReplayEnd;
                replayInput[1][replayPos] = ReplayEnd;
            }
            break;
        case VersusReplay:
            if (playVersusFrame() == 0 || esc) leaveReplay(VersusReplayLoad);
            updatePlayers();
            updatePunis();
            ageBombs();
            drawVersusHud();
            drawBombs();
            drawMatchObjects();
            break;
        case VersusReplayLoad:
        case VersusReplaySave:
            updateReplaySlots();
            drawReplaySlots();
            if (esc) scene = VersusMenu;
            break;
        case OnlineMenu:
            updateOnline();
            drawOnline();
            if (esc) scene = MainMenu;
            break;
        case KeyConfigMenu:
            updateKeyConfigMenu();
            drawKeyConfigMenu();
            if (esc) scene = MainMenu;
            break;
        case KeyConfigPractice:
        case KeyConfigVersus1P:
        case KeyConfigVersus2P:
            captureKeyBinding();
            drawKeyCapture();
            if (esc) scene = KeyConfigMenu;
            break;
        default:
            break;
    }
    // Only ESC in the main menu returns 1; every other row returns 0.
    return 0;
}

int WinMain() {
    SetLogFileOutputFlag(0);
    SetWindowIconResource(102);
    SetWindowCaption("ゾロぷにシミュレータ ver 0.84");
    if (ChangeWindowMode(1) != 0) return -1;
    if (InitializeLibrary() == -1) return -1;
    SelectDrawTarget(TargetBackBuffer);

    loadProfile();
    loadAssets();
    initGameState();
    createColorsAndFonts();

    while (pollFrame() == 0) {
        // The stamp is taken after pollFrame, so message handling, clearing and the keyboard read
        // fall outside the paced frame length.
        int stamp = GetMillisecondCount(0);
        // Breaking here skips the present and the wait; saveProfile and ShutdownLibrary still run
        // below.
        if (runSceneStep()) break;
        drawFps();
        PresentScreen();
        waitFrame(stamp);
        // Advanced after the wait, so waitFrame picked its 16 or 17 ms from this frame's number.
        frameCounter++;
    }

    saveProfile();
    ShutdownLibrary();
    return 0;
}
