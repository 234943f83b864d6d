/*
 * Checks the heart countdown and island progress texts at their limits, where input is zero,
 * negative or beyond the total.
 */
#include "game/panels/PanelTexts.h"

#include <gtest/gtest.h>

namespace {

TEST(PanelTexts, HeartsCountdownIsMinutesAndSeconds)
{
    struct Case {
        int seconds;
        const char* text;
    };
    // Minutes are not folded into hours, so 6000 seconds give 100:00, and negative time reads as
    // zero.
    const Case cases[] = {{59, "00:59"}, {1800, "30:00"}, {65, "01:05"}, {0, "00:00"}, {-3, "00:00"}, {6000, "100:00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_STREQ(c.text, FormatHeartsCountdown(c.seconds).c_str());
    }
}

TEST(PanelTexts, IslandProgress)
{
    EXPECT_EQ(0, IslandPercent(3, 0));
    // 300 / 7 is 42.86, cut down rather than rounded.
    EXPECT_EQ(42, IslandPercent(3, 7));
    EXPECT_EQ(100, IslandPercent(7, 7));
    EXPECT_STREQ("0%", IslandProgressText(0, 0).c_str());
    EXPECT_STREQ("0%", IslandProgressText(5, -1).c_str());
    EXPECT_STREQ("3/7", IslandProgressText(3, 7).c_str());
    EXPECT_STREQ("100%", IslandProgressText(7, 7).c_str());
    EXPECT_STREQ("100%", IslandProgressText(9, 7).c_str());
}

}  // namespace
