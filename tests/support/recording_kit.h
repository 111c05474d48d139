// A kit that records every call the game makes, for unit tests. Tests set
// the key states, the clock and the window's fate, run game code, then look
// at the calls.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct KitCall {
    std::string op;
    std::vector<int> args;
    std::string text;  // text drawn or measured (formatted), or a path
};

struct RecordingKit {
    std::vector<KitCall> calls;
    char keys[256];
    int clock;              // what GetMillisecondCount returns next
    int clockStep;          // added after every GetMillisecondCount
    int closeAtFrame;       // ProcessMessage reports a closed window on this call (0-based); -1 never
    int processMessageCalls;
    int windowModeResult;
    int initializeResult;
    int nextHandle;
    std::vector<int> playing;  // sounds started and not halted
    std::vector<std::string> missingPaths;
    // Called at the start of every ProcessMessage with its 0-based call number,
    // so a test can script keys frame by frame.
    std::function<void(int frame)> onFrame;
    // What the name entry "types" into the buffer; empty leaves the buffer alone.
    std::function<void(char* buffer, int byteLimit)> onNameEntry;
};

extern RecordingKit kit;

// Fresh kit: no calls, all keys up, clock 0 with step 1, window stays open.
void resetKit();
void pressKey(int code);
void releaseKey(int code);
void releaseAllKeys();

// Calls whose op equals the name, in order.
std::vector<KitCall> callsTo(const std::string& op);
int countCalls(const std::string& op);
void clearCalls();
