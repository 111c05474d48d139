// The kit's pure functions: Shift-JIS conversion, key numbering and the name
// entry's editing rules. No window is needed.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/kit_internal.h"

// This file's plain literals are Shift-JIS; u8 literals stay UTF-8.
static std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

struct ConversionCase {
    const char* name;
    std::string sjis;
    int byteCount;
    std::string expected;
};

TEST(Cp932Conversion, ConvertsWithinTheByteCountAndMarksBadBytes) {
    const std::string fffd = utf8(u8"\uFFFD");
    const ConversionCase cases[] = {
        {"ascii", "player", -1, "player"},
        {"double-byte", "練習ぷに", -1, utf8(u8"練習ぷに")},
        {"full-width latin and arrow", "ＭＡＩＮ →", -1, utf8(u8"ＭＡＩＮ →")},
        {"half-width katakana", "\xB1\xB2", -1, utf8(u8"ｱｲ")},
        {"byte count stops early", "player", 3, "pla"},
        {"byte count cuts a double-byte char", "a練", 2, "a" + fffd},
        {"NUL ends before the count", std::string("ab\0cd", 5), 5, "ab"},
        {"byte not in CP932", "a\x80z", -1, "a" + fffd + "z"},
        {"lead byte with a bad trail keeps the trail", "\x81\x20x", -1, fffd + " x"},
        {"lone lead byte at the end", "ok\x82", -1, "ok" + fffd},
        {"zero count", "abc", 0, ""},
    };
    for (const ConversionCase& c : cases) {
        EXPECT_EQ(cp932ToUtf8(c.sjis.data(), c.byteCount), c.expected) << c.name;
    }
}

TEST(Cp932Conversion, NeverReadsPastTheByteCount) {
    // No NUL anywhere: the sanitizer stops any read past the four bytes.
    std::unique_ptr<char[]> exact(new char[4]);
    std::memcpy(exact.get(), "練習", 4);
    EXPECT_EQ(cp932ToUtf8(exact.get(), 4), utf8(u8"練習"));
    EXPECT_EQ(cp932ToUtf8(exact.get(), 3), utf8(u8"練\uFFFD"));
}

TEST(Cp932Conversion, OneCharacterToShiftJis) {
    char out[2] = {0, 0};
    std::string s = utf8(u8"ぷ");
    ASSERT_EQ(utf8CharToCp932(s.data(), static_cast<int>(s.size()), out), 2);
    EXPECT_EQ(std::string(out, 2), "ぷ");
    s = "Q";
    ASSERT_EQ(utf8CharToCp932(s.data(), 1, out), 1);
    EXPECT_EQ(out[0], 'Q');
    // Hangul and emoji have no Shift-JIS form.
    for (const char8_t* none : {u8"한", u8"\U0001F600"}) {
        s = utf8(none);
        EXPECT_EQ(utf8CharToCp932(s.data(), static_cast<int>(s.size()), out), 0);
    }
}

struct KeyCase {
    SDL_Scancode scancode;
    SDL_Keycode layoutKey;
    int expected;
};

TEST(KeyNumbers, BoundAndFixedKeysByPosition) {
    const KeyCase cases[] = {
        // Fixed keys of the menus and matches.
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0x01},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, 0x1C},
        {SDL_SCANCODE_UP, SDLK_UP, 0xC8},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, 0xCB},
        {SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0xCD},
        {SDL_SCANCODE_DOWN, SDLK_DOWN, 0xD0},
        // Every key of the three default binding sets.
        {SDL_SCANCODE_SPACE, ' ', 0x39},
        {SDL_SCANCODE_A, 'a', 0x1E},
        {SDL_SCANCODE_S, 's', 0x1F},
        {SDL_SCANCODE_D, 'd', 0x20},
        {SDL_SCANCODE_F, 'f', 0x21},
        {SDL_SCANCODE_G, 'g', 0x22},
        {SDL_SCANCODE_H, 'h', 0x23},
        {SDL_SCANCODE_T, 't', 0x14},
        {SDL_SCANCODE_C, 'c', 0x2E},
        {SDL_SCANCODE_BACKSLASH, '\\', 0x2B},
        {SDL_SCANCODE_L, 'l', 0x26},
        {SDL_SCANCODE_SEMICOLON, ';', 0x27},
        {SDL_SCANCODE_APOSTROPHE, ':', 0x92},
        // The same positions on a non-Japanese layout, and the other two
        // Japanese keys.
        {SDL_SCANCODE_APOSTROPHE, '\'', 0x28},
        {SDL_SCANCODE_EQUALS, '^', 0x90},
        {SDL_SCANCODE_EQUALS, '=', 0x0D},
        {SDL_SCANCODE_LEFTBRACKET, '@', 0x91},
        {SDL_SCANCODE_LEFTBRACKET, '[', 0x1A},
        // The ISO/Japanese key left of Enter shares backslash's position.
        {SDL_SCANCODE_NONUSHASH, ']', 0x2B},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0x9C},
        {SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, 0},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(keyCodeOfScancode(c.scancode, c.layoutKey), c.expected)
            << SDL_GetScancodeName(c.scancode) << " typing " << c.layoutKey;
    }
}

