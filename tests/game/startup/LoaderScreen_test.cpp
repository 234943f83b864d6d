#include "game/startup/LoaderScreen.h"

#include <gtest/gtest.h>

TEST(LoaderProbes, Thresholds)
{
    struct Case {
        int previous;
        int last;
        bool rttTooSlow;
        bool blurTooSlow;
    };
    // previous = the first probe's rate, last = the second probe's.
    const Case cases[] = {
        {60, 52, false, true},     // blur costs 13 %: too slow
        {50, 58, true, false},     // without the texture 8 frames and 16 % faster
        {50, 53, false, false},    // 3 frames, 6 %: keep the texture
        {100, 110, false, false},  // exactly 10 %, but 10 frames: too slow for rtt
        {45, 36, false, true},     // -9 and -20 %: too slow
        {48, 45, false, false},    // -3, -6 %, 45 fps: fine
        {41, 39, false, true},     // 39 fps: too slow whatever the change
        {60, 50, false, true},     // -10: too slow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.previous << " -> " << c.last);
        Opal::PerfMonitorChange change;
        change.drawDifference = c.last - c.previous;
        change.drawRatio = static_cast<float>(c.last) / static_cast<float>(c.previous) - 1.0f;
        const bool tenFrames = change.drawDifference >= 10;
        EXPECT_EQ(IsRenderToTextureTooSlow(change), c.rttTooSlow || tenFrames);
        EXPECT_EQ(IsBlurTooSlow(change, c.last), c.blurTooSlow);
    }
    // The blur probe at -9 frames and -5 %: enabled at 45 fps, disabled at 39.
    Opal::PerfMonitorChange edge;
    edge.drawDifference = -9;
    edge.drawRatio = -0.05f;
    EXPECT_FALSE(IsBlurTooSlow(edge, 45));
    EXPECT_TRUE(IsBlurTooSlow(edge, 39));
    EXPECT_EQ(kLoaderBlurRateFloor, 56);
}
