/*
 * Feeds KFrameTiming made-up millisecond stamps and checks the mean and the latest duration it
 * derives from them. No real clock is read, so the expected values follow from the stamps alone.
 * With no samples, or with a mean of 0, the answer is 1000 / 60 ms.
 */
#include "engine/window/KFrameTiming.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FrameTiming, MeanOfTheRecordedDurations)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> flips;
        double mean;
        int32_t last;
    };
    // In the row of ten flips the durations are 0, four times 100 and five times 10; the newest
    // eight sum to 350, and 350 / 8 is 43.75.
    const Case cases[] = {
        {"nothing recorded", {}, 16.666666666666668, 0},
        {"first flip records 0", {1000}, 16.666666666666668, 0},
        {"0, 10, 20, 30", {1000, 1010, 1030, 1060}, 15.0, 30},
        {"a 5000 ms gap counts as 2000", {1000, 6000}, 1000.0, 2000},
        {"only the last 8 count", {0, 100, 200, 300, 400, 410, 420, 430, 440, 450}, 43.75, 10},
        {"across the clock's wrap", {0xFFFFFFF0u, 6}, 11.0, 22},
        {"a clock going back counts 0", {1000, 990}, 16.666666666666668, 0},
    };
    for (const Case& c : cases) {
        KFrameTiming t;
        for (uint32_t now : c.flips)
            t.recordFlip(now);
        EXPECT_EQ(t.getFrameDuration(), c.mean) << c.name;
        EXPECT_EQ(t.lastDuration(), c.last) << c.name;
    }
}

TEST(FrameTiming, ResetForgetsTheSamples)
{
    KFrameTiming t;
    t.recordFlip(0);
    t.recordFlip(40);
    t.reset();
    EXPECT_EQ(t.getFrameDuration(), 16.666666666666668);
    // With no last flip to measure from the answer is 0, and the next flip records 0 again.
    EXPECT_EQ(t.elapsedSinceLastFlip(5000), 0);
    t.recordFlip(5000);
    t.recordFlip(5020);
    EXPECT_EQ(t.sampleCount(), 2);
    EXPECT_EQ(t.getFrameDuration(), 10.0);
}

}  // namespace
