// Start-up, the message pump (closing, SIGHUP, focus, keys held at the
// focus) and the name entry fed with real SDL events.
#include <X11/keysym.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit_fixture.h"

// ChangeWindowMode(1) must return 0 and ChangeWindowMode(0) nonzero; KitTest::SetUp asks for mode
// 1 before every start.
TEST(KitStart, OnlyWindowModeIsAccepted) {
    EXPECT_EQ(ChangeWindowMode(1), 0);
    EXPECT_NE(ChangeWindowMode(0), 0);
}

TEST(KitStart, NoWindowFailsWithOneLineSayingWhy) {
    // The old value is saved before pointing SDL at a video driver that does not exist, because
    // KitTest::SetUp and later tests read the same variable.
    const char* old = std::getenv("SDL_VIDEODRIVER");
    std::string saved = old ? old : "";
    setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
    testing::internal::CaptureStderr();
    int result = InitializeLibrary();
    std::string err = testing::internal::GetCapturedStderr();
    // The variable is restored before any assertion, so an ASSERT that returns early cannot leave
    // the bogus driver set for later tests.
    if (old) {
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_VIDEODRIVER");
    }
    EXPECT_EQ(result, -1);
    ASSERT_FALSE(err.empty());
    // The only newline must be the last character: a 10-character message ending in its one
    // newline has it at index 9, which is size - 1; a second line or a missing newline fails.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    // After a failed start the pump must still return nonzero, the same ending signal the
    // closed-window tests expect.
    EXPECT_NE(ProcessMessage(), 0);
}

// Events pushed from a timer thread arrive while the kit is inside a call.
struct EventScript {
    // Filled before the timer is added; the timer thread only reads it, and pushes each element in
    // order.
    std::vector<SDL_Event> events;
    // Atomic because the timer thread writes it while the test thread reads it; it becomes true
    // only after every event has been pushed.
    std::atomic<bool> sent{false};
};

// Runs on SDL's timer thread; returning 0 tells SDL not to schedule the timer again, so the script
// is sent once.
static Uint32 sendScript(Uint32, void* param) {
    EventScript* script = static_cast<EventScript*>(param);
    for (SDL_Event& e : script->events) SDL_PushEvent(&e);
    script->sent = true;
    return 0;
}

static SDL_Event windowEvent(Uint8 what) {
    // Zeroing first leaves every field that is not set below at 0, including key.repeat, which one
    // test sets to 1 on purpose.
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

static SDL_Event textEvent(const char8_t* utf8) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    // Copying at most size - 1 bytes leaves the last byte as the zero from memset, so the text
    // stays terminated.
    std::strncpy(e.text.text, reinterpret_cast<const char*>(utf8), sizeof e.text.text - 1);
    return e;
}

static SDL_Event keyEvent(SDL_Keycode key) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    // Both keycode and scancode are filled from the same key under the current layout, so the kit
    // sees one consistent key whichever field it reads.
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    return e;
}

static SDL_Event quitEvent() {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_QUIT;
    return e;
}

using KitEvents = KitTest;

// Before SDL_QUIT both calls return 0; after one quit event every later ProcessMessage and
// ClearScreenToBackColor must return nonzero, so the closed state persists after the event has
// been consumed.
TEST_F(KitEvents, ClosedWindowIsReportedFromThenOn) {
    EXPECT_EQ(ProcessMessage(), 0);
    EXPECT_EQ(ClearScreenToBackColor(), 0);
    SDL_Event quit = quitEvent();
    SDL_PushEvent(&quit);
    EXPECT_NE(ProcessMessage(), 0);
    EXPECT_NE(ProcessMessage(), 0);
    EXPECT_NE(ClearScreenToBackColor(), 0);
}

