/*
 * Drives the end-of-level state machine one update at a time. Detect notices that the level is
 * complete or at its limit and takes a pause. Settle is then called per update and names the end
 * only after enough quiet updates in a row. PlayOn returns to playing, after which an end can be
 * detected again.
 */
#include "game/gameplay/LevelOutcome.h"

#include <gtest/gtest.h>

TEST(LevelOutcome, TheEndIsSettledOnTheSixthQuietUpdateAfterDetection)
{
    LevelOutcome o;
    EXPECT_FALSE(o.Detect(false, false));
    EXPECT_TRUE(o.Detect(true, false));
    EXPECT_EQ(o.GetState(), LevelOutcomeState::Detected);
    EXPECT_EQ(o.GetPauseCount(), 1);
    EXPECT_FALSE(o.Detect(true, false)) << "once";
    // A cascade that keeps falling holds it back.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(o.Settle(true, false, true, false), LevelEnd::None);
    // One quiet update short of kIdleUpdates still yields None; the next one settles the win.
    for (int i = 1; i < LevelOutcome::kIdleUpdates; ++i)
        EXPECT_EQ(o.Settle(true, false, false, false), LevelEnd::None) << i;
    EXPECT_EQ(o.Settle(true, false, false, false), LevelEnd::Win);
}

TEST(LevelOutcome, AnOpenHintHoldsTheEndWhileTheCounterRises)
{
    LevelOutcome o;
    ASSERT_TRUE(o.Detect(false, true));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(o.Settle(false, true, false, true), LevelEnd::None);
    // The count ran on under the hint, so the first update after it closes settles at once.
    EXPECT_EQ(o.GetIdleUpdates(), 20);
    EXPECT_EQ(o.Settle(false, true, false, false), LevelEnd::Failure);
    // A busy update in between starts the count again.
    LevelOutcome p;
    ASSERT_TRUE(p.Detect(false, true));
    for (int i = 0; i < 5; ++i)
        p.Settle(false, true, false, false);
    EXPECT_EQ(p.Settle(false, true, true, false), LevelEnd::None);
    // A busy update clears the count instead of merely stopping it.
    EXPECT_EQ(p.GetIdleUpdates(), 0);
    // Neither complete nor at the limit any more: nothing, the count goes on.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p.Settle(false, false, false, false), LevelEnd::None);
    EXPECT_EQ(p.GetIdleUpdates(), 8);
}

TEST(LevelOutcome, PlayingOnTakesThePauseBackAndADeclinedContinueDetectsAgain)
{
    LevelOutcome o;
    ASSERT_TRUE(o.Detect(false, true));
    o.WindowShown();
    EXPECT_EQ(o.Settle(false, true, false, false), LevelEnd::None) << "a window is open";
    // Detecting again marks the failure final but takes no second pause, so one PlayOn is enough
    // to release it.
    o.DetectAgain(true);
    EXPECT_TRUE(o.IsFinalFailure());
    EXPECT_EQ(o.GetState(), LevelOutcomeState::Detected);
    EXPECT_EQ(o.GetPauseCount(), 1);
    o.PlayOn();
    EXPECT_FALSE(o.IsPaused());
    EXPECT_FALSE(o.IsFinalFailure());
    EXPECT_EQ(o.GetState(), LevelOutcomeState::Playing);
    o.PlayOn();
    EXPECT_EQ(o.GetPauseCount(), 0) << "never below 0";
    EXPECT_TRUE(o.Detect(false, true));
}
