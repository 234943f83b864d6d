#pragma once

// The input record the game window hands upward, its event types and the
// engine's key codes.

#include <cstdint>
#include <functional>

using KKeyCode = int32_t;

// Key codes 0-99 and 100 for none; KKeyCodes.h maps them to virtual keys.
enum : KKeyCode {
    K_VK_LEFT = 0,
    K_VK_UP = 1,
    K_VK_DOWN = 2,
    K_VK_RIGHT = 3,
    K_VK_SPACE = 4,
    K_VK_L_SHIFT = 5,
    K_VK_R_SHIFT = 6,
    K_VK_RETURN = 7,
    K_VK_L_CONTROL = 8,
    K_VK_R_CONTROL = 9,
    K_VK_F1 = 10,  // F1-F12: 10-21
    K_VK_BACK = 22,
    K_VK_TAB = 23,
    K_VK_ESCAPE = 24,
    K_VK_A = 25,        // A-Z: 25-50
    K_VK_0 = 51,        // 0-9: 51-60
    K_VK_NUMPAD0 = 61,  // pad 0-9: 61-70
    K_VK_MULTIPLY = 71,
    K_VK_ADD = 72,
    K_VK_SUBTRACT = 73,
    K_VK_DECIMAL = 74,
    K_VK_DIVIDE = 75,
    K_VK_CLEAR = 76,
    K_VK_ALT = 77,
    K_VK_LWIN = 78,
    K_VK_RWIN = 79,
    K_VK_NUMLOCK = 80,
    K_VK_SCROLL = 81,
    K_VK_OEM_1 = 82,  // ; = , - . / `  : 82-88
    K_VK_OEM_4 = 89,  // [ \ ] '        : 89-92
    K_VK_END = 93,
    K_VK_HOME = 94,
    K_VK_DEL = 95,
    K_VK_INSERT = 96,
    K_VK_SNAPSHOT = 97,
    K_VK_PRIOR = 98,
    K_VK_NEXT = 99,
    K_VK_NONE = 100,
};

using KWindowEventType = int32_t;
enum : KWindowEventType {
    K_EVENT_NONE = 0,
    K_EVENT_MOUSEMOVE = 1,
    K_EVENT_MOUSEUP = 2,
    K_EVENT_MOUSEDOWN = 3,
    K_EVENT_CHAR = 5,  // a character below 256, sent before K_EVENT_UNICHAR
    K_EVENT_KEYDOWN = 6,
    K_EVENT_KEYUP = 7,
    K_EVENT_DBLCLICK = 8,
    K_EVENT_WHEEL = 11,
    K_EVENT_CONTEXTMENU = 12,
    K_EVENT_ACTIVATED = 13,
    K_EVENT_DEACTIVATED = 14,
    K_EVENT_UNICHAR = 50,  // one UTF-16 unit
    K_EVENT_TOUCH = 100,
    K_EVENT_LOW_MEMORY = 102,
    K_EVENT_BACK_REQUEST = 104,
    K_EVENT_LOST_FOCUS = 200,
    K_EVENT_FULLSCREEN = 300,
    K_EVENT_WINDOWED = 301,
    K_EVENT_SWITCHED_WINDOWED = 302,
};

// Touch phases.
enum : int32_t { K_TOUCH_BEGAN = 0, K_TOUCH_MOVED = 1, K_TOUCH_ENDED = 2 };

struct KWindowEvent {
    KWindowEventType type = K_EVENT_NONE;
    int32_t x = 0;  // cursor position in client pixels (300/301: new client size)
    int32_t y = 0;
    int32_t button = 0;      // 1 left, 2 right, 3 middle
    int32_t wheelDelta = 0;  // 120 per notch
    uint8_t keyByte = 0;     // 5: the character; 6: the scan code; 7: the virtual key's low byte
    int32_t character = 0;   // 50: one UTF-16 unit
    KKeyCode keyCode = K_VK_NONE;
    int32_t virtualKey = 0;  // 6, 7
    int32_t modifiers = 0;   // never set by the window
    int32_t touchPhase = 0;
    int32_t touchDown = 0;
    int32_t touchIndex = 0;
    int32_t touchCount = 0;
    int32_t reserved0 = 0;
    int32_t time = 0;  // KSystem::getMilliseconds for moves, presses and touches
    int32_t touchX = 0;
    int32_t touchY = 0;
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    int32_t dotsPerInch = 0;
    int32_t reserved1[4] = {0, 0, 0, 0};
    int64_t messageParam = 0;  // the window message's second parameter, raw
};

// Receives every event; false swallows the message it came from.
using KWindowEventHandler = std::function<bool(KWindowEvent*)>;
