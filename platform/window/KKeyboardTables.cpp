/*
 * Maps an SDL key to the virtual-key number, set-1 scan code and extended flag that window
 * messages carry. Letters, digits, keypad digits and F13 to F24 are computed from their position
 * in a run of consecutive SDL scancodes; the other known keys are looked up in a constant table.
 * The result depends on the arguments alone, so isVirtualKeyDown can run keyIdentity over each
 * held key and compare virtual keys.
 */
#include "platform/window/KKeyboardTables.h"

namespace {

// Several rows may share a virtual key: both Shift keys give KVK_SHIFT and differ in scan code
// alone (0x2A and 0x36), while both Ctrl keys also share 0x1D and differ in the extended flag.
struct KeyRow {
    SDL_Scancode scancode;
    uint16_t virtualKey;
    uint8_t scanCode;
    // Separates keys with the same scan code: 0x1C is Return without it and keypad Enter with it.
    bool extended;
};

// Keys whose identity does not depend on the layout. Letters and digits are
// handled in keyIdentity; the keypad digits depend on Num Lock.
constexpr KeyRow kRows[] = {
    {SDL_SCANCODE_ESCAPE, KVK_ESCAPE, 0x01, false},
    {SDL_SCANCODE_MINUS, 189, 0x0C, false},
    {SDL_SCANCODE_EQUALS, 187, 0x0D, false},
    {SDL_SCANCODE_BACKSPACE, KVK_BACK, 0x0E, false},
    {SDL_SCANCODE_TAB, KVK_TAB, 0x0F, false},
    {SDL_SCANCODE_LEFTBRACKET, 219, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, 221, 0x1B, false},
    {SDL_SCANCODE_RETURN, KVK_RETURN, 0x1C, false},
    {SDL_SCANCODE_LCTRL, KVK_CONTROL, 0x1D, false},
    {SDL_SCANCODE_SEMICOLON, 186, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, 222, 0x28, false},
    {SDL_SCANCODE_GRAVE, 192, 0x29, false},
    {SDL_SCANCODE_LSHIFT, KVK_SHIFT, 0x2A, false},
    {SDL_SCANCODE_BACKSLASH, 220, 0x2B, false},
    {SDL_SCANCODE_COMMA, 188, 0x33, false},
    {SDL_SCANCODE_PERIOD, 190, 0x34, false},
    {SDL_SCANCODE_SLASH, 191, 0x35, false},
    {SDL_SCANCODE_RSHIFT, KVK_SHIFT, 0x36, false},
    {SDL_SCANCODE_KP_MULTIPLY, KVK_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_LALT, KVK_MENU, 0x38, false},
    {SDL_SCANCODE_SPACE, KVK_SPACE, 0x39, false},
    {SDL_SCANCODE_CAPSLOCK, KVK_CAPITAL, 0x3A, false},
    {SDL_SCANCODE_F1, KVK_F1 + 0, 0x3B, false},
    {SDL_SCANCODE_F2, KVK_F1 + 1, 0x3C, false},
    {SDL_SCANCODE_F3, KVK_F1 + 2, 0x3D, false},
    {SDL_SCANCODE_F4, KVK_F1 + 3, 0x3E, false},
    {SDL_SCANCODE_F5, KVK_F1 + 4, 0x3F, false},
    {SDL_SCANCODE_F6, KVK_F1 + 5, 0x40, false},
    {SDL_SCANCODE_F7, KVK_F1 + 6, 0x41, false},
    {SDL_SCANCODE_F8, KVK_F1 + 7, 0x42, false},
    {SDL_SCANCODE_F9, KVK_F1 + 8, 0x43, false},
    {SDL_SCANCODE_F10, KVK_F1 + 9, 0x44, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, KVK_NUMLOCK, 0x45, true},
    {SDL_SCANCODE_SCROLLLOCK, KVK_SCROLL, 0x46, false},
    {SDL_SCANCODE_KP_MINUS, KVK_SUBTRACT, 0x4A, false},
    {SDL_SCANCODE_KP_PLUS, KVK_ADD, 0x4E, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 226, 0x56, false},
    {SDL_SCANCODE_F11, KVK_F1 + 10, 0x57, false},
    {SDL_SCANCODE_F12, KVK_F1 + 11, 0x58, false},
    {SDL_SCANCODE_PAUSE, KVK_PAUSE, 0x45, false},
    {SDL_SCANCODE_KP_ENTER, KVK_RETURN, 0x1C, true},
    {SDL_SCANCODE_RCTRL, KVK_CONTROL, 0x1D, true},
    {SDL_SCANCODE_KP_DIVIDE, KVK_DIVIDE, 0x35, true},
    {SDL_SCANCODE_PRINTSCREEN, KVK_SNAPSHOT, 0x37, true},
    {SDL_SCANCODE_RALT, KVK_MENU, 0x38, true},
    {SDL_SCANCODE_HOME, KVK_HOME, 0x47, true},
    {SDL_SCANCODE_UP, KVK_UP, 0x48, true},
    {SDL_SCANCODE_PAGEUP, KVK_PRIOR, 0x49, true},
    {SDL_SCANCODE_LEFT, KVK_LEFT, 0x4B, true},
    {SDL_SCANCODE_RIGHT, KVK_RIGHT, 0x4D, true},
    {SDL_SCANCODE_END, KVK_END, 0x4F, true},
    {SDL_SCANCODE_DOWN, KVK_DOWN, 0x50, true},
    {SDL_SCANCODE_PAGEDOWN, KVK_NEXT, 0x51, true},
    {SDL_SCANCODE_INSERT, KVK_INSERT, 0x52, true},
    {SDL_SCANCODE_DELETE, KVK_DELETE, 0x53, true},
    {SDL_SCANCODE_LGUI, KVK_LWIN, 0x5B, true},
    {SDL_SCANCODE_RGUI, KVK_RWIN, 0x5C, true},
    {SDL_SCANCODE_APPLICATION, KVK_APPS, 0x5D, true},
    {SDL_SCANCODE_CLEAR, KVK_CLEAR, 0x4C, false},
    {SDL_SCANCODE_KP_CLEAR, KVK_CLEAR, 0x4C, false},
};

// Set-1 codes of the letters A-Z and the digits 1-9, 0 in SDL's order.
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                     0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Indexed by distance from SDL_SCANCODE_1, so 0 comes last, at index 9, as on the keyboard's row.
constexpr uint8_t kDigitScan[10] = {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B};

// Keypad 1-9, 0 and the point in SDL's order: scan code, and the virtual key
// without Num Lock (with it: the pad digits and the decimal point).
struct PadKey {
    uint8_t scanCode;
    uint16_t navigationKey;
};
// These scan codes equal those of the separate navigation keys in kRows, which set the extended
// flag: 0x4F is keypad 1 here and End there.
constexpr PadKey kPad[11] = {
    {0x4F, KVK_END},  {0x50, KVK_DOWN}, {0x51, KVK_NEXT},  {0x4B, KVK_LEFT},   {0x4C, KVK_CLEAR},  {0x4D, KVK_RIGHT},
    {0x47, KVK_HOME}, {0x48, KVK_UP},   {0x49, KVK_PRIOR}, {0x52, KVK_INSERT}, {0x53, KVK_DELETE},
};

}  // namespace

