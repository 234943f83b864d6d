/*
 * Steps one ticker through a chain of advances, so that each expectation depends on the time and
 * count left by the previous ones, then checks periods that give no ticks.
 */
#include "game/match/IntervalTicker.h"

#include <gtest/gtest.h>

#include <vector>

TEST(IntervalTicker, CarriesTheRemainderAndRestartsAfterReset)
{
    IntervalTicker ticker(0.01f);
    std::vector<int> ticks;
    const auto record = [&ticks](int n) { ticks.push_back(n); };
    ticker.Advance(0.025f, record);
    EXPECT_EQ(ticks, (std::vector<int>{1, 2}));
    ticker.Advance(0.0f, record);
    EXPECT_EQ(ticks.size(), 2u);
    ticker.Advance(0.01f, record);
    EXPECT_EQ(ticks, (std::vector<int>{1, 2, 3}));
    // Ticks are counted without a callback too: 3 so far plus about 50, with 52 allowing for float
    // rounding.
    ticker.Advance(0.5f, nullptr);
    EXPECT_GE(ticker.GetCount(), 52);
    ticker.Reset();
    ticks.clear();
    ticker.Advance(0.01f, record);
    EXPECT_EQ(ticks, (std::vector<int>{1}));
}

TEST(IntervalTicker, APeriodOfZeroOrLessNeverTicks)
{
    for (float period : {0.0f, -0.01f}) {
        SCOPED_TRACE(period);
        IntervalTicker ticker(period);
        int calls = 0;
        ticker.Advance(1.0f, [&calls](int) { ++calls; });
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(ticker.GetCount(), 0);
    }
}
