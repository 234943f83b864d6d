#pragma once

// The window system's process-wide services over SDL2: starting the video
// subsystem, displays and their modes, clipboard, the system cursor, keyboard
// and mouse state, and the modal message box. Everything here runs on the
// main thread.

#include "engine/system/KString.h"

#include <cstdint>
#include <vector>

namespace KPlatform {

struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t frequency = 0;
};

// Starts SDL's video subsystem (counted: each successful start needs one
// stop). False with the reason in lastError().
bool startVideo();
void stopVideo();
bool isVideoStarted();
// How often the video subsystem came up from stopped in this process.
int videoBringUps();
const char* lastError();

// Displays: full bounds, usable bounds (without panels), the desktop mode.
int displayCount();
bool displayBounds(int display, Rect* out);
bool displayUsableBounds(int display, Rect* out);
bool desktopMode(int display, DisplayMode* out);
std::vector<DisplayMode> displayModes(int display);

// Clipboard text in UTF-8; "" when empty or unavailable.
bool setClipboardText(const char* text);
KString getClipboardText();

// Shows or hides the system cursor over the game window.
void showSystemCursor(bool show);

// Whether a key with this virtual-key number is held now.
bool isVirtualKeyDown(uint32_t virtualKey);
// The cursor position relative to the window that has the mouse; false when
// no window of ours has it.
bool mousePosition(int32_t* x, int32_t* y);

// A modal warning box with one to three buttons, left to right: Enter presses
// the first, Escape the second (the first when there is one). The pressed
// button's index; -1 when it was closed without a button; -2 when it could not
// be shown (also when a stop signal ended it or came before it:
// KMessageBoxCopy.h).
int showMessageBox(const char* title, const char* text, const char* const* labels, int count);

}  // namespace KPlatform