TEST_F(KitEvents, KeyTappedWithinAFrameShowsInTheNextRead) {
    // Down and up again before the frame reads the keyboard.
    SDL_Event down = keyEvent(SDLK_a), right = keyEvent(SDLK_RIGHT);
    SDL_PushEvent(&down);
    SDL_PushEvent(&right);
    // Both key-downs are queued before this call, so one ProcessMessage drains both.
    ASSERT_EQ(ProcessMessage(), 0);
    char keys[256];
    GetAllKeyStates(keys);
    // Exactly the two slots named here must read 1; the other 254 of the 256 must read 0.
    for (int k = 0; k < 256; k++) EXPECT_EQ(keys[k], (k == 0x1E || k == KeyRight) ? 1 : 0) << k;
    // No key-up was pushed, yet after another frame with no events the slot for a must be back at
    // 0.
    ProcessMessage();
    GetAllKeyStates(keys);
    EXPECT_EQ(keys[0x1E], 0) << "a tap shows once";
}

TEST_F(KitEvents, LostFocusHoldsTheGameUntilFocusReturns) {
    SDL_Event lost = windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    // Focus loss is queued before the call, and the regain comes only from the timer 100 ms later.
    SDL_PushEvent(&lost);
    EventScript script;
    script.events = {windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)};
    SDL_TimerID timer = SDL_AddTimer(100, sendScript, &script);
    // SDL_AddTimer returns 0 on failure, and without the timer focus would never return.
    ASSERT_NE(timer, 0);
    EXPECT_EQ(ProcessMessage(), 0);
    EXPECT_TRUE(script.sent) << "returned while the window was still in the background";
    // With focus back it no longer waits.
    EXPECT_EQ(ProcessMessage(), 0);
}

// A quit arriving while the kit waits for focus must end the wait and report the ended loop.
TEST_F(KitEvents, ClosingInTheBackgroundEndsTheWait) {
    SDL_Event lost = windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    SDL_PushEvent(&lost);
    EventScript script;
    script.events = {quitEvent()};
    ASSERT_NE(SDL_AddTimer(50, sendScript, &script), 0);
    EXPECT_NE(ProcessMessage(), 0);
    EXPECT_TRUE(script.sent);
}

TEST_F(KitEvents, NameEntryTakesTypedTextUntilEnter) {
    PresentScreen();
    EventScript script;
    // 練 is followed by Backspace and is missing from the expected name, so Backspace must remove
    // the whole multi-byte character; the text after Return must be ignored.
    script.events = {textEvent(u8"ab"),        textEvent(u8"練"),      keyEvent(SDLK_BACKSPACE),
                     textEvent(u8"ぷに"),      keyEvent(SDLK_ESCAPE),  textEvent(u8"cdefghijk"),
                     textEvent(u8"x"),         keyEvent(SDLK_RETURN),  textEvent(u8"late")};
    ASSERT_NE(SDL_AddTimer(50, sendScript, &script), 0);
    char name[20];
    // Filling with '#' makes visible every byte the entry writes beyond its result.
    std::memset(name, '#', sizeof name);
    EXPECT_EQ(InputStringModal(100, 35, 12, name, 0), 0);
    // ab + ぷに = 6 bytes; cdefghijk would make 15, so only cdefgh fit and
    // x is refused; ESC changed nothing.
    EXPECT_EQ(std::string(name), "abぷにcdefgh");
    for (int i = 13; i < 20; i++) EXPECT_EQ(name[i], '#') << i;
    // Ending the entry with Return must leave the pump running.
    EXPECT_EQ(ProcessMessage(), 0);
}

TEST_F(KitEvents, KeypadEnterEndsTheEntryToo) {
    PresentScreen();
    EventScript script;
    script.events = {textEvent(u8"ゾロ"), keyEvent(SDLK_KP_ENTER)};
    ASSERT_NE(SDL_AddTimer(50, sendScript, &script), 0);
    // The result is "ゾロ", not "playerゾロ": typed text replaces what the buffer held instead of
    // being appended.
    char name[13] = "player";
    InputStringModal(440, 35, 12, name, 0);
    EXPECT_EQ(std::string(name), "ゾロ");
}

