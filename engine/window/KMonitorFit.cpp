/*
 * Places rectangles on monitors by plain arithmetic; the KSystem functions at the end supply the
 * real monitor list or the window. A request picks the nearest monitor, takes its full or work
 * area, then sizes and positions the rectangle in it. The framed variants choose and place by the
 * outer rectangle and take the frame off again for the answer. Nothing is kept between calls.
 */
#include "engine/window/KMonitorFit.h"

#include "engine/window/KWindow.h"
#include "platform/window/KPlatformVideo.h"

#include <algorithm>
#include <cmath>

namespace {

// Shared area in square pixels. Both extents are tested before multiplying, since two negative
// ones, say -10 and -5, would otherwise count as an overlap of 50.
int64_t overlap(const Opal::RectD& a, const Opal::RectD& b)
{
    int64_t w = std::min<int64_t>(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    int64_t h = std::min<int64_t>(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance, which orders monitors as the true distance would. An axis with overlap adds 0;
// 30 pixels apart across and 40 down gives 900 + 1600 = 2500.
int64_t gap(const Opal::RectD& a, const Opal::RectD& b)
{
    int64_t dx = std::max<int64_t>({0, int64_t{b.x} - (a.x + a.width), int64_t{a.x} - (b.x + b.width)});
    int64_t dy = std::max<int64_t>({0, int64_t{b.y} - (a.y + a.height), int64_t{a.y} - (b.y + b.height)});
    return dx * dx + dy * dy;
}

Opal::RectD toRect(const KPlatform::Rect& r)
{
    return Opal::RectD(r.x, r.y, r.width, r.height);
}

}  // namespace

Opal::RectD fitRectToArea(const Opal::RectD& rect, const Opal::RectD& area, uint32_t flags)
{
    Opal::RectD r = rect;
    if ((flags & K_FIT_SHRINK) && r.width > 0 && r.height > 0) {
        // The height step works on what the width step left, so both limits hold and the aspect
        // survives up to rounding down: 2000 x 1000 in 1000 x 400 becomes 1000 x 500, then 800 x
        // 400.
        if (r.width > area.width) {
            r.height = static_cast<int>(std::floor(static_cast<float>(area.width) / r.width * r.height));
            r.width = area.width;
        }
        if (r.height > area.height) {
            r.width = static_cast<int>(std::floor(static_cast<float>(area.height) / r.height * r.width));
            r.height = area.height;
        }
    }
    if (flags & K_FIT_CENTER) {
        r.x = area.x + (area.width - r.width) / 2;
        r.y = area.y + (area.height - r.height) / 2;
    } else {
        // The left and top edges win when the rectangle is too large: for width 1200 in an area
        // from 0 to 1000, min gives at most -200 and max returns x to 0.
        r.x = std::max(area.x, std::min(r.x, area.x + area.width - r.width));
        r.y = std::max(area.y, std::min(r.y, area.y + area.height - r.height));
    }
    return r;
}

int nearestMonitor(const Opal::RectD& rect, const std::vector<KMonitorArea>& monitors)
{
    int best = -1;
    int64_t bestOverlap = 0;
    int64_t bestGap = 0;
    for (int i = 0; i < static_cast<int>(monitors.size()); ++i) {
        int64_t o = overlap(rect, monitors[i].full);
        int64_t g = gap(rect, monitors[i].full);
        // Gaps matter only while no monitor overlaps. The strict comparisons keep the earlier
        // monitor on a tie.
        if (best < 0 || o > bestOverlap || (o == 0 && bestOverlap == 0 && g < bestGap)) {
            best = i;
            bestOverlap = o;
            bestGap = g;
        }
    }
    return best;
}

Opal::RectD fitRectToMonitors(const Opal::RectD& rect, const std::vector<KMonitorArea>& monitors, uint32_t flags)
{
    int index = nearestMonitor(rect, monitors);
    if (index < 0)
        return rect;
    const KMonitorArea& m = monitors[index];
    return fitRectToArea(rect, (flags & K_FIT_WORKAREA) ? m.work : m.full, flags);
}

namespace {

Opal::RectD outerOf(const Opal::RectD& client, const KFrameExtents& frame)
{
    return Opal::RectD(client.x - frame.left, client.y - frame.top, client.width + frame.left + frame.right,
                       client.height + frame.top + frame.bottom);
}

}  // namespace

Opal::RectD fitFramedRectToArea(const Opal::RectD& client, const KFrameExtents& frame, const Opal::RectD& area,
                                uint32_t flags)
{
    // Only the client is scaled, as the frame keeps its thickness: client 2000 x 1000 with a frame
    // of 10 left, 30 top, 10 right and 10 bottom in an area of 1020 x 540 becomes 1000 x 500.
    Opal::RectD sized = client;
    if (flags & K_FIT_SHRINK) {
        // The room the client has once the frame is in the area.
        const Opal::RectD room(area.x, area.y, std::max(1, area.width - frame.left - frame.right),
                               std::max(1, area.height - frame.top - frame.bottom));
        sized = fitRectToArea(client, room, K_FIT_SHRINK);
    }
    // Shrink is masked out because the size is settled; this step only positions the whole window.
    const Opal::RectD outer = fitRectToArea(outerOf(Opal::RectD(client.x, client.y, sized.width, sized.height), frame),
                                            area, flags & ~K_FIT_SHRINK);
    return Opal::RectD(outer.x + frame.left, outer.y + frame.top, sized.width, sized.height);
}

Opal::RectD fitFramedRectToMonitors(const Opal::RectD& client, const KFrameExtents& frame,
                                    const std::vector<KMonitorArea>& monitors, uint32_t flags)
{
    const int index = nearestMonitor(outerOf(client, frame), monitors);
    if (index < 0)
        return client;
    const KMonitorArea& m = monitors[index];
    return fitFramedRectToArea(client, frame, (flags & K_FIT_WORKAREA) ? m.work : m.full, flags);
}

namespace KSystem {

std::vector<KMonitorArea> getMonitors()
{
    std::vector<KMonitorArea> monitors;
    for (int i = 0; i < KPlatform::displayCount(); ++i) {
        KPlatform::Rect full;
        // A skipped display makes later list indices differ from the display numbers.
        if (!KPlatform::displayBounds(i, &full))
            continue;
        KPlatform::Rect work = full;
        if (!KPlatform::displayUsableBounds(i, &work))
            work = full;
        monitors.push_back({toRect(full), toRect(work)});
    }
    return monitors;
}

Opal::RectD fitRectToMonitor(const Opal::RectD& rect, uint32_t flags)
{
    return fitRectToMonitors(rect, getMonitors(), flags);
}

Opal::RectD fitFramedRectToMonitor(const Opal::RectD& client, const KFrameExtents& frame, uint32_t flags)
{
    return fitFramedRectToMonitors(client, frame, getMonitors(), flags);
}

bool fitWindowToMonitor(KWindow* window, uint32_t flags)
{
    if (!window)
        return false;
    return window->fitToMonitor(flags);
}

}  // namespace KSystem
