// The modal one-line name entry: SDL text input (input methods included),
// kept as Shift-JIS within the caller's byte limit.
#include <SDL.h>

#include <cstring>
#include <string>

#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/sdl_display.h"

// Collects one line of text into a fixed Shift-JIS (cp932) buffer while a modal loop shows it over
// the last presented frame. InputStringModal switches SDL text input on, waits on events, passes
// committed UTF-8 to nameEntryType, keeps the input method's unfinished text in EntryView, and
// blinks the caret; Enter copies the bytes out through nameEntryFinish. nameEntryStart must run
// first, since it clears the text and clamps the limit that typing and the box width depend on. A
// byte from 0x81 to 0x9F or from 0xE0 to 0xFC opens a two-byte character, and backspace uses this
// to remove whole characters.
static bool isLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

void nameEntryStart(NameEntry& entry, int byteLimit) {
    std::memset(entry.text, 0, sizeof entry.text);
    entry.length = 0;
    // The limit is clamped to between 0 and one less than the array, which leaves room for the
    // terminator that nameEntryFinish writes at text[length].
    int most = static_cast<int>(sizeof entry.text) - 1;
    entry.byteLimit = byteLimit < 0 ? 0 : (byteLimit > most ? most : byteLimit);
}

int nameEntryType(NameEntry& entry, const char* utf8) {
    int kept = 0;
    if (!utf8) return 0;
    size_t total = std::strlen(utf8);
    size_t at = 0;
    while (at < total) {
        int n = utf8CharLength(static_cast<unsigned char>(utf8[at]));
        // A sequence cut short at the end of the string is taken as the bytes that remain, so `at`
        // never runs past total.
        if (at + static_cast<size_t>(n) > total) n = static_cast<int>(total - at);
        char sjis[2];
        int bytes = utf8CharToCp932(utf8 + at, n, sjis);
        at += static_cast<size_t>(n);
        // A character with no cp932 form, or one that would pass the limit, is dropped but the
        // scan goes on, so a later, narrower character can still fit. For example, with limit 3
        // and length 2, a two-byte kanji is skipped and a following ASCII letter is kept.
        if (bytes == 0 || entry.length + bytes > entry.byteLimit) continue;
        std::memcpy(entry.text + entry.length, sjis, static_cast<size_t>(bytes));
        entry.length += bytes;
        kept++;
    }
    return kept;
}

void nameEntryBackspace(NameEntry& entry) {
    // Walk from the start: a trail byte can look like a lead byte.
    int last = 0;
    for (int i = 0; i < entry.length;) {
        last = i;
        // A lead byte in the last position counts as one byte. For "A" followed by 0x82 0xA0, the
        // walk stops at offsets 0 and 1, so last is 1 and the length drops to 1.
        i += (isLeadByte(static_cast<unsigned char>(entry.text[i])) && i + 1 < entry.length) ? 2 : 1;
    }
    if (entry.length > 0) {
        // The removed bytes are zeroed, so everything after length stays zero.
        std::memset(entry.text + last, 0, static_cast<size_t>(entry.length - last));
        entry.length = last;
    }
}

void nameEntryFinish(const NameEntry& entry, char* buffer) {
    if (!buffer) return;
    std::memcpy(buffer, entry.text, static_cast<size_t>(entry.length));
    buffer[entry.length] = '\0';
}

// ---- the modal loop ----

struct EntryView {
    int x, y;
    bool caretOn;
    std::string composing;  // UTF-8 from the input method, not yet committed
};

static constexpr int FieldHeight = 16;
static constexpr int HalfWidth = 8;  // pixels of a single-byte character in the default font
static constexpr int CaretBlinkMs = 500;

