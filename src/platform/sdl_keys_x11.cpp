// Keys already down when the window gains the focus. SDL reports only the
// modifiers among them, so an Enter held through start-up would never be
// seen; under X11 the kit asks the server which keys are down and follows
// them until they go up. Elsewhere (Wayland) SDL's own state stands.
#include <SDL.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "platform/kit_internal.h"
#include "platform/sdl_display.h"

struct KeysymScancode {
    unsigned long keysym;
    SDL_Scancode scancode;
};

// The keys that type no character; those that do are found through the
// layout, as SDL finds them.
static const KeysymScancode keysymScancodes[] = {
    {XK_Return, SDL_SCANCODE_RETURN}, {XK_Escape, SDL_SCANCODE_ESCAPE}, {XK_BackSpace, SDL_SCANCODE_BACKSPACE},
    {XK_Tab, SDL_SCANCODE_TAB}, {XK_ISO_Left_Tab, SDL_SCANCODE_TAB},
    {XK_Left, SDL_SCANCODE_LEFT}, {XK_Right, SDL_SCANCODE_RIGHT}, {XK_Up, SDL_SCANCODE_UP},
    {XK_Down, SDL_SCANCODE_DOWN},
    {XK_Home, SDL_SCANCODE_HOME}, {XK_End, SDL_SCANCODE_END}, {XK_Prior, SDL_SCANCODE_PAGEUP},
    {XK_Next, SDL_SCANCODE_PAGEDOWN}, {XK_Insert, SDL_SCANCODE_INSERT}, {XK_Delete, SDL_SCANCODE_DELETE},
    {XK_Shift_L, SDL_SCANCODE_LSHIFT}, {XK_Shift_R, SDL_SCANCODE_RSHIFT},
    {XK_Control_L, SDL_SCANCODE_LCTRL}, {XK_Control_R, SDL_SCANCODE_RCTRL},
    {XK_Alt_L, SDL_SCANCODE_LALT}, {XK_Alt_R, SDL_SCANCODE_RALT}, {XK_ISO_Level3_Shift, SDL_SCANCODE_RALT},
    {XK_Super_L, SDL_SCANCODE_LGUI}, {XK_Super_R, SDL_SCANCODE_RGUI}, {XK_Menu, SDL_SCANCODE_APPLICATION},
    {XK_Caps_Lock, SDL_SCANCODE_CAPSLOCK}, {XK_Num_Lock, SDL_SCANCODE_NUMLOCKCLEAR},
    {XK_Scroll_Lock, SDL_SCANCODE_SCROLLLOCK}, {XK_Print, SDL_SCANCODE_PRINTSCREEN}, {XK_Pause, SDL_SCANCODE_PAUSE},
    {XK_F1, SDL_SCANCODE_F1}, {XK_F2, SDL_SCANCODE_F2}, {XK_F3, SDL_SCANCODE_F3}, {XK_F4, SDL_SCANCODE_F4},
    {XK_F5, SDL_SCANCODE_F5}, {XK_F6, SDL_SCANCODE_F6}, {XK_F7, SDL_SCANCODE_F7}, {XK_F8, SDL_SCANCODE_F8},
    {XK_F9, SDL_SCANCODE_F9}, {XK_F10, SDL_SCANCODE_F10}, {XK_F11, SDL_SCANCODE_F11}, {XK_F12, SDL_SCANCODE_F12},
    {XK_F13, SDL_SCANCODE_F13}, {XK_F14, SDL_SCANCODE_F14}, {XK_F15, SDL_SCANCODE_F15},
    // The keypad, with Num Lock off and on.
    {XK_KP_Enter, SDL_SCANCODE_KP_ENTER}, {XK_KP_Add, SDL_SCANCODE_KP_PLUS},
    {XK_KP_Subtract, SDL_SCANCODE_KP_MINUS}, {XK_KP_Multiply, SDL_SCANCODE_KP_MULTIPLY},
    {XK_KP_Divide, SDL_SCANCODE_KP_DIVIDE}, {XK_KP_Equal, SDL_SCANCODE_KP_EQUALS},
    {XK_KP_Separator, SDL_SCANCODE_KP_COMMA},
    {XK_KP_Decimal, SDL_SCANCODE_KP_PERIOD}, {XK_KP_Delete, SDL_SCANCODE_KP_PERIOD},
    {XK_KP_0, SDL_SCANCODE_KP_0}, {XK_KP_Insert, SDL_SCANCODE_KP_0},
    {XK_KP_1, SDL_SCANCODE_KP_1}, {XK_KP_End, SDL_SCANCODE_KP_1},
    {XK_KP_2, SDL_SCANCODE_KP_2}, {XK_KP_Down, SDL_SCANCODE_KP_2},
    {XK_KP_3, SDL_SCANCODE_KP_3}, {XK_KP_Next, SDL_SCANCODE_KP_3},
    {XK_KP_4, SDL_SCANCODE_KP_4}, {XK_KP_Left, SDL_SCANCODE_KP_4},
    {XK_KP_5, SDL_SCANCODE_KP_5}, {XK_KP_Begin, SDL_SCANCODE_KP_5},
    {XK_KP_6, SDL_SCANCODE_KP_6}, {XK_KP_Right, SDL_SCANCODE_KP_6},
    {XK_KP_7, SDL_SCANCODE_KP_7}, {XK_KP_Home, SDL_SCANCODE_KP_7},
    {XK_KP_8, SDL_SCANCODE_KP_8}, {XK_KP_Up, SDL_SCANCODE_KP_8},
    {XK_KP_9, SDL_SCANCODE_KP_9}, {XK_KP_Prior, SDL_SCANCODE_KP_9},
    // Japanese keys, where SDL puts them.
    {XK_Henkan, SDL_SCANCODE_INTERNATIONAL4}, {XK_Muhenkan, SDL_SCANCODE_INTERNATIONAL5},
    {XK_Hiragana_Katakana, SDL_SCANCODE_INTERNATIONAL2}, {XK_Zenkaku_Hankaku, SDL_SCANCODE_LANG5},
};

