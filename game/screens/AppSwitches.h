#pragma once

// The application switches that layouts and the board ask about the device:
// whether high-density pictures are used and how big the screen is. Both
// read the application properties at every call, so a value written later
// (by a properties file or the options) counts from the next question on.

// "retina_flag" of the application properties; when absent, true exactly
// when the vertical screen scale is above 1.56 (the window's render system
// reports no display scale of its own on this platform).
bool IsRetinaDisplay();

// "device_size" of the application properties, else the system's size
// class: 1 small (phone), 2 tablet, 3 desktop.
int GetDeviceSize();

// GetDeviceSize() == 1.
bool IsSmallDevice();

// Whether the application's window runs in touch mode (false without an
// application). The board's swap controller selects on release then.
bool IsTouchMode();
