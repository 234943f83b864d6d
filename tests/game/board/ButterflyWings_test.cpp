// The wings of a butterfly brick: the eases between modes, the flutter that
// calms down by itself, the trapped jitter that stops once the brick moves.

#include "game/board/ButterflyWings.h"

#include <gtest/gtest.h>

namespace {

TEST(ButterflyWings, ANewColourGetsItsOwnBaseValuesAndStartsCalm)
{
    ButterflyWings wings(7);
    wings.Reset();
    EXPECT_GE(wings.GetBaseSpeed(), 2.8f);
    EXPECT_LE(wings.GetBaseSpeed(), 3.2f);
    EXPECT_GE(wings.GetBaseAmplitude(), 0.15f * 1.05f - 1e-6f);
    EXPECT_LE(wings.GetBaseAmplitude(), 0.15f * 1.1f + 1e-6f);
    EXPECT_FLOAT_EQ(wings.GetSwing(), 1.0f);
    EXPECT_EQ(wings.GetMode(), ButterflyMode::Calm);
    const float clock = wings.GetClock();
    wings.Update(0.5f, false);
    EXPECT_NEAR(wings.GetClock() - clock, 0.5f * wings.GetBaseSpeed(), 1e-3f);
}

TEST(ButterflyWings, EachModeEasesItsBeatInAFifthOfASecond)
{
    struct Case {
        int mode;
        float speed;
        float amplitude;
    };
    const Case cases[] = {{ButterflyMode::Trapped, 30.0f, 0.25f}, {ButterflyMode::Flying, 50.0f, 0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ButterflyWings wings(3);
        wings.requestedMode = c.mode;
        wings.Update(0.1f, false);
        EXPECT_GT(wings.GetSpeed(), 3.0f);
        EXPECT_LT(wings.GetSpeed(), c.speed);
        wings.Update(0.1f, false);
        EXPECT_FLOAT_EQ(wings.GetSpeed(), c.speed);
        EXPECT_FLOAT_EQ(wings.GetAmplitude(), c.amplitude);
        EXPECT_FLOAT_EQ(wings.GetSwing(), 0.0f);
        EXPECT_FALSE(wings.IsEasing());
    }
}

TEST(ButterflyWings, AFlutterCalmsDownByItselfAfterAboutFourTenths)
{
    ButterflyWings wings(5);
    wings.requestedMode = ButterflyMode::Flutter;
    wings.Update(0.05f, false);
    EXPECT_EQ(wings.requestedMode, ButterflyMode::Calm);
    EXPECT_FLOAT_EQ(wings.GetSpeed(), 45.0f);
    wings.Update(0.2f, false);
    EXPECT_FLOAT_EQ(wings.GetSpeed(), 45.0f) << "held a fifth of a second";
    wings.Update(0.21f, false);
    EXPECT_FLOAT_EQ(wings.GetSpeed(), wings.GetBaseSpeed());
    EXPECT_FLOAT_EQ(wings.GetSwing(), 1.0f);
    EXPECT_FALSE(wings.IsEasing());
}

TEST(ButterflyWings, ATrappedButterflyJittersUntilItsBrickMoves)
{
    ButterflyWings wings(9);
    wings.requestedMode = ButterflyMode::Trapped;
    bool jittered = false;
    for (int i = 0; i < 50; ++i) {
        wings.Update(0.01f, false);
        jittered |= wings.GetHoverX() != 0.0f;
        EXPECT_LE(wings.GetHoverX(), 0.0f);
        EXPECT_GE(wings.GetHoverY(), -2.0f);
    }
    EXPECT_TRUE(jittered);
    wings.Update(0.01f, true);
    EXPECT_EQ(wings.requestedMode, ButterflyMode::Calm);
    EXPECT_EQ(wings.GetHoverX(), 0.0f);
    wings.Update(0.3f, false);
    EXPECT_EQ(wings.GetMode(), ButterflyMode::Calm);
}

}  // namespace