SDL_Scancode scancodeOfKeysym(unsigned long keysym) {
    for (const KeysymScancode& k : keysymScancodes)
        if (k.keysym == keysym) return k.scancode;
    // A printable Latin-1 keysym is its character's code point, and so is
    // SDL's keycode of the key that types it in the current layout.
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(keysym));
    return SDL_SCANCODE_UNKNOWN;
}

// By X keycode: the scancode of a key followed since the focus came, or
// SDL_SCANCODE_UNKNOWN.
static SDL_Scancode heldAtFocus[256];
static bool anyHeldAtFocus;

static bool xKeyDown(const char keys[32], int keycode) { return (keys[keycode / 8] >> (keycode % 8)) & 1; }

static SDL_Scancode scancodeOfXKey(Display* display, int keycode, int group) {
    // The shifted symbol too: AZERTY's digit keys type symbols unshifted,
    // while SDL names them by their digits. The first group too: a Cyrillic
    // or Greek layout's letters are no Latin-1 keysyms, its Latin group's are.
    for (int g : {group, 0}) {
        for (int level = 0; level < 2; level++) {
            KeySym sym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), g, level);
            SDL_Scancode sc = scancodeOfKeysym(sym);
            if (sc != SDL_SCANCODE_UNKNOWN) return sc;
        }
    }
    return SDL_SCANCODE_UNKNOWN;
}

void forgetKeysHeldAtFocus() {
    for (SDL_Scancode& sc : heldAtFocus) sc = SDL_SCANCODE_UNKNOWN;
    anyHeldAtFocus = false;
}

void noteKeysHeldAtFocus() {
    forgetKeysHeldAtFocus();
    Display* display = kitX11Display();
    if (!display) return;
    char keys[32];
    XQueryKeymap(display, keys);
    XkbStateRec layout;
    int group = XkbGetState(display, XkbUseCoreKbd, &layout) == Success ? layout.group : 0;
    const Uint8* sdlDown = SDL_GetKeyboardState(nullptr);
    for (int keycode = 8; keycode < 256; keycode++) {
        if (!xKeyDown(keys, keycode)) continue;
        SDL_Scancode sc = scancodeOfXKey(display, keycode, group);
        if (sc == SDL_SCANCODE_UNKNOWN || sdlDown[sc]) continue;
        heldAtFocus[keycode] = sc;
        anyHeldAtFocus = true;
    }
}

// SDL never saw these go down, so it will not report them going up either:
// the server is asked again, once a frame, for as long as any remains.
void markKeysHeldSinceFocus(char* states256) {
    if (!anyHeldAtFocus) return;
    Display* display = kitX11Display();
    if (!display) {
        forgetKeysHeldAtFocus();
        return;
    }
    char keys[32];
    XQueryKeymap(display, keys);
    const Uint8* sdlDown = SDL_GetKeyboardState(nullptr);
    anyHeldAtFocus = false;
    for (int keycode = 8; keycode < 256; keycode++) {
        SDL_Scancode sc = heldAtFocus[keycode];
        if (sc == SDL_SCANCODE_UNKNOWN) continue;
        // Released, or pressed again where SDL saw it: no longer ours to follow.
        if (!xKeyDown(keys, keycode) || sdlDown[sc]) {
            heldAtFocus[keycode] = SDL_SCANCODE_UNKNOWN;
            continue;
        }
        anyHeldAtFocus = true;
        if (sdlKit.keyTable[sc] != 0) states256[sdlKit.keyTable[sc]] = 1;
    }
}
