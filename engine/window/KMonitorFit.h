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

// How far a window's frame (the window manager's decoration) reaches beyond
// its client area on each side; all 0 for a window without one, or before
// the window manager has framed it.
struct KFrameExtents {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const KFrameExtents&) const = default;
};

// The placement rule for one area.
Opal::RectD fitRectToArea(const Opal::RectD& rect, const Opal::RectD& area, uint32_t flags);
// Index of the monitor nearest to the rectangle (largest overlap, else the
// smallest gap); -1 for an empty list.
int nearestMonitor(const Opal::RectD& rect, const std::vector<KMonitorArea>& monitors);
// The rule against the nearest of the given monitors; the rectangle unchanged
// without monitors.
Opal::RectD fitRectToMonitors(const Opal::RectD& rect, const std::vector<KMonitorArea>& monitors, uint32_t flags);
// The rule for a framed window, given and answered as its client rectangle:
// the whole window, frame included, is what must lie in the area. A shrink
// scales the client with its aspect so that it and its frame fit; the window
// is then centred, or moved as little as possible, as a whole.
Opal::RectD fitFramedRectToArea(const Opal::RectD& client, const KFrameExtents& frame, const Opal::RectD& area,
                                uint32_t flags);
// The framed rule against the monitor nearest to the whole window.
Opal::RectD fitFramedRectToMonitors(const Opal::RectD& client, const KFrameExtents& frame,
                                    const std::vector<KMonitorArea>& monitors, uint32_t flags);

namespace KSystem {

// The monitors of the running display system (empty before the window system starts).
std::vector<KMonitorArea> getMonitors();
Opal::RectD fitRectToMonitor(const Opal::RectD& rect, uint32_t flags);
Opal::RectD fitFramedRectToMonitor(const Opal::RectD& client, const KFrameExtents& frame, uint32_t flags);
// Fits the whole window, frame included (fitFramedRectToArea), and moves it
// there, resizing only with K_FIT_SHRINK. False without a window. The
// window's thread.
bool fitWindowToMonitor(KWindow* window, uint32_t flags);

}  // namespace KSystem
