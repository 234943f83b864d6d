#include "game/board/MatchBrick.h"

#include <gtest/gtest.h>

#include "game/grid/Grid.h"

namespace {

struct BrickTest : testing::Test {
    std::unique_ptr<Grid> grid = CreateGrid(1, 13, 10, -1);
    MatchBrick brick{*grid};
};

}  // namespace

TEST_F(BrickTest, KindFlagsAndSack)
{
    brick.Reset(2, 3, 3, 8);
    EXPECT_EQ(brick.GetState(), BrickState::Settled);
    brick.SetSack(4);
    EXPECT_EQ(brick.GetKind(false), 46);
    EXPECT_EQ(brick.GetKind(true), 3);
    brick.SetKind(20);
    EXPECT_EQ(brick.GetFlags(), 8 | 1);
    brick.SetKind(5);
    EXPECT_EQ(brick.GetFlags(), 8 | 1);  // the bonus bit stays
    brick.SetKind(0);
    EXPECT_EQ(brick.GetFlags(), 0);
}

TEST_F(BrickTest, RemovalKeepsTheBrickForTheDelayThenFades)
{
    brick.Reset(0, 0, 3, 0);
    brick.StartRemoval(0.1f);
    for (int i = 0; i < 10; ++i)
        brick.Update(0.01f);
    EXPECT_GE(brick.GetFadeProgress(), 0.99f);
    EXPECT_EQ(brick.GetKind(true), 3);
    for (int i = 0; i < 24; ++i)
        brick.Update(0.01f);
    EXPECT_EQ(brick.GetKind(true), 3);
    brick.Update(0.011f);
    EXPECT_EQ(brick.GetKind(true), 0);
    EXPECT_EQ(brick.GetState(), BrickState::Settled);

    brick.Reset(0, 0, 4, 0);
    brick.Remove();
    brick.Update(0.001f);
    EXPECT_EQ(brick.GetKind(true), 0);
}

TEST_F(BrickTest, FallingTwoCellsKeepsAcceleratingWithoutBounceInBetween)
{
    brick.Reset(0, 0, 3, 0);
    brick.MoveTo(0, 1, true);
    int first = 0;
    while (brick.GetState() == BrickState::Moving && first < 100) {
        brick.Update(0.01f);
        ++first;
    }
    // 4t + 9t^2 reaches 1 after about 0.18 s.
    EXPECT_NEAR(first, 18, 2);
    // Gravity issues the next move before the landing step runs.
    brick.MoveTo(0, 2, true);
    int second = 0;
    while (brick.GetState() == BrickState::Moving && second < 100) {
        EXPECT_EQ(brick.GetAnimations() & BrickAnim::Bounce, 0);
        brick.Update(0.01f);
        ++second;
    }
    EXPECT_LT(second, first);
    brick.Update(0.01f);
    EXPECT_TRUE(brick.IsAtRest());
    EXPECT_NE(brick.GetAnimations() & BrickAnim::Bounce, 0);
    EXPECT_EQ(brick.GetPosition(true), grid->GetCellCenter(0, 2));
}

TEST_F(BrickTest, HeldBrickTravelsAndIsReleasedWithoutBounce)
{
    brick.Reset(0, 0, 3, 0);
    brick.MoveTo(1, 0, true);
    brick.SetSettled(true);
    EXPECT_TRUE(brick.IsHeld());
    for (int i = 0; i < 50; ++i)
        brick.Update(0.01f);
    EXPECT_TRUE(brick.IsAtRest());
    brick.SetSettled(false);
    brick.Update(0.01f);
    EXPECT_TRUE(brick.IsSettled());
    EXPECT_EQ(brick.GetAnimations() & BrickAnim::Bounce, 0);
    EXPECT_EQ(brick.GetPosition(false), grid->GetCellCenter(1, 0));
}

TEST_F(BrickTest, DelayReturnsToThePreviousState)
{
    brick.Reset(0, 0, 3, 0);
    brick.Delay(0.02f);
    EXPECT_EQ(brick.GetState(), BrickState::Waiting);
    brick.Update(0.01f);
    EXPECT_EQ(brick.GetState(), BrickState::Waiting);
    brick.Update(0.011f);
    EXPECT_EQ(brick.GetState(), BrickState::Settled);
    brick.Delay(0.0f);
    EXPECT_EQ(brick.GetState(), BrickState::Settled);
}

// A brick removed while it sits in a sack used to keep its sack colour: the
// cell then reported a sack kind (42 + colour) for ever, so it never counted
// as empty and was never refilled. The faded brick now drops its sack.
TEST_F(BrickTest, RemovedBrickInASackLeavesNothingBehind)
{
    brick.Reset(0, 0, 3, 0);
    brick.SetSack(5);
    brick.Remove();
    brick.Update(0.01f);
    EXPECT_EQ(brick.GetKind(false), 0);
    EXPECT_EQ(brick.GetSack(), 0);
}

TEST_F(BrickTest, DrawStateOfRemovalAppearanceAndBoxes)
{
    brick.Reset(0, 0, 3, 0);
    brick.StartRemoval(0.1f);
    brick.Update(0.05f);
    BrickDrawState d = brick.GetDrawState();
    EXPECT_TRUE(d.visible);
    EXPECT_FLOAT_EQ(d.alpha, 1.0f);  // fully drawn during the delay
    EXPECT_FLOAT_EQ(d.scaleX, 1.0f);
    brick.Update(0.15f);  // p = 0.6: the squash
    d = brick.GetDrawState();
    EXPECT_GT(d.scaleX, 1.0f);
    EXPECT_LT(d.scaleY, 1.0f);
    brick.Update(0.05f);  // p = 0.4: fading
    d = brick.GetDrawState();
    EXPECT_NEAR(d.alpha, 0.8f, 1e-4);

    brick.Reset(0, 0, 3, 0);
    brick.StartAppear(0.0f);
    d = brick.GetDrawState();
    EXPECT_FLOAT_EQ(d.alpha, 0.0f);
    brick.Update(0.0625f);
    d = brick.GetDrawState();
    EXPECT_FLOAT_EQ(d.scaleX, 0.75f);

    // A falling brick stretches; a boxed one never does.
    brick.Reset(0, 0, 3, 0);
    brick.MoveTo(0, 3, true);
    for (int i = 0; i < 8; ++i)
        brick.Update(0.01f);
    EXPECT_GT(brick.GetDrawState().scaleY, 1.0f);
    brick.SetFlags(8);
    EXPECT_FLOAT_EQ(brick.GetDrawState().scaleY, 1.0f);

    brick.SetSettled(true);
    EXPECT_FALSE(brick.GetDrawState().visible);
}