TEST_F(KitEvents, ClosingDuringTheEntryLeavesTheBufferAlone) {
    PresentScreen();
    EventScript script;
    // The text is typed before the quit, yet the buffer must still read "player".
    script.events = {textEvent(u8"new"), quitEvent()};
    ASSERT_NE(SDL_AddTimer(50, sendScript, &script), 0);
    char name[13] = "player";
    InputStringModal(100, 35, 12, name, 0);
    EXPECT_EQ(std::string(name), "player");
    EXPECT_NE(ProcessMessage(), 0);
    EXPECT_NE(ClearScreenToBackColor(), 0);
}

TEST_F(KitEvents, HeldEnterRepeatingDoesNotEndTheEntry) {
    // The entry opens while the menu's Enter is still down; the keyboard's
    // auto-repeat of that Enter must not end it with nothing typed.
    PresentScreen();
    SDL_Event repeated = keyEvent(SDLK_RETURN);
    // repeat = 1 marks an SDL auto-repeat; the two repeated Returns must be skipped, and only the
    // last Return, with repeat 0 from the zeroed event, ends the entry.
    repeated.key.repeat = 1;
    EventScript script;
    script.events = {repeated, repeated, textEvent(u8"zp"), keyEvent(SDLK_RETURN)};
    ASSERT_NE(SDL_AddTimer(50, sendScript, &script), 0);
    char name[13] = "player";
    EXPECT_EQ(InputStringModal(100, 35, 12, name, 0), 0);
    EXPECT_EQ(std::string(name), "zp");
}

// SDL's own threads block SIGHUP: a hangup sent to the process, as the
// terminal sends it, reaches the game's thread.
static Uint32 sendHangup(Uint32, void*) {
    // kill on the own pid sends a process-directed signal, which the kernel delivers to a thread
    // that does not block SIGHUP.
    kill(getpid(), SIGHUP);
    return 0;
}

static bool hangupHandlerIs(void (*handler)(int)) {
    struct sigaction now;
    // A null new action makes sigaction only read the current disposition. With SA_SIGINFO set,
    // the handler lives in sa_sigaction rather than sa_handler, so such a disposition never
    // matches.
    sigaction(SIGHUP, nullptr, &now);
    return !(now.sa_flags & SA_SIGINFO) && now.sa_handler == handler;
}

TEST_F(KitEvents, HangupEndsTheLoopLikeAClosedWindow) {
    // Raised here, the signal is handled before the call; the loop must end as on SDL_QUIT and
    // stay ended.
    kill(getpid(), SIGHUP);
    EXPECT_NE(ProcessMessage(), 0);
    EXPECT_NE(ProcessMessage(), 0);
    EXPECT_NE(ClearScreenToBackColor(), 0);
}

TEST_F(KitEvents, HangupInTheBackgroundEndsTheWait) {
    SDL_Event lost = windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    SDL_PushEvent(&lost);
    // The focus comes back late, so a wait that misses the signal fails
    // the test instead of hanging it.
    EventScript late;
    late.events = {windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)};
    SDL_TimerID net = SDL_AddTimer(3000, sendScript, &late);
    ASSERT_NE(SDL_AddTimer(50, sendHangup, nullptr), 0);
    EXPECT_NE(ProcessMessage(), 0);
    // late.sent still false means ProcessMessage returned before the 3-second focus event, so the
    // hangup ended the wait.
    EXPECT_FALSE(late.sent) << "the wait went on until the focus came back";
    // The timer is removed so it cannot fire into the stack-local script after the test returns.
    SDL_RemoveTimer(net);
}

