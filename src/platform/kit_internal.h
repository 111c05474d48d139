// Inside the SDL kit: the records its files share, and the pure functions
// (text conversion, key numbering, the name entry's editing rules) that the
// kit tests exercise without a window.
#pragma once

#include <SDL.h>

#include <string>

constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 480;

// The window and the two pictures: the one being drawn and the one last shown.
struct SdlKitState {
    bool started;
    bool closed;         // the window has been closed (or SIGINT/SIGTERM/SIGHUP)
    bool inactive;       // focus lost and not yet regained
    bool windowed;       // ChangeWindowMode(1) was seen
    bool wantIcon;       // SetWindowIconResource(102) was seen
    std::string caption; // Shift-JIS, as the game passed it
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* drawTarget;    // the back buffer
    SDL_Texture* lastPresented; // shown by the last PresentScreen
    SDL_Texture* entryPicture;  // scratch picture for the name entry
    unsigned char keyTable[SDL_NUM_SCANCODES];
    // Keys that went down since the last GetAllKeyStates: a tap shorter
    // than a frame still shows for one frame.
    unsigned char tapped[SDL_NUM_SCANCODES];
    int blendAlpha;             // image opacity 0..255
};

extern SdlKitState sdlKit;

// Colour value <-> components (the value MakeScreenColor hands out).
SDL_Color unpackColor(int colour);

// Shift-JIS (CP932) -> UTF-8. Reads at most byteCount bytes (all up to the
// NUL when byteCount < 0) and stops at a NUL; bytes that are not CP932 become
// U+FFFD.
std::string cp932ToUtf8(const char* text, int byteCount);
// One character's Shift-JIS form: returns its byte count (1 or 2) into out,
// or 0 when the character has none. utf8 holds exactly one character.
int utf8CharToCp932(const char* utf8, int utf8Bytes, char out[2]);
// Length in bytes of the UTF-8 character starting with this byte (1 for a
// stray byte, so callers always advance).
int utf8CharLength(unsigned char lead);

// Our key number (DirectInput numbering) of a physical key. layoutKey is what
// the current layout types on that key, which tells a Japanese keyboard's
// ^ @ : keys apart from = [ '. 0 for keys the game cannot see.
int keyCodeOfScancode(SDL_Scancode scancode, SDL_Keycode layoutKey);
// Fills sdlKit.keyTable for the current layout.
void buildKeyTable();

// Keys already down when the window gains the focus, which SDL does not
// report. The scancode of the key that types an X keysym in the current
// layout, or SDL_SCANCODE_UNKNOWN.
SDL_Scancode scancodeOfKeysym(unsigned long keysym);
// Reads which keys are down (under X11 only) and follows those SDL missed.
void noteKeysHeldAtFocus();
void forgetKeysHeldAtFocus();
// SDL_QUIT (SIGINT, SIGTERM included) or the window's close button.
bool closesWindow(const SDL_Event& e);
// A window event's focus change: the game stands still without the focus,
// and keys already down count as down when it comes back.
void noteFocusChange(const SDL_Event& e);
// Marks the followed keys that are still down in the 256 key states.
void markKeysHeldSinceFocus(char* states256);

// SIGHUP (the terminal closing) has arrived since the kit started.
bool hangupSeen();

// The name entry's text while it is typed: Shift-JIS bytes, never more than
// byteLimit of them.
struct NameEntry {
    char text[256];
    int length;
    int byteLimit;
};

void nameEntryStart(NameEntry& entry, int byteLimit);
// Takes the characters of a UTF-8 string one by one; each is kept only when
// it has a Shift-JIS form that still fits whole. Returns how many were kept.
int nameEntryType(NameEntry& entry, const char* utf8);
// Removes the last whole character (both bytes of a double-byte one).
void nameEntryBackspace(NameEntry& entry);
// Writes the text and its NUL: at most byteLimit + 1 bytes.
void nameEntryFinish(const NameEntry& entry, char* buffer);

// A whole PNG file as an ARGB8888 surface, or null with why it failed.
SDL_Surface* readPngFile(const char* path, std::string* why);

// The kit's worker: runs jobs in the order handed in, off the main thread.
// startKitJob returns the job's number; finishKitJob waits for that job,
// if it is not -1, and sets it to -1;
// finishKitJobs waits for every job and ends the worker.
int startKitJob(void (*run)(void*), void* data);
void finishKitJob(int* job);
void finishKitJobs();

// Text drawing shared by the kit's own screens; font 0 is the default font.
int drawTextWithFont(int x, int y, const char* text, int byteCount, int colour, int font);
void shutdownText();
void shutdownSound();
void shutdownImages();
bool startSound();

// For tests: the back buffer's pixels, 640 x 480 ARGB, row by row.
bool kitReadBackBuffer(unsigned* argb640x480);
// For tests: the mixer channel of a sound's i-th play buffer, or -1.
int kitSoundChannel(int sound, int i);
// For tests: whether a Japanese face was found.
bool kitHasJapaneseFont();
