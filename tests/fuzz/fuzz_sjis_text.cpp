// Any bytes through the kit's Shift-JIS text path: conversion to UTF-8 reads
// no further than it is told and always gives valid UTF-8, measuring and
// drawing take any bytes, and the name entry never holds more than its byte
// limit nor half a character, whatever is typed and deleted.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"

static int font;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    runTree();
    if (ChangeWindowMode(1) != 0 || InitializeLibrary() != 0) std::abort();
    SelectDrawTarget(TargetBackBuffer);
    font = CreateFontToHandle(nullptr, 12, 0, 1, 0, 1, 0, 0, 0);
    FUZZ_CHECK(font > 0);
    // The fonts and the text cache are the kit's to free, at the end of the run.
    std::atexit([] { ShutdownLibrary(); });
    return 0;
}

static bool validUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; k++)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

static bool hasReplacement(const std::string& s) { return s.find("\xEF\xBF\xBD") != std::string::npos; }

static void checkEntry(const NameEntry& entry) {
    FUZZ_CHECK(inRange(entry.length, 0, entry.byteLimit));
    for (size_t i = static_cast<size_t>(entry.length); i < sizeof entry.text; i++) FUZZ_CHECK(entry.text[i] == 0);
    // Everything kept was typed as whole characters, so it converts back cleanly.
    FUZZ_CHECK(!hasReplacement(cp932ToUtf8(entry.text, entry.length)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int byteLimit = data[0] % 40;
    data++;
    size--;

    // The bytes exactly as given, with no NUL after them: ASan sees any read past.
    std::unique_ptr<char[]> exact(new char[size ? size : 1]);
    std::memcpy(exact.get(), data, size);
    const std::string counted = cp932ToUtf8(exact.get(), static_cast<int>(size));
    FUZZ_CHECK(validUtf8(counted));
    const std::string terminated(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(cp932ToUtf8(terminated.c_str(), -1) == counted);
    FUZZ_CHECK(MeasureStringWidthWithFont(exact.get(), static_cast<int>(size), font, 0) >= 0);
    DrawStringAt(0, 0, terminated.c_str(), 0xFFFFFF, 0);
    DrawFormattedStringWithFont(0, 20, 0xFFFFFF, font, "%s", terminated.c_str());

    // The same bytes typed into the name entry as UTF-8, a backspace at every
    // 0x08 byte.
    NameEntry entry;
    nameEntryStart(entry, byteLimit);
    size_t start = 0;
    for (size_t i = 0; i <= size; i++) {
        if (i < size && data[i] != 0x08) continue;
        const std::string piece(reinterpret_cast<const char*>(data) + start, i - start);
        nameEntryType(entry, piece.c_str());
        checkEntry(entry);
        if (i < size) {
            const int before = entry.length;
            nameEntryBackspace(entry);
            checkEntry(entry);
            FUZZ_CHECK(before == 0 ? entry.length == 0 : entry.length < before && entry.length >= before - 2);
        }
        start = i + 1;
    }
    std::unique_ptr<char[]> name(new char[static_cast<size_t>(entry.byteLimit) + 1]);
    nameEntryFinish(entry, name.get());
    FUZZ_CHECK(name[static_cast<size_t>(entry.length)] == '\0');
    return 0;
}