TEST(KeyNumbers, NoTwoKeysOfTheMainBlockShareANumber) {
    // A slip in the table would make two keys act as one binding.
    int owner[256];
    for (int& o : owner) o = -1;
    for (int sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_KP_PERIOD; sc++) {
        if (sc == SDL_SCANCODE_NONUSHASH) continue;  // deliberately backslash's twin
        int code = keyCodeOfScancode(static_cast<SDL_Scancode>(sc), SDLK_UNKNOWN);
        if (code == 0) continue;
        EXPECT_EQ(owner[code], -1) << SDL_GetScancodeName(static_cast<SDL_Scancode>(sc)) << " and "
                                   << SDL_GetScancodeName(static_cast<SDL_Scancode>(owner[code]));
        owner[code] = sc;
    }
}

class NameEntryLogic : public ::testing::Test {
  protected:
    NameEntry entry;
    void SetUp() override { nameEntryStart(entry, 12); }
    std::string text() const { return std::string(entry.text, static_cast<size_t>(entry.length)); }
};

TEST_F(NameEntryLogic, KeepsCharactersUpToTheByteLimit) {
    EXPECT_EQ(nameEntryType(entry, "abcdefghijk"), 11);
    // A double-byte character would end at byte 13: refused whole.
    EXPECT_EQ(nameEntryType(entry, utf8(u8"ぷ").c_str()), 0);
    EXPECT_EQ(text(), "abcdefghijk");
    // A single byte still fits; after that nothing does.
    EXPECT_EQ(nameEntryType(entry, "lm"), 1);
    EXPECT_EQ(text(), "abcdefghijkl");
}

TEST_F(NameEntryLogic, CountsDoubleByteCharactersAsTwo) {
    EXPECT_EQ(nameEntryType(entry, utf8(u8"ゾロぷにシミュ").c_str()), 6);
    EXPECT_EQ(text(), "ゾロぷにシミ");
    EXPECT_EQ(entry.length, 12);
}

TEST_F(NameEntryLogic, RefusesCharactersWithoutAShiftJisForm) {
    // (Kept out of the assertion: its text would have to be Shift-JIS.)
    const std::string typed = utf8(u8"a한b\U0001F600c");
    EXPECT_EQ(nameEntryType(entry, typed.c_str()), 3);
    EXPECT_EQ(text(), "abc");
}

TEST_F(NameEntryLogic, BackspaceRemovesWholeCharacters) {
    // 日 is 93 FA in Shift-JIS: its trail byte is also a lead byte.
    nameEntryType(entry, utf8(u8"a日b").c_str());
    ASSERT_EQ(text(), "a日b");
    nameEntryBackspace(entry);
    EXPECT_EQ(text(), "a日");
    nameEntryBackspace(entry);
    EXPECT_EQ(text(), "a");
    nameEntryBackspace(entry);
    nameEntryBackspace(entry);  // on an empty text: nothing happens
    EXPECT_EQ(entry.length, 0);
    // Room freed by Backspace takes a double-byte character again, and
    // Backspace takes both its bytes away.
    nameEntryType(entry, "abcdefghijk");
    EXPECT_EQ(nameEntryType(entry, utf8(u8"ぷ").c_str()), 0);
    nameEntryBackspace(entry);
    EXPECT_EQ(nameEntryType(entry, utf8(u8"ぷ").c_str()), 1);
    EXPECT_EQ(text(), "abcdefghijぷ");
    nameEntryBackspace(entry);
    EXPECT_EQ(text(), "abcdefghij");
}

TEST_F(NameEntryLogic, FinishWritesTextAndNulWithinLimitPlusOne) {
    nameEntryType(entry, utf8(u8"ぷにぷにぷにX").c_str());
    char buffer[20];
    std::memset(buffer, '#', sizeof buffer);
    nameEntryFinish(entry, buffer);
    EXPECT_EQ(std::string(buffer), "ぷにぷにぷに");
    EXPECT_EQ(buffer[12], '\0');
    for (int i = 13; i < 20; i++) EXPECT_EQ(buffer[i], '#') << i;
}
