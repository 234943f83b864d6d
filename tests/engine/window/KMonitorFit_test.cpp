/*
 * Checks the arithmetic that places a window's rectangle in an area, on one of several monitors,
 * and with a frame around it. The functions get their rectangles, monitors and flags as plain
 * arguments, so no display is needed. In the flags 4 allows shrinking and 1 centres; 2 matters
 * where a monitor is chosen, and takes its work area instead of its whole area. Without the
 * centring flag a rectangle is moved only as far as it must be to lie inside.
 */
#include "engine/window/KMonitorFit.h"

#include <gtest/gtest.h>

namespace {

using Opal::RectD;

TEST(MonitorFit, PlacementRule)
{
    struct Case {
        const char* name;
        RectD rect;
        RectD area;
        uint32_t flags;
        RectD expected;
    };
    const RectD area(0, 0, 1366, 728);
    // First row: the height 768 is cut to 728, the width becomes 1024 * 728 / 768 = 970 with the
    // fraction dropped, and x is (1366 - 970) / 2 = 198. The row that is too wide and then too
    // tall shrinks twice: 2732 x 2000 to 1366 x 1000, then to 994 x 728. An area's offset is added
    // last: 1366 + (1920 - 100) / 2 = 2276.
    const Case cases[] = {
        {"shrunk with its aspect and centred", {0, 0, 1024, 768}, area, 7, {198, 0, 970, 728}},
        {"fits: only centred", {0, 0, 800, 600}, area, 7, {283, 64, 800, 600}},
        {"too wide: scaled to the width", {0, 0, 2000, 500}, area, 4 | 1, {0, 193, 1366, 341}},
        {"too wide and then too tall", {0, 0, 2732, 2000}, area, 4, {0, 0, 994, 728}},
        {"without shrinking it stays large", {0, 0, 1024, 768}, area, 1, {171, -20, 1024, 768}},
        {"moved in from the right", {1000, 100, 500, 300}, area, 0, {866, 100, 500, 300}},
        {"moved in from the top left", {-50, -10, 500, 300}, area, 0, {0, 0, 500, 300}},
        {"already inside stays", {10, 20, 100, 100}, area, 0, {10, 20, 100, 100}},
        {"area with an offset", {0, 0, 100, 100}, RectD(1366, 40, 1920, 1040), 1, {2276, 510, 100, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitRectToArea(c.rect, c.area, c.flags), c.expected) << c.name;
}

TEST(MonitorFit, NearestMonitorAndWorkArea)
{
    const std::vector<KMonitorArea> monitors = {
        {RectD(0, 0, 1366, 768), RectD(0, 0, 1366, 728)},
        {RectD(1366, 0, 1920, 1080), RectD(1366, 0, 1920, 1040)},
    };
    EXPECT_EQ(nearestMonitor(RectD(0, 0, 100, 100), monitors), 0);
    // 66 of its 300 columns lie on the first monitor and 234 on the second.
    EXPECT_EQ(nearestMonitor(RectD(1300, 0, 300, 100), monitors), 1);  // larger overlap
    EXPECT_EQ(nearestMonitor(RectD(4000, 0, 100, 100), monitors), 1);  // nearest by gap
    // Without monitors there is no index to give; fitRectToMonitors then returns the rectangle as
    // it came, as the last check shows.
    EXPECT_EQ(nearestMonitor(RectD(0, 0, 1, 1), {}), -1);

    EXPECT_EQ(fitRectToMonitors(RectD(0, 0, 1024, 768), monitors, 7), RectD(198, 0, 970, 728));
    // Without flag 2 the whole 768 rows count, so the window keeps its size and is only centred:
    // (1366 - 1024) / 2 = 171.
    EXPECT_EQ(fitRectToMonitors(RectD(0, 0, 1024, 768), monitors, 5), RectD(171, 0, 1024, 768));
    EXPECT_EQ(fitRectToMonitors(RectD(5, 6, 7, 8), {}, 7), RectD(5, 6, 7, 8));
}

}  // namespace

namespace {

// The whole window, frame included, lies in the area; the answer is the
// client rectangle. The frame is openbox's usual one (1 at the sides and
// the bottom, 22 with the title bar at the top).
TEST(MonitorFit, AFramedWindowIsFittedWithItsFrame)
{
    struct Case {
        const char* name;
        RectD client;
        KFrameExtents frame;
        RectD area;
        uint32_t flags;
        RectD expected;
    };
    const KFrameExtents frame{1, 22, 1, 1};
    // First row: the frame takes 22 + 1 rows, which leaves 745 for the client, and the width
    // follows as 1024 * 745 / 768 = 993. With its sides the window is 995 wide, so it starts at
    // (1366 - 995) / 2 = 185 and the client one further in, at 186.
    const Case cases[] = {
        {"a screen of the window's height: shrunk until the frame fits too",
         {0, 0, 1024, 768},
         frame,
         RectD(0, 0, 1366, 768),
         7,
         {186, 22, 993, 745}},
        {"a smaller screen: shrunk on both sides",
         {0, 0, 1024, 768},
         frame,
         RectD(0, 0, 800, 600),
         7,
         {15, 22, 769, 577}},
        {"the window's own size: shrunk", {0, 0, 1024, 768}, frame, RectD(0, 0, 1024, 768), 7, {15, 22, 993, 745}},
        {"room enough: the whole window centred",
         {0, 0, 1024, 768},
         frame,
         RectD(0, 0, 1920, 1080),
         7,
         {448, 166, 1024, 768}},
        {"moved in as little as possible, frame and all",
         {500, 5, 300, 200},
         frame,
         RectD(0, 0, 1366, 768),
         0,
         {500, 22, 300, 200}},
        {"a work area with a panel above", {0, 0, 1024, 768}, frame, RectD(0, 30, 1366, 738), 7, {206, 52, 953, 715}},
        {"no frame: the plain rule", {0, 0, 1024, 768}, KFrameExtents(), RectD(0, 0, 1366, 728), 7, {198, 0, 970, 728}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RectD fitted = fitFramedRectToArea(c.client, c.frame, c.area, c.flags);
        EXPECT_EQ(fitted, c.expected);
        // These four hold for whatever numbers a row expects: the client grown by its frame must
        // not cross an edge of the area.
        EXPECT_GE(fitted.x - c.frame.left, c.area.x);
        EXPECT_GE(fitted.y - c.frame.top, c.area.y);
        EXPECT_LE(fitted.x + fitted.width + c.frame.right, c.area.x + c.area.width);
        EXPECT_LE(fitted.y + fitted.height + c.frame.bottom, c.area.y + c.area.height);
    }
    // The monitor is the one nearest to the whole window.
    const std::vector<KMonitorArea> monitors = {{RectD(0, 0, 1366, 768), RectD(0, 0, 1366, 768)},
                                                {RectD(1366, 0, 1920, 1080), RectD(1366, 0, 1920, 1080)}};
    // Centred on the second monitor with its frame: 1366 + (1920 - 1026) / 2 + 1 = 1814, and (1080
    // - 791) / 2 + 22 = 166.
    EXPECT_EQ(fitFramedRectToMonitors(RectD(1370, 10, 1024, 768), frame, monitors, 7), RectD(1814, 166, 1024, 768));
}

}  // namespace