TEST_F(KitEvents, HangupDuringTheEntryLeavesTheBufferAlone) {
    PresentScreen();
    EventScript script, late;
    script.events = {textEvent(u8"new")};
    late.events = {keyEvent(SDLK_RETURN)};
    ASSERT_NE(SDL_AddTimer(50, sendScript, &script), 0);
    // The hangup at 150 ms falls after the text at 50 ms and long before the Return at 3 s.
    ASSERT_NE(SDL_AddTimer(150, sendHangup, nullptr), 0);
    SDL_TimerID net = SDL_AddTimer(3000, sendScript, &late);
    char name[13] = "player";
    // A hangup must end the entry with -1 and leave the buffer untouched.
    EXPECT_EQ(InputStringModal(100, 35, 12, name, 0), -1);
    EXPECT_EQ(std::string(name), "player");
    EXPECT_NE(ProcessMessage(), 0);
    SDL_RemoveTimer(net);
}

TEST_F(KitEvents, HangupIsCaughtOnlyWhileStartedAndNotUnderNohup) {
    // While started, SIGHUP must have a handler other than the default.
    EXPECT_FALSE(hangupHandlerIs(SIG_DFL));
    // Shutting down must put back the disposition found at start, here SIG_DFL.
    ShutdownLibrary();
    EXPECT_TRUE(hangupHandlerIs(SIG_DFL)) << "the default was not restored";
    // nohup: the terminal closing must not end the game.
    signal(SIGHUP, SIG_IGN);
    ASSERT_EQ(InitializeLibrary(), 0);
    EXPECT_TRUE(hangupHandlerIs(SIG_IGN));
    kill(getpid(), SIGHUP);
    EXPECT_EQ(ProcessMessage(), 0);
    ShutdownLibrary();
    EXPECT_TRUE(hangupHandlerIs(SIG_IGN));
    // The default is restored so later tests start from SIG_DFL.
    signal(SIGHUP, SIG_DFL);
}

TEST_F(KitEvents, KeysymsFindTheKeysThatTypeThem) {
    // The dummy driver's layout is US.
    struct Case {
        unsigned long keysym;
        SDL_Scancode scancode;
    };
    // XK_KP_Home and XK_KP_7 are the same keypad key without and with Num Lock, so both map to
    // KP_7.
    const Case cases[] = {
        {XK_Return, SDL_SCANCODE_RETURN},    {XK_KP_Enter, SDL_SCANCODE_KP_ENTER},
        {XK_Escape, SDL_SCANCODE_ESCAPE},    {XK_Up, SDL_SCANCODE_UP},
        {XK_Shift_R, SDL_SCANCODE_RSHIFT},   {XK_Control_L, SDL_SCANCODE_LCTRL},
        {XK_F12, SDL_SCANCODE_F12},          {XK_BackSpace, SDL_SCANCODE_BACKSPACE},
        {XK_KP_Home, SDL_SCANCODE_KP_7},     {XK_KP_7, SDL_SCANCODE_KP_7},
        {XK_Henkan, SDL_SCANCODE_INTERNATIONAL4},
        // Keys that type a character are found through the layout.
        {XK_a, SDL_SCANCODE_A},              {XK_space, SDL_SCANCODE_SPACE},
        {XK_1, SDL_SCANCODE_1},              {XK_backslash, SDL_SCANCODE_BACKSLASH},
        {XK_semicolon, SDL_SCANCODE_SEMICOLON},
        // Nothing on this layout types them, or they are no key at all.
        {XK_eacute, SDL_SCANCODE_UNKNOWN},   {XK_Hangul, SDL_SCANCODE_UNKNOWN},
        {0 /* NoSymbol */, SDL_SCANCODE_UNKNOWN}, {XK_VoidSymbol, SDL_SCANCODE_UNKNOWN},
    };
    // On failure the keysym is printed in hex, the way X11 keysyms are usually written.
    for (const Case& c : cases) EXPECT_EQ(scancodeOfKeysym(c.keysym), c.scancode) << std::hex << c.keysym;
}
