/*
 * Checks an integer that eases from a start to a target over a set time. Advance moves the clock,
 * and Step then computes the current value and tells whether the run was still active.
 */
#include "game/controls/EasedInt.h"

#include <gtest/gtest.h>

TEST(EasedInt, StepsEaseToTheTargetAndEndExactlyOnItEvenOutsideTheLimits)
{
    EasedInt e;
    e.upperLimit = 50;
    e.lowerLimit = -50;
    EXPECT_FALSE(e.Step()) << "finished after construction";
    e.Start(0, 40, 1.0f);
    e.Advance(0.5f);
    EXPECT_TRUE(e.Step());
    EXPECT_EQ(e.current, 20);
    EXPECT_TRUE(e.IsMovingToward(3));
    EXPECT_FALSE(e.IsMovingToward(-1));
    // The new target keeps the clock: 0.5 + 0.6 = 1.1 is past the duration of 1, so the next step
    // lands on 80.
    e.SetTarget(80);
    e.Advance(0.6f);
    EXPECT_TRUE(e.Step()) << "the step that ends the run answers true";
    EXPECT_EQ(e.current, 80) << "past the duration: the target, not clamped";
    EXPECT_FALSE(e.Step());
    e.Finish();
    EXPECT_EQ(e.current, 50) << "Finish clamps";
}

TEST(EasedInt, LimitsEndARunAndAZeroRunMovesTowardZeroOnly)
{
    EasedInt e;
    e.upperLimit = 10;
    e.lowerLimit = 0;
    e.Start(5, 100, 1.0f);
    e.Advance(0.5f);
    EXPECT_TRUE(e.Step());
    EXPECT_EQ(e.current, 10);
    EXPECT_FALSE(e.IsMovingToward(1)) << "the limit ended the run";

    e.Start(5, 0, 1.0f);
    EXPECT_TRUE(e.IsMovingToward(0));
    EXPECT_FALSE(e.IsMovingToward(1));
    e.Extend(0.25f);
    // The run was started with a length of 1 second, yet after Extend(0.25f) an advance of 0.3
    // ends it.
    e.Advance(0.3f);
    EXPECT_TRUE(e.Step());
    EXPECT_FALSE(e.IsMovingToward(0));
}
