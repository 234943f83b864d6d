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
    EXPECT_EQ(nearestMonitor(RectD(1300, 0, 300, 100), monitors), 1);  // larger overlap
    EXPECT_EQ(nearestMonitor(RectD(4000, 0, 100, 100), monitors), 1);  // nearest by gap
    EXPECT_EQ(nearestMonitor(RectD(0, 0, 1, 1), {}), -1);

    EXPECT_EQ(fitRectToMonitors(RectD(0, 0, 1024, 768), monitors, 7), RectD(198, 0, 970, 728));
    EXPECT_EQ(fitRectToMonitors(RectD(0, 0, 1024, 768), monitors, 5), RectD(171, 0, 1024, 768));
    EXPECT_EQ(fitRectToMonitors(RectD(5, 6, 7, 8), {}, 7), RectD(5, 6, 7, 8));
}

}  // namespace
