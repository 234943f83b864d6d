#pragma once

// A window message as the game window's procedure expects it: the message
// number and its two parameters, packed the way the window code reads them
// (the numbers are the classic desktop window-message values, kept so that
// hooks and the key table speak one language).
//
// Packing used by the translator:
// - mouse messages: lParam = x in the low 16 bits, y in the next 16 (signed);
//   wParam of the wheel message holds the signed delta in bits 16-31.
// - key messages: wParam = virtual key; lParam = repeat count 1 (bits 0-15),
//   scan code (bits 16-23), extended-key flag (bit 24), Alt held (bit 29),
//   previous key state (bit 30), transition (bit 31: 1 on release).
// - character messages: wParam = one UTF-16 unit.
// - activation: wParam 1 active, 0 inactive; size: lParam = width | height << 16,
//   wParam the size kind; command: wParam = the command number.
// - shown or hidden (mapped or unmapped): wParam 1 shown, 0 hidden.
// - the frame changed (the window manager framed the window or changed its
//   decoration): no parameters.

#include <cstdint>

enum : uint32_t {
    KWM_NULL = 0x0000,
    KWM_DESTROY = 0x0002,
    KWM_SIZE = 0x0005,
    KWM_ACTIVATE = 0x0006,
    KWM_SETFOCUS = 0x0007,
    KWM_KILLFOCUS = 0x0008,
    KWM_PAINT = 0x000F,
    KWM_CLOSE = 0x0010,
    KWM_QUIT = 0x0012,
    KWM_SHOWWINDOW = 0x0018,
    KWM_ACTIVATEAPP = 0x001C,
    KWM_CONTEXTMENU = 0x007B,
    KWM_DISPLAYCHANGE = 0x007E,
    KWM_NCCALCSIZE = 0x0083,
    KWM_KEYDOWN = 0x0100,
    KWM_KEYUP = 0x0101,
    KWM_CHAR = 0x0102,
    KWM_SYSKEYDOWN = 0x0104,
    KWM_SYSKEYUP = 0x0105,
    KWM_SYSCHAR = 0x0106,
    KWM_COMMAND = 0x0111,
    KWM_MOUSEMOVE = 0x0200,
    KWM_LBUTTONDOWN = 0x0201,
    KWM_LBUTTONUP = 0x0202,
    KWM_LBUTTONDBLCLK = 0x0203,
    KWM_RBUTTONDOWN = 0x0204,
    KWM_RBUTTONUP = 0x0205,
    KWM_RBUTTONDBLCLK = 0x0206,
    KWM_MBUTTONDOWN = 0x0207,
    KWM_MBUTTONUP = 0x0208,
    KWM_MBUTTONDBLCLK = 0x0209,
    KWM_MOUSEWHEEL = 0x020A,
    KWM_MOUSELEAVE = 0x02A3,
};

// Activation kinds (wParam of KWM_ACTIVATE) and size kinds (wParam of KWM_SIZE).
enum : uint32_t {
    KWA_INACTIVE = 0,
    KWA_ACTIVE = 1,
    KWA_CLICKACTIVE = 2,
    KSIZE_RESTORED = 0,
    KSIZE_MINIMIZED = 1,
    KSIZE_MAXIMIZED = 2,
};

// The command that Alt+Enter and F10 send (the full-screen switch).
constexpr uint32_t kFullscreenCommand = 1024;

struct KWindowMessage {
    uint32_t message = KWM_NULL;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    // Cursor position in client pixels when the message was made: the
    // message's own position for mouse messages, the current one otherwise.
    int32_t x = 0;
    int32_t y = 0;
};

// Packs a client position the way mouse messages carry it.
constexpr int64_t packPoint(int32_t x, int32_t y)
{
    return static_cast<int64_t>(static_cast<uint16_t>(x)) | (static_cast<int64_t>(static_cast<uint16_t>(y)) << 16);
}