// The ranges are tested before the table, and their index arithmetic relies on SDL numbering each
// run without gaps.
KKeyIdentity keyIdentity(SDL_Scancode scancode, SDL_Keycode keycode, bool numLock)
{
    KKeyIdentity id;
    // The scan code follows the position and the virtual key follows the layout: on a French
    // layout the key at SDL_SCANCODE_Q reports SDLK_a, giving scan code 0x10 with virtual key 'A'.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        id.scanCode = kLetterScan[scancode - SDL_SCANCODE_A];
        // The layout decides which letter a key is; keys whose layout letter
        // lies outside A-Z (Cyrillic, Greek) keep their position's letter.
        if (keycode >= SDLK_a && keycode <= SDLK_z)
            id.virtualKey = 'A' + (keycode - SDLK_a);
        else
            id.virtualKey = 'A' + (scancode - SDL_SCANCODE_A);
        return id;
    }
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
        int index = scancode - SDL_SCANCODE_1;
        id.scanCode = kDigitScan[index];
        // Index 9 needs its own case because '1' + 9 is ':' and not '0'.
        id.virtualKey = index == 9 ? '0' : '1' + index;
        return id;
    }
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_PERIOD) {
        int index = scancode - SDL_SCANCODE_KP_1;
        id.scanCode = kPad[index].scanCode;
        // Num Lock changes the virtual key but not the scan code: index 0 (keypad 1) is KVK_END
        // without it and KVK_NUMPAD0 + 1 = 97 with it; index 9 (keypad 0) gives 96.
        if (!numLock)
            id.virtualKey = kPad[index].navigationKey;
        else if (index == 10)
            id.virtualKey = KVK_DECIMAL;
        else
            id.virtualKey = KVK_NUMPAD0 + (index == 9 ? 0 : index + 1);
        return id;
    }
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) {
        // F13 gives 112 + 12 = 124 and F24 gives 135; the scan code stays 0, meaning unknown.
        id.virtualKey = KVK_F1 + 12 + (scancode - SDL_SCANCODE_F13);
        return id;
    }
    for (const KeyRow& row : kRows) {
        if (row.scancode == scancode) {
            id.virtualKey = row.virtualKey;
            id.scanCode = row.scanCode;
            id.extended = row.extended;
            return id;
        }
    }
    // An unlisted key keeps the zero defaults; isVirtualKeyDown refuses virtual key 0, so such a
    // key matches no query.
    return id;
}