static void drawEntry(const NameEntry& entry, const EntryView& view) {
    SDL_Renderer* r = sdlKit.renderer;
    if (!sdlKit.entryPicture) {
        sdlKit.entryPicture = makeScreenTexture(r);
        if (!sdlKit.entryPicture) return;
    }
    SDL_SetRenderTarget(r, sdlKit.entryPicture);
    // Each redraw starts from a copy of the last presented frame, so the game's picture stays
    // underneath and drawTarget is left untouched.
    SDL_RenderCopy(r, sdlKit.lastPresented, nullptr, nullptr);
    // The box holds one half-width cell more than the limit, plus 4 pixels of border. For limit 10
    // this is 11 * 8 + 4 = 92 pixels.
    int boxWidth = (entry.byteLimit + 1) * HalfWidth + 4;
    DrawRectangle(view.x - 2, view.y - 2, view.x - 2 + boxWidth, view.y + FieldHeight + 2,
                  MakeScreenColor(24, 24, 40), 1);
    DrawRectangle(view.x - 2, view.y - 2, view.x - 2 + boxWidth, view.y + FieldHeight + 2,
                  MakeScreenColor(120, 120, 160), 0);
    drawTextWithFont(view.x, view.y, entry.text, entry.length, MakeScreenColor(255, 255, 255), 0);
    int caretX = view.x + entry.length * HalfWidth;
    if (!view.composing.empty()) {
        // The input method's unfinished text, underlined, at the caret.
        std::string sjis;
        for (size_t at = 0; at < view.composing.size();) {
            int n = utf8CharLength(static_cast<unsigned char>(view.composing[at]));
            char c[2];
            int bytes = utf8CharToCp932(view.composing.c_str() + at, n, c);
            sjis.append(c, static_cast<size_t>(bytes));
            at += static_cast<size_t>(n);
        }
        drawTextWithFont(caretX, view.y, sjis.c_str(), static_cast<int>(sjis.size()), MakeScreenColor(160, 220, 255),
                         0);
        // The width is the byte count times HalfWidth, so a two-byte character takes 16 pixels.
        int w = static_cast<int>(sjis.size()) * HalfWidth;
        DrawRectangle(caretX, view.y + FieldHeight, caretX + w, view.y + FieldHeight + 1,
                      MakeScreenColor(160, 220, 255), 1);
        caretX += w;
    }
    if (view.caretOn)
        DrawRectangle(caretX, view.y, caretX + 1, view.y + FieldHeight, MakeScreenColor(255, 255, 255), 1);
    SDL_SetRenderTarget(r, nullptr);
    SDL_RenderCopy(r, sdlKit.entryPicture, nullptr, nullptr);
    SDL_RenderPresent(r);
    SDL_SetRenderTarget(r, sdlKit.drawTarget);
}

int InputStringModal(int x, int y, int byteLimit, char* buffer, int) {
    if (!sdlKit.started || sdlKit.closed || !buffer || byteLimit < 0) return -1;
    NameEntry entry;
    nameEntryStart(entry, byteLimit);
    EntryView view{x, y, true, std::string()};
    SDL_Rect imeRect{x, y, (entry.byteLimit + 1) * HalfWidth, FieldHeight};
    SDL_SetTextInputRect(&imeRect);
    SDL_StartTextInput();
    int result = -1;
    bool dirty = true;
    Uint32 lastBlink = SDL_GetTicks();
    for (;;) {
        if (dirty) {
            drawEntry(entry, view);
            dirty = false;
        }
        SDL_Event e;
        // The wait is capped at the blink period so that the caret still toggles when no events
        // arrive.
        bool got = SDL_WaitEventTimeout(&e, CaretBlinkMs) != 0;
        // The blink goes by elapsed ticks, so a steady stream of events does not hold it back, and
        // unsigned subtraction survives tick wraparound.
        if (SDL_GetTicks() - lastBlink >= static_cast<Uint32>(CaretBlinkMs)) {
            view.caretOn = !view.caretOn;
            lastBlink = SDL_GetTicks();
            dirty = true;
        }
        // A hangup or a close ends the entry with -1 and marks the kit closed, so the next
        // ProcessMessage also returns -1.
        if (hangupSeen() || (got && closesWindow(e))) {
            sdlKit.closed = true;
            break;
        }
        if (!got) continue;
        if (e.type == SDL_WINDOWEVENT) {
            noteFocusChange(e);
            dirty = true;
        } else if (e.type == SDL_TEXTINPUT) {
            nameEntryType(entry, e.text.text);
            view.composing.clear();
            dirty = true;
        } else if (e.type == SDL_TEXTEDITING) {
            view.composing = e.edit.text;
            dirty = true;
        } else if (e.type == SDL_KEYDOWN && view.composing.empty()) {
            SDL_Keycode key = e.key.keysym.sym;
            if (key == SDLK_BACKSPACE) {
                nameEntryBackspace(entry);
                dirty = true;
            } else if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && !e.key.repeat) {
                // The Enter that opened the entry may still be held: its
                // auto-repeat is no press and must not end an untyped entry.
                nameEntryFinish(entry, buffer);
                result = 0;
                break;
            }
            // ESC: cancelling is never allowed, so it does nothing.
        } else if (e.type == SDL_KEYMAPCHANGED) {
            buildKeyTable();
        }
    }
    // Text input is switched off again, as InitializeLibrary left it, so keys in play do not reach
    // an input method.
    SDL_StopTextInput();
    SDL_SetRenderTarget(sdlKit.renderer, sdlKit.drawTarget);
    return result;
}
