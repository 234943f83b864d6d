#pragma once

// Placing a rectangle or the game window on a monitor: fit into the nearest
// monitor's full or work area, optionally shrunk with its aspect and centred.

#include "engine/math/Rect.h"

#include <cstdint>
#include <vector>

class KWindow;

enum : uint32_t {
    K_FIT_CENTER = 1,    // centre in the area (else move as little as possible)
    K_FIT_WORKAREA = 2,  // the work area, without panels (else the full area)
    K_FIT_SHRINK = 4,    // shrink a rectangle larger than the area, keeping its aspect
};

struct KMonitorArea {
    Opal::RectD full;
    Opal::RectD work;
};

// The placement rule for one area.
Opal::RectD fitRectToArea(const Opal::RectD& rect, const Opal::RectD& area, uint32_t flags);
// Index of the monitor nearest to the rectangle (largest overlap, else the
// smallest gap); -1 for an empty list.
int nearestMonitor(const Opal::RectD& rect, const std::vector<KMonitorArea>& monitors);
// The rule against the nearest of the given monitors; the rectangle unchanged
// without monitors.
Opal::RectD fitRectToMonitors(const Opal::RectD& rect, const std::vector<KMonitorArea>& monitors, uint32_t flags);

namespace KSystem {

// The monitors of the running display system (empty before the window system starts).
std::vector<KMonitorArea> getMonitors();
Opal::RectD fitRectToMonitor(const Opal::RectD& rect, uint32_t flags);
// Fits the window's outer rectangle and moves it there, resizing only with
// K_FIT_SHRINK. False without a window.
bool fitWindowToMonitor(KWindow* window, uint32_t flags);

}  // namespace KSystem
