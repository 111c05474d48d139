/*
 * Stands in for the platform kit in tests by recording each call in kit.calls as an op name, its
 * integer arguments and an optional text, then returning a canned result, so a test can drive the
 * game and inspect what it asked for. All state lives in the one global kit: a fake clock that
 * reads and waits move forward, a key array copied out on request, handle numbers taken from
 * nextHandle, a list of playing sounds and a list of paths that fail to load. resetKit puts these
 * back to their defaults, and the onFrame and onNameEntry hooks let a test act inside
 * ProcessMessage and InputStringModal.
 */
#include "recording_kit.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/kit.h"

RecordingKit kit;

// Handles restart at 1000, so the first load after a reset returns 1000; clockStep 1 makes each
// clock read one millisecond later, and closeAtFrame -1 keeps ProcessMessage from ever asking to
// close.
void resetKit() {
    kit.calls.clear();
    std::memset(kit.keys, 0, sizeof kit.keys);
    kit.clock = 0;
    kit.clockStep = 1;
    kit.closeAtFrame = -1;
    kit.processMessageCalls = 0;
    kit.windowModeResult = 0;
    kit.initializeResult = 0;
    kit.nextHandle = 1000;
    kit.playing.clear();
    kit.missingPaths.clear();
    kit.onFrame = nullptr;
    kit.onNameEntry = nullptr;
}

void pressKey(int code) { kit.keys[code] = 1; }
void releaseKey(int code) { kit.keys[code] = 0; }
void releaseAllKeys() { std::memset(kit.keys, 0, sizeof kit.keys); }

// Copies of the matching calls, in the order they were made.
std::vector<KitCall> callsTo(const std::string& op) {
    std::vector<KitCall> out;
    for (const KitCall& c : kit.calls)
        if (c.op == op) out.push_back(c);
    return out;
}

int countCalls(const std::string& op) {
    return static_cast<int>(std::count_if(kit.calls.begin(), kit.calls.end(),
                                          [&](const KitCall& c) { return c.op == op; }));
}

void clearCalls() { kit.calls.clear(); }

// Returns 0, which most wrappers pass on as their own result; the ones that need another value
// record first and then return it.
static int record(const char* op, std::vector<int> args, std::string text = {}) {
    kit.calls.push_back({op, std::move(args), std::move(text)});
    return 0;
}

static bool isMissing(const char* path) {
    return std::find(kit.missingPaths.begin(), kit.missingPaths.end(), path) != kit.missingPaths.end();
}

int SetLogFileOutputFlag(int flag) { return record("SetLogFileOutputFlag", {flag}); }
int SetWindowIconResource(int id) { return record("SetWindowIconResource", {id}); }
int SetWindowCaption(const char* text) { return record("SetWindowCaption", {}, text); }
int ChangeWindowMode(int windowed) {
    record("ChangeWindowMode", {windowed});
    return kit.windowModeResult;
}
int InitializeLibrary() {
    record("InitializeLibrary", {});
    return kit.initializeResult;
}
int SelectDrawTarget(int target) { return record("SelectDrawTarget", {target}); }
int ShutdownLibrary() { return record("ShutdownLibrary", {}); }

// frame counts ProcessMessage calls from 0. onFrame runs before the record, so any calls it makes
// appear earlier in kit.calls. With closeAtFrame 3, frames 0 to 2 return 0 and every later call
// returns -1.
int ProcessMessage() {
    int frame = kit.processMessageCalls++;
    if (kit.onFrame) kit.onFrame(frame);
    record("ProcessMessage", {frame});
    return (kit.closeAtFrame >= 0 && frame >= kit.closeAtFrame) ? -1 : 0;
}
int ClearScreenToBackColor() { return record("ClearScreenToBackColor", {}); }
// The caller's array must hold 256 bytes.
int GetAllKeyStates(char* states) {
    std::memcpy(states, kit.keys, 256);
    return record("GetAllKeyStates", {});
}
// Returns the time before the step. The sum is taken in unsigned so a clock near INT_MAX wraps
// instead of overflowing; with step 1 from 0, reads give 0, 1, 2.
int GetMillisecondCount(int) {
    int now = kit.clock;
    kit.clock = static_cast<int>(static_cast<unsigned>(kit.clock) + static_cast<unsigned>(kit.clockStep));
    record("GetMillisecondCount", {now});
    return now;
}
int PresentScreen() { return record("PresentScreen", {}); }
void WaitMilliseconds(int ms) {
    record("WaitMilliseconds", {ms});
    kit.clock = static_cast<int>(static_cast<unsigned>(kit.clock) + static_cast<unsigned>(ms));
}
// Brings the clock to the millisecond after the last read, unless the reads'
// own step has already taken it there or beyond.
void WaitForNextMillisecond() {
    // Finds the latest clock read only. The wrapped difference keeps the comparison right across
    // overflow: last read 10 with clock 11 gives next 11 and a difference of 0, so nothing
    // changes; with step 0 and clock 10 the clock moves to 11. With no read recorded, the clock
    // stays.
    for (auto c = kit.calls.rbegin(); c != kit.calls.rend(); ++c) {
        if (c->op != "GetMillisecondCount") continue;
        unsigned next = static_cast<unsigned>(c->args[0]) + 1;
        if (static_cast<int>(next - static_cast<unsigned>(kit.clock)) > 0) kit.clock = static_cast<int>(next);
        break;
    }
    record("WaitForNextMillisecond", {});
}

