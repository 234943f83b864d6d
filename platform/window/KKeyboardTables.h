#pragma once

// Key identities for the window messages: SDL keys to the classic desktop
// virtual-key numbers (layout-aware for letters, by position for the rest)
// and to set-1 keyboard scan codes.

#include <SDL2/SDL_keyboard.h>

#include <cstdint>

// Virtual-key numbers the translator and the window code name.
enum : uint32_t {
    KVK_BACK = 8,
    KVK_TAB = 9,
    KVK_CLEAR = 12,
    KVK_RETURN = 13,
    KVK_SHIFT = 16,
    KVK_CONTROL = 17,
    KVK_MENU = 18,
    KVK_PAUSE = 19,
    KVK_CAPITAL = 20,
    KVK_ESCAPE = 27,
    KVK_SPACE = 32,
    KVK_PRIOR = 33,
    KVK_NEXT = 34,
    KVK_END = 35,
    KVK_HOME = 36,
    KVK_LEFT = 37,
    KVK_UP = 38,
    KVK_RIGHT = 39,
    KVK_DOWN = 40,
    KVK_SNAPSHOT = 44,
    KVK_INSERT = 45,
    KVK_DELETE = 46,
    KVK_LWIN = 91,
    KVK_RWIN = 92,
    KVK_APPS = 93,
    KVK_NUMPAD0 = 96,
    KVK_MULTIPLY = 106,
    KVK_ADD = 107,
    KVK_SUBTRACT = 109,
    KVK_DECIMAL = 110,
    KVK_DIVIDE = 111,
    KVK_F1 = 112,
    KVK_F10 = 121,
    KVK_NUMLOCK = 144,
    KVK_SCROLL = 145,
};

struct KKeyIdentity {
    uint32_t virtualKey = 0;  // 0 when the key has none
    uint8_t scanCode = 0;     // set-1 make code, 0 when unknown
    bool extended = false;    // the code is preceded by 0xE0 on the wire
};

// The virtual key and scan code of a key. `keycode` (the layout's meaning of
// the key) decides letters; `numLock` decides what the keypad digits are.
KKeyIdentity keyIdentity(SDL_Scancode scancode, SDL_Keycode keycode, bool numLock);
