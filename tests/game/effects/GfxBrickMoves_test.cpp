// The brick movement effects on a headless scene with a fake clock: the
// three swap modes with their timing, drawing order and landed flag, the
// mixer's exchange, the conveyor's step, the teleport and the kind changes,
// each giving its bricks back whatever ends it.

#include "game/effects/GfxBrickMoves.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/kinds/BrickKinds.h"
#include "tests/support/game/EffectScene.h"
#include "tests/support/opal/RecordingGraphics.h"

namespace {

using testsupport::EffectScene;

// One frame of ten milliseconds; a second argument to Step repeats it, so the step counts in these
// tests read as hundredths of a second.
constexpr float kStep = 0.01f;

// Holds two neighbouring bricks and a swap effect already handed to the layer. The swap pointer is
// borrowed, so the tests read its progress while the effect still runs and not after the scene has
// gone idle.
struct SwapScene {
    EffectScene s;
    testsupport::RecordingGraphics recorder;
    MatchBrick* a = nullptr;
    MatchBrick* b = nullptr;
    GfxBricksSwap* swap = nullptr;

    explicit SwapScene(SwapEffectMode mode)
    {
        a = &s.Brick(1, 1);
        b = &s.Brick(2, 1);
        auto effect = std::make_unique<GfxBricksSwap>(s.board.board, s.Centre(1, 1), s.Centre(2, 1), *a, *b, mode);
        // Taken before the move, because the unique_ptr is empty once Add has the effect.
        swap = effect.get();
        s.Add(std::move(effect));
    }
    // The bricks drawn now, in order, as "A" and "B".
    std::string Order()
    {
        // The painter keeps what earlier draws recorded. Without clearing, the second call in the
        // there-and-back test would give "BAAB" instead of "AB". The paints stay in place
        // afterwards, so a test can read their positions and scales.
        s.painter.paints.clear();
        s.Layer().Draw(recorder.get());
        std::string out;
        for (const auto& p : s.painter.paints)
            out += p.brick == a ? "A" : "B";
        return out;
    }
};

TEST(GfxBricksSwap, AnExchangeHalfWayDrawsAGrowingOverAShrinkingBrickAndLandsAtTheEnd)
{
    SwapScene t(SwapEffectMode::Exchange);
    EXPECT_TRUE(t.a->IsHeld());
    EXPECT_TRUE(t.b->IsHeld());
    // Half of the 0.22 s swap in a single step, so the progress should be 0.11 / 0.22 = 0.5.
    t.s.Step(0.11f);
    EXPECT_NEAR(t.swap->GetProgress(), 0.5f, 1e-3f);
    EXPECT_EQ(t.Order(), "BA");
    // The order "BA" checked above fixes the indexes: B was painted first and is entry 0, A went
    // over it and is entry 1.
    const auto& pa = t.s.painter.paints[1];
    const auto& pb = t.s.painter.paints[0];
    const float middle = (t.s.Centre(1, 1).x + t.s.Centre(2, 1).x) * 0.5f;
    EXPECT_NEAR(pa.position.x, middle, 0.1f);
    EXPECT_NEAR(pa.scaleX, 1.2f, 1e-3f);
    EXPECT_NEAR(pb.scaleX, 0.8f, 1e-3f);
    EXPECT_EQ(t.s.ParticleNames(), (std::vector<std::string>{"bricks_swap"}));
    EXPECT_FLOAT_EQ(t.s.Particles().instances[0]->x, middle);
    EXPECT_FALSE(t.s.board.board.HasLanded());
    // Brings the total to 0.23 s, just past the end. The landed flag must rise here and not
    // earlier, as the check before this step shows.
    t.s.Step(0.12f);
    EXPECT_TRUE(t.s.IsIdle());
    EXPECT_FALSE(t.a->IsHeld());
    EXPECT_FALSE(t.b->IsHeld());
    EXPECT_TRUE(t.s.board.board.HasLanded());
}

TEST(GfxBricksSwap, ARefusedSwapGoesThereAndBackWithBOnTopOnTheWayBack)
{
    SwapScene t(SwapEffectMode::ThereAndBack);
    t.s.Step(kStep);
    EXPECT_EQ(t.Order(), "BA");
    // With the step before it this makes 22 steps, the turning point, where the progress has
    // reached 1 and the way back has not begun. The next step crosses over and flips the order to
    // "AB".
    t.s.Step(kStep, 21);  // 0.22 s
    EXPECT_NEAR(t.swap->GetProgress(), 1.0f, 1e-4f);
    t.s.Step(kStep);
    EXPECT_EQ(t.Order(), "AB");
    EXPECT_FALSE(t.s.IsIdle());
    // 1 + 21 + 1 + 22 = 45 steps, one more than the 0.44 s that two ways of 0.22 s take.
    t.s.Step(kStep, 22);  // 0.45 s
    EXPECT_TRUE(t.s.IsIdle());
    EXPECT_TRUE(t.s.board.board.HasLanded());
}

TEST(GfxBricksSwap, AWallNudgeGoesAThirdOfTheWayAndBackInTwentyTwoHundredths)
{
    SwapScene t(SwapEffectMode::Push);
    float most = 0.0f;
    int steps = 0;
    // The cap of 100 steps ends the loop even if the effect doesn't. Progress is read after the
    // idle check, since the borrowed pointer is of no use once the effect is done.
    while (!t.s.IsIdle() && steps < 100) {
        t.s.Step(kStep);
        ++steps;
        if (!t.s.IsIdle())
            most = std::max(most, t.swap->GetProgress());
    }
    EXPECT_NEAR(most, 0.3f, 0.01f);
    // The tolerance accepts 22 to 24 steps: 0.22 and 0.24 lie 0.01 from 0.23, while 0.21 and 0.25
    // lie 0.02 away.
    EXPECT_NEAR(float(steps) * kStep, 0.23f, 0.015f);
}

TEST(GfxBricksSwap, ClearedEarlyItReleasesBothAndRaisesTheLandedFlag)
{
    SwapScene t(SwapEffectMode::Exchange);
    t.s.Step(kStep);
    // Cleared after one step of 22, so neither the bricks' release nor the landed flag can come
    // from the normal end of the swap.
    t.s.Layer().Clear(true);
    EXPECT_FALSE(t.a->IsHeld());
    EXPECT_FALSE(t.b->IsHeld());
    EXPECT_TRUE(t.s.board.board.HasLanded());
}

TEST(GfxBricksExchange, ShakesThenFliesWithHighlightsOnceAtBothEndsAndReleasesTheBricks)
{
    EffectScene s;
    MatchBrick& a = s.Brick(0, 0);
    MatchBrick& b = s.Brick(7, 9);
    const Opal::Vector2 sa = s.Centre(0, 0);
    const Opal::Vector2 sb = s.Centre(7, 9);
    auto effect = std::make_unique<GfxBricksExchange>(sa, sb, sb, sa, a, b, Opal::Vector2(256.0f, 320.0f));
    GfxBricksExchange* raw = effect.get();
    s.Add(std::move(effect));
    s.Step(kStep);
    // The time starts below zero, at a random point from -0.45 to -0.3, and one step has been
    // added by now; the bounds allow for that step.
    EXPECT_GE(raw->GetTime(), -0.45f);
    EXPECT_LE(raw->GetTime(), -0.29f);
    int steps = 1;
    while (!s.IsIdle() && steps < 300) {
        s.Step(kStep);
        ++steps;
    }
    // The start range of -0.45 to -0.3 and one second after zero give 1.3 to 1.45 s in all, with
    // two steps of slack on either side.
    EXPECT_GE(float(steps) * kStep, 1.3f - 2 * kStep);
    EXPECT_LE(float(steps) * kStep, 1.45f + 2 * kStep);
    EXPECT_EQ(s.ParticleNames(), (std::vector<std::string>(4, "brick_exchange_hilight")));
    // Cell (0, 0) is one brick's start and the other's end, so the first and the last of the four
    // highlights share its x.
    EXPECT_FLOAT_EQ(s.Particles().instances[0]->x, sa.x);
    EXPECT_FLOAT_EQ(s.Particles().instances[3]->x, sa.x);
    EXPECT_FALSE(a.IsHeld());
    EXPECT_EQ(a.GetState(), BrickState::Waiting);
    EXPECT_NEAR(b.GetWaitTime(), 0.02f, 1e-6f);
}

TEST(GfxBricksPath, AJumpLeavesAFadingCopyBehindAndAStepToANeighbourSlides)
{
    EffectScene s;
    // The board moves the brick first and the effect is made afterwards, so the brick is looked up
    // at the new cell while the effect is told both cells.
    s.board.board.MovePathBrick({0, 0}, {5, 0}, true);
    MatchBrick& jumped = s.Brick(5, 0);
    s.Add(std::make_unique<GfxBricksPath>(s.board.board, GridCell{0, 0}, GridCell{5, 0}, true));
    EXPECT_TRUE(jumped.GetAnimations() & BrickAnim::Appear);
    testsupport::RecordingGraphics recorder;
    s.Step(kStep);
    s.Layer().Draw(recorder.get());
    // Exactly one paint, and it stands at the old cell: the fading copy. The layer does not also
    // draw the brick at its new place.
    ASSERT_EQ(s.painter.Of(jumped).size(), 1u);
    EXPECT_FLOAT_EQ(s.painter.Of(jumped)[0].position.x, s.Centre(0, 0).x);
    s.Step(kStep, 12);
    EXPECT_TRUE(s.IsIdle());

    // Not shown: nothing runs, the brick slides from the old cell.
    s.board.board.MovePathBrick({1, 1}, {2, 1}, false);
    MatchBrick& slid = s.Brick(2, 1);
    // Built on the stack and started by hand to see the return value: false tells that there is
    // nothing to run, and the slide is left to the brick's own Moving state.
    GfxBricksPath step(s.board.board, GridCell{1, 1}, GridCell{2, 1}, false);
    EXPECT_FALSE(step.Start(&s.Layer()));
    EXPECT_EQ(slid.GetState(), BrickState::Moving);
    // GetPosition(false) gives where the brick is now, still the old cell, and GetPosition(true)
    // where it belongs, the new one.
    EXPECT_FLOAT_EQ(slid.GetPosition(false).x, s.Centre(1, 1).x);
    EXPECT_FLOAT_EQ(slid.GetPosition(true).x, s.Centre(2, 1).x);
}

TEST(GfxBricksTeleport, TheBrickIsHiddenFromTheBoardWhileItSinksAndRises)
{
    EffectScene s;
    MatchBrick& brick = s.Brick(3, 8);
    s.Add(std::make_unique<GfxBricksTeleport>(s.board.board, GridCell{3, 0}, GridCell{3, 8}));
    // Hidden before the first step, so the board has no frame in which it draws the brick at its
    // new cell too early.
    EXPECT_FALSE(brick.IsVisible());
    s.Step(kStep);
    const float half = float(s.board.grid->GetCellHeight()) * 0.5f;
    ASSERT_EQ(s.ParticleNames(), (std::vector<std::string>{"teleport_in", "teleport_out"}));
    // Both particle effects sit half a cell off the centre, in opposite directions: plus half at
    // the cell left, minus half at the cell entered.
    EXPECT_FLOAT_EQ(s.Particles().instances[0]->y, s.Centre(3, 0).y + half);
    EXPECT_FLOAT_EQ(s.Particles().instances[1]->y, s.Centre(3, 8).y - half);
    s.Step(kStep, 12);
    EXPECT_TRUE(s.IsIdle());
    EXPECT_TRUE(brick.IsVisible());
}

TEST(GfxChangeBrick, TheNewKindComesHalfWayAndAlsoWhenClearedBeforeThat)
{
    EffectScene s;
    MatchBrick& brick = s.Brick(2, 3);
    brick.SetSack(4);
    s.Add(std::make_unique<GfxChangeBrick>(brick, 7));
    EXPECT_TRUE(brick.IsHeld());
    // The change falls between 0.15 and 0.2 s: the old kind is still there after this step and the
    // new one after the next, when the sack is gone too.
    s.Step(0.15f);
    EXPECT_NE(brick.GetKind(true), 7);
    s.Step(0.05f);
    EXPECT_EQ(brick.GetKind(true), 7);
    EXPECT_EQ(brick.GetSack(), 0);

    MatchBrick& other = s.Brick(4, 3);
    other.SetSack(2);
    s.Add(std::make_unique<GfxChangeBrick>(other, 8));
    s.Step(0.05f);
    // At 0.05 s the half-way point is still ahead, so the clear itself has to put in the new kind,
    // drop the sack and let go of the brick.
    s.Layer().Clear(true);
    EXPECT_EQ(other.GetKind(true), 8);
    EXPECT_EQ(other.GetSack(), 0);
    EXPECT_FALSE(other.IsHeld());
}

TEST(GfxChangeButterfly, SparklesPlaysItsSoundAndEndsInHalfASecond)
{
    EffectScene s;
    MatchBrick& brick = s.Brick(6, 9);
    s.Add(std::make_unique<GfxChangeButterfly>(brick, BrickKind::ButterflyFirst + 2));
    s.Step(kStep);
    EXPECT_EQ(s.ParticleNames(), (std::vector<std::string>{"butterfly_appear"}));
    EXPECT_EQ(s.factory.sounds, (std::vector<std::string>{"BOARD_BUTTERFLY_APPEAR"}));
    // 49 steps in all, one short of half a second, so the effect must still run; three more make
    // 0.52 s and it must be over.
    s.Step(kStep, 48);
    EXPECT_FALSE(s.IsIdle());
    s.Step(kStep, 3);
    EXPECT_TRUE(s.IsIdle());
    EXPECT_EQ(brick.GetKind(true), BrickKind::ButterflyFirst + 2);
    EXPECT_FALSE(brick.IsHeld());
}

}  // namespace