// Packs 0xRRGGBB; (0, 255, 255) gives 0x00FFFF.
int MakeScreenColor(int r, int g, int b) {
    record("MakeScreenColor", {r, g, b});
    return (r << 16) | (g << 8) | b;
}
// A missing path records -1 in the handle slot and uses up no handle number.
int LoadGraphFromFile(const char* path, int reverse) {
    if (isMissing(path)) {
        record("LoadGraphFromFile", {reverse, -1}, path);
        return -1;
    }
    int h = kit.nextHandle++;
    record("LoadGraphFromFile", {reverse, h}, path);
    return h;
}
// Records before the missing check, so failed loads show up too; on success table gets total
// consecutive handles and must have room for them.
int LoadDivGraphFromFile(const char* path, int total, int across, int down, int width, int height, int* table,
                         int reverse) {
    record("LoadDivGraphFromFile", {total, across, down, width, height, reverse}, path);
    if (isMissing(path)) return -1;
    for (int i = 0; i < total; i++) table[i] = kit.nextHandle++;
    return 0;
}
// A null face is recorded as empty text; the new handle is the last argument.
int CreateFontToHandle(const char* face, int size, int thickness, int type, int charSet, int edgeSize, int italic,
                       int slot, int number) {
    int h = kit.nextHandle++;
    record("CreateFontToHandle", {size, thickness, type, charSet, edgeSize, italic, slot, number, h},
           face ? face : "");
    return h;
}

int DrawGraphAt(int x, int y, int image, int transparent) { return record("DrawGraphAt", {x, y, image, transparent}); }
int ChangeBlendMode(int mode, int param) { return record("ChangeBlendMode", {mode, param}); }
int DrawStringAt(int x, int y, const char* text, int colour, int edge) {
    return record("DrawStringAt", {x, y, colour, edge}, text);
}
int DrawFormattedStringAt(int x, int y, int colour, const char* format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return record("DrawFormattedStringAt", {x, y, colour}, buf);
}
int DrawFormattedStringWithFont(int x, int y, int colour, int font, const char* format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return record("DrawFormattedStringWithFont", {x, y, colour, font}, buf);
}
// Six pixels a byte: enough for tests to check how a width is used.
int MeasureStringWidthWithFont(const char* text, int byteCount, int font, int vertical) {
    // text must hold byteCount bytes.
    record("MeasureStringWidthWithFont", {byteCount, font, vertical}, std::string(text, byteCount));
    return byteCount * 6;
}
int DrawRectangle(int x1, int y1, int x2, int y2, int colour, int filled) {
    return record("DrawRectangle", {x1, y1, x2, y2, colour, filled});
}

// A missing path records -1 and uses up no handle number.
int LoadFileToSoundMem(const char* path, int buffers, int unused) {
    if (isMissing(path)) {
        record("LoadFileToSoundMem", {buffers, unused, -1}, path);
        return -1;
    }
    int h = kit.nextHandle++;
    record("LoadFileToSoundMem", {buffers, unused, h}, path);
    return h;
}
// playing keeps repeats: HaltSoundMem removes every entry for the sound, so one halt undoes any
// number of starts, and IsSoundMemPlaying reports 1 while any entry remains.
int StartSoundMem(int sound, int playType, int fromStart) {
    kit.playing.push_back(sound);
    return record("StartSoundMem", {sound, playType, fromStart});
}
int HaltSoundMem(int sound) {
    kit.playing.erase(std::remove(kit.playing.begin(), kit.playing.end(), sound), kit.playing.end());
    return record("HaltSoundMem", {sound});
}
int IsSoundMemPlaying(int sound) {
    int playing = std::find(kit.playing.begin(), kit.playing.end(), sound) != kit.playing.end() ? 1 : 0;
    record("IsSoundMemPlaying", {sound, playing});
    return playing;
}

// buffer is left untouched here; only onNameEntry fills it, given the same byteLimit. The result
// is 0 whether or not a hook is set.
int InputStringModal(int x, int y, int byteLimit, char* buffer, int cancelAllowed) {
    record("InputStringModal", {x, y, byteLimit, cancelAllowed});
    if (kit.onNameEntry) kit.onNameEntry(buffer, byteLimit);
    return 0;
}
