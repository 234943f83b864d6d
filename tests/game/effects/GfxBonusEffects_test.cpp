// The bonus effects on a headless scene with a fake clock: when the row and
// column rockets break their cells, the fluid's timing and its callback,
// the magnet's hold and flight, and the two double explosions, each with
// its callbacks exactly once, also when its layer is cleared early.

#include "game/effects/GfxBonusEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/effects/GfxFluids.h"
#include "sources/opal/shell/AppRandom.h"
#include "tests/support/game/BoardTestImages.h"
#include "tests/support/game/EffectScene.h"
#include "tests/support/opal/RecordingGraphics.h"

namespace {

using testsupport::EffectScene;

// The fake clock's step in seconds. Events are noticed at the end of a step, so the times below
// are compared with a tolerance of a step or two plus a little for rounding.
constexpr float kStep = 0.01f;

// Steps until `until` seconds, noting when each cell broke.
std::map<std::string, float> BreakTimes(EffectScene& s, float until)
{
    // Keyed by the text the scene records for a break. A cell that broke twice would keep its
    // first time here, so tests for "exactly once" look at the length of the recorded list
    // instead.
    std::map<std::string, float> times;
    float clock = 0.0f;
    // Index of the first break without a time yet. The recorded list grows at its end, so what
    // lies before this index has been handled.
    size_t seen = 0;
    while (clock < until) {
        s.Step(kStep);
        // Advanced after the step, so a break carries the time at the end of the step it happened
        // in, up to one step late.
        clock += kStep;
        const std::vector<std::string> breaks = s.Breaks();
        for (; seen < breaks.size(); ++seen)
            times.emplace(breaks[seen], clock);
    }
    return times;
}

TEST(GfxBricksRowCol, AColumnSweepBreaksEachCellAsItsRocketPassesAndEndsThreeTenthsAfterTheLongerFlight)
{
    EffectScene s;
    auto sweep = std::make_unique<GfxBricksRowCol>(GridCell{3, 3}, 0, 9, true, s.match, s.board.board);
    // From row 3 the first end is three cells away, 3 x 0.06 = 0.18 s, and the other six, 6 x 0.06
    // = 0.36 s.
    EXPECT_FLOAT_EQ(sweep->GetTime(1), 0.18f);
    EXPECT_FLOAT_EQ(sweep->GetTime(2), 0.36f);
    s.Add(std::move(sweep));
    // Half a second reaches past the last break at 0.46 s but stops short of the effect's end.
    const std::map<std::string, float> t = BreakTimes(s, 0.5f);
    ASSERT_EQ(t.size(), 10u);
    const std::pair<const char*, float> expected[] = {
        {"3,3 1", 0.10f}, {"3,2 1", 0.16f}, {"3,4 1", 0.16f}, {"3,0 1", 0.28f}, {"3,9 1", 0.46f}};
    for (const auto& [cell, when] : expected) {
        SCOPED_TRACE(cell);
        ASSERT_TRUE(t.count(cell));
        EXPECT_NEAR(t.at(cell), when, kStep + 1e-4f);
    }
    // The rockets push the bricks of the line away from the bonus cell.
    EXPECT_TRUE(s.Brick(3, 9).GetAnimations() & BrickAnim::Push);
    // y grows towards higher rows, so row 9 is pushed down and row 0 up.
    EXPECT_GT(s.Brick(3, 9).GetMotion().pushDirection.y, 0.0f);
    EXPECT_LT(s.Brick(3, 0).GetMotion().pushDirection.y, 0.0f);
    // All cells are broken by now, yet the effect lives on: its end lies at 0.36 + 0.30 = 0.66 s,
    // between the next two checks.
    EXPECT_FALSE(s.IsIdle());
    s.Step(kStep, 15);  // 0.65 s
    EXPECT_FALSE(s.IsIdle());
    s.Step(kStep, 2);  // 0.67 s
    EXPECT_TRUE(s.IsIdle());
    EXPECT_EQ(s.Breaks().size(), 10u) << "every cell breaks once";
}

// Checks what is seen of the sweep: two flying particle systems and two distortions start
// together, stop when their rocket arrives, and a burst appears at each end of the line.
TEST(GfxBricksRowCol, TheRocketsStartAndStopTheirParticlesAndVanishAtBothEnds)
{
    EffectScene s;
    testsupport::RecordingGraphics recorder;
    s.Add(std::make_unique<GfxBricksRowCol>(GridCell{3, 3}, 0, 9, true, s.match, s.board.board));
    s.Step(kStep);
    EXPECT_EQ(s.ParticleNames("GfxWaves"), (std::vector<std::string>{"bonus_row_distortion", "bonus_row_distortion"}));
    ASSERT_EQ(s.ParticleNames(), (std::vector<std::string>{"bonus_row_fly", "bonus_row_fly"}));
    // The opposite signs tell the two rockets apart: the first instance flies up, the second down.
    // The checks on stopping below rely on this order.
    EXPECT_EQ(s.Particles().instances[0]->vectorY, -500.0f);
    EXPECT_EQ(s.Particles().instances[1]->vectorY, 500.0f);
    // The top rocket (0.18 s to row 0) arrives at a = 0.18, the bottom one
    // at 0.36; each end starts its vanishing burst once.
    std::vector<float> disappear;
    for (float clock = kStep; clock < 0.7f; clock += kStep) {
        s.Layer().Draw(recorder.get());
        // Counted before the step and again after the following draw, so a burst is noticed
        // whether the step or the draw starts it. The 0.1 s before the rockets set off is taken
        // away from the noted time: a burst seen at 0.28 s is stored as 0.18.
        const size_t before = s.Particles("GfxTopmost").instances.size();
        s.Step(kStep);
        s.Layer().Draw(recorder.get());
        if (s.Particles("GfxTopmost").instances.size() > before)
            disappear.push_back(clock + kStep - 0.1f);
    }
    ASSERT_EQ(disappear.size(), 2u);
    EXPECT_NEAR(disappear[0], 0.18f, kStep + 1e-4f);
    EXPECT_NEAR(disappear[1], 0.36f, kStep + 1e-4f);
    EXPECT_TRUE(s.Particles().instances[0]->stopped);
    EXPECT_TRUE(s.Particles("GfxWaves").instances[1]->stopped);
    // The upper rocket has the shorter way and arrives first, so the first burst must be the one
    // at row 0.
    const auto& top = *s.Particles("GfxTopmost").instances[0];
    EXPECT_EQ(top.name, "bonus_row_disappear");
    EXPECT_FLOAT_EQ(top.y, s.Centre(3, 0).y);
}

// The sweep owes its cells one break each. When the layer is cleared in mid-flight it has to pay
// the rest at once, or the board would wait for breaks that no longer come.
TEST(GfxBricksRowCol, ASweepClearedEarlyBreaksTheCellsNotYetReachedAtOnce)
{
    EffectScene s;
    s.Add(std::make_unique<GfxBricksRowCol>(GridCell{3, 3}, 0, 9, true, s.match, s.board.board));
    s.Step(kStep, 20);  // 0.2 s: rows 2 to 4 are broken
    // At 0.2 s the bonus cell (0.10) and its two neighbours (0.16) are broken; the next pair is
    // due at 0.22.
    ASSERT_EQ(s.Breaks().size(), 3u);
    s.Layer().Clear(true);
    const std::vector<std::string> b = s.Breaks();
    ASSERT_EQ(b.size(), 10u);
    // Rows 0, 1 and 5 to 9, in line order.
    EXPECT_EQ(std::vector<std::string>(b.begin() + 3, b.end()),
              (std::vector<std::string>{"3,0 1", "3,1 1", "3,5 1", "3,6 1", "3,7 1", "3,8 1", "3,9 1"}));
}

// The line's ends may be out of range or swapped, and the sweep must still break just cells that
// exist, once each.
TEST(GfxBricksRowCol, ALineFromDataIsKeptInsideTheBoard)
{
    struct Case {
        const char* name;
        int first;
        int last;
        size_t cells;
    };
    // The board is eight columns wide, so -5 to 40 is cut to 0 to 7. The pair 7 and 0 is taken as
    // the same line the other way round, and 2 to 2 leaves the bonus cell alone.
    const Case cases[] = {
        {"whole row", 0, 7, 8}, {"beyond both ends", -5, 40, 8}, {"reversed", 7, 0, 8}, {"one cell", 2, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectScene s;
        s.Add(std::make_unique<GfxBricksRowCol>(GridCell{2, 4}, c.first, c.last, false, s.match, s.board.board));
        s.Step(kStep, 100);
        EXPECT_TRUE(s.IsIdle());
        EXPECT_EQ(s.Breaks().size(), c.cells);
    }
}

// Follows one ribbon from start to end: the head's run, the callback as it arrives, and the end
// about one more run later.
TEST(GfxFluids, TheHeadRunsThreeHundredPixelsInATwoTenthsAndTheCallbackFiresOnce)
{
    EffectScene s;
    // A fixed seed makes what the fluid draws at random repeat from run to run.
    Opal::OpalSRand(3);
    int calls = 0;
    float calledAt = -1.0f;
    float clock = 0.0f;
    auto fluid = std::make_unique<GfxFluids>(Opal::Vector2(0.0f, 0.0f), Opal::Vector2(300.0f, 0.0f), [&] {
        ++calls;
        // The clock is moved on after the step, so a callback fired inside a step reads the time
        // before it. The checks therefore allow two steps and not one.
        calledAt = clock;
    });
    const Opal::Vector2 bend = fluid->GetBendPoint();
    // The bend lies halfway along the line, and sideways by no more than half its length: 150 of
    // 300 pixels.
    EXPECT_FLOAT_EQ(bend.x, 150.0f);
    EXPECT_LE(std::abs(bend.y), 150.0f);
    // The layer owns the effect from the next line on. This pointer is good just while the effect
    // is running, so it is not used after the loop.
    GfxFluids* raw = fluid.get();
    s.Add(std::move(fluid));
    s.Step(kStep);
    clock += kStep;
    // 300 pixels in 0.2 s, that is 1500 pixels a second at the default speed.
    EXPECT_NEAR(raw->GetRunTime(), 0.2f, 1e-4f);
    float endedAt = -1.0f;
    while (clock < 1.0f && endedAt < 0.0f) {
        s.Step(kStep);
        clock += kStep;
        if (s.IsIdle())
            endedAt = clock;
    }
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(calledAt, 0.21f, 2 * kStep + 1e-4f);
    EXPECT_NEAR(endedAt, 0.42f, 2 * kStep + 1e-4f);
}

TEST(GfxFluids, EqualEndsOrNoSpeedRunAtOnceAndNothingIsDrawnWhileItWaits)
{
    struct Case {
        const char* name;
        Opal::Vector2 to;
        float speed;
    };
    // Run time comes from distance and speed, so these values would give zero, endless, negative
    // or undefined times. Each must count as a run of no length, with the callback still made
    // once.
    const Case cases[] = {{"equal ends", {0.0f, 0.0f}, 1.0f},
                          {"no speed", {300.0f, 0.0f}, 0.0f},
                          {"negative speed", {300.0f, 0.0f}, -2.0f},
                          {"not a number", {300.0f, 0.0f}, std::nanf("")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectScene s;
        int calls = 0;
        auto fluid = std::make_unique<GfxFluids>(Opal::Vector2(0.0f, 0.0f), c.to, [&] { ++calls; });
        fluid->speed = c.speed;
        fluid->initialDelay = 0.05f;
        GfxFluids* raw = fluid.get();
        s.Add(std::move(fluid));
        // 0.03 s is inside the wait of 0.05 s; the ten further steps lead to 0.13 s, past it.
        s.Step(kStep, 3);
        EXPECT_EQ(raw->GetHead(), 0.0f) << "waiting: the ribbon has no length";
        s.Step(kStep, 10);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(s.IsIdle());
    }
}

// Follows a brick from being held to its cell's break. The burst, the wave and the sound belong to
// the fluid's arrival, while the break belongs to the end of the effect.
TEST(GfxBricksFluid, TheBrickBurstsWhenTheFluidArrivesAndItsCellBreaksAsTheEffectEnds)
{
    EffectScene s;
    MatchBrick& brick = s.Brick(5, 6);
    const Opal::Vector2 target = brick.GetPosition(false);
    auto effect = std::make_unique<GfxBricksFluid>(GridCell{5, 6}, brick, s.match, s.Centre(1, 1), target);
    // The wait differs from effect to effect within 0 to 0.8 s, so the test steps until the break
    // happens and does not count on a fixed time.
    const float wait = effect->GetStartDelay();
    EXPECT_GE(wait, 0.0f);
    EXPECT_LE(wait, 0.8f);
    // The hold starts in the constructor, before the effect is in a layer, so nothing else can
    // move the brick in between.
    EXPECT_TRUE(brick.IsHeld());
    s.Add(std::move(effect));
    int steps = 0;
    // 300 steps, or 3 s, are the limit that keeps a break that never comes from hanging the test.
    while (s.Breaks().empty() && steps < 300) {
        s.Step(kStep);
        ++steps;
    }
    ASSERT_EQ(s.Breaks(), (std::vector<std::string>{"5,6 1"}));
    EXPECT_FALSE(brick.IsHeld());
    EXPECT_GE(float(steps) * kStep, wait);
    EXPECT_EQ(s.ParticleNames(), (std::vector<std::string>{"fluid_item_explode"}));
    EXPECT_EQ(s.ParticleNames("GfxWaves"), (std::vector<std::string>{"wave_distortion2"}));
    EXPECT_EQ(s.factory.sounds, (std::vector<std::string>{"BONUS_LIGHTNING_EXPLODE"}));
    // Another second shows that the effect ends and that ending does not break the cell again.
    s.Step(kStep, 100);
    EXPECT_TRUE(s.IsIdle());
    EXPECT_EQ(s.Breaks().size(), 1u);
}

// Clearing separates two duties: the cell's break and the brick's release must still happen, but
// the arrival, with its sound and particles, is dropped.
TEST(GfxBricksFluid, ClearedBeforeTheFluidArrivesItBreaksTheCellButNeverCallsBack)
{
    EffectScene s;
    MatchBrick& brick = s.Brick(2, 2);
    s.Add(std::make_unique<GfxBricksFluid>(GridCell{2, 2}, brick, s.match, s.Centre(7, 9), brick.GetPosition(false)));
    s.Step(kStep);
    s.Layer().Clear(true);
    EXPECT_EQ(s.Breaks(), (std::vector<std::string>{"2,2 1"}));
    EXPECT_FALSE(brick.IsHeld());
    EXPECT_TRUE(s.factory.sounds.empty());
    // Time goes on after the clearing to show that nothing left behind fires later.
    s.Step(kStep, 100);
    EXPECT_EQ(s.Breaks().size(), 1u);
    EXPECT_TRUE(s.ParticleNames().empty());
}

TEST(GfxBricksMagnet, HoldsTheBrickStartsItsDistortionAfterTheDelayAndBreaksAtTheEnd)
{
    EffectScene s;
    MatchBrick& brick = s.Brick(4, 4);
    s.Add(std::make_unique<GfxBricksMagnet>(GridCell{4, 4}, brick, 0.1f, 0.3f, s.match));
    EXPECT_TRUE(brick.IsHeld());
    s.Step(kStep, 5);
    EXPECT_TRUE(s.ParticleNames("GfxWaves").empty());
    s.Step(kStep, 6);
    ASSERT_EQ(s.ParticleNames("GfxWaves"), (std::vector<std::string>{"bonus_magnet_distortion"}));
    s.Step(kStep, 18);
    EXPECT_TRUE(s.Breaks().empty());
    s.Step(kStep, 2);
    EXPECT_EQ(s.Breaks(), (std::vector<std::string>{"4,4 1"}));
    EXPECT_FALSE(brick.IsHeld());
    EXPECT_TRUE(s.Particles("GfxWaves").instances[0]->stopped);
    // The distortion is stopped without a reset, which the recorder keeps apart from a plain stop.
    EXPECT_FALSE(s.Particles("GfxWaves").instances[0]->stoppedWithReset);
}

TEST(GfxBricksMagnetFly, TheMagnetFliesBackEasedOntoTheTargetAndTheFunctionRunsOnceAfterTheRelease)
{
    EffectScene s;
    MatchBrick& magnet = s.Brick(0, 0);
    MatchBrick& target = s.Brick(6, 8);
    const Opal::Vector2 from = magnet.GetPosition(false);
    const Opal::Vector2 to = target.GetPosition(false);
    // Holds one entry for a call, and its text says whether the target was still held, so one
    // comparison checks both the number of calls and their order after the release.
    std::vector<std::string> order;
    auto fly = std::make_unique<GfxBricksMagnetFly>(
        magnet, target, [&] { order.push_back(target.IsHeld() ? "called while held" : "called after release"); });
    EXPECT_TRUE(magnet.IsBeingRemoved());
    EXPECT_TRUE(target.IsHeld());
    // The time varies by a fifth around 0.8 s, from 0.64 to 0.96, so the steps below are fractions
    // of the actual duration.
    const float duration = fly->GetDuration();
    EXPECT_GE(duration, 0.64f - 1e-5f);
    EXPECT_LE(duration, 0.96f + 1e-5f);
    GfxBricksMagnetFly* raw = fly.get();
    s.Add(std::move(fly));
    // A step of no time lets the effect work out its place at the very start without moving on.
    s.Step(0.0f);
    EXPECT_NEAR(raw->GetFlightPosition().x, from.x, 1e-3f);
    EXPECT_NEAR(raw->GetFlightPosition().y, from.y, 1e-3f);
    // The back ease swings it back first, past the target near the end.
    s.Step(duration * 0.1f);
    // The target lies at a higher x, so a smaller x than the start means the magnet first swings
    // away from it.
    EXPECT_LT(raw->GetFlightPosition().x, from.x);
    s.Step(duration * 0.8f);
    EXPECT_GT(raw->GetFlightPosition().x, to.x);
    EXPECT_TRUE(order.empty());
    // The fractions add up to 1.01, just past the end. The effect is gone after this step, so its
    // pointer is not read again.
    s.Step(duration * 0.11f);
    EXPECT_TRUE(s.IsIdle());
    EXPECT_EQ(order, (std::vector<std::string>{"called after release"}));
}

// What waits for the magnet's function must be told even if the layer is cleared, unlike with the
// two double explosions, which drop theirs.
TEST(GfxBricksMagnetFly, ClearedEarlyItStillCallsItsFunctionOnce)
{
    EffectScene s;
    int calls = 0;
    s.Add(std::make_unique<GfxBricksMagnetFly>(s.Brick(0, 0), s.Brick(3, 3), [&] { ++calls; }));
    s.Step(kStep);
    s.Layer().Clear(true);
    // One step more would show a second call, if the clearing left anything behind.
    s.Step(kStep);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(s.Brick(3, 3).IsHeld());
}

// The brick a is drawn from b's place and b from a's, as after a swap. The effect lasts 0.4 s,
// which the steps enclose: no call at 0.39 s, one at 0.41.
TEST(GfxDoubleBombExplode, TheBricksStartAtEachOthersPlacesMeetInTheMiddleAndTheFunctionRunsAtTheEnd)
{
    EffectScene s;
    MatchBrick& a = s.Brick(2, 2);
    MatchBrick& b = s.Brick(3, 2);
    const Opal::Vector2 pa = a.GetPosition(false);
    const Opal::Vector2 pb = b.GetPosition(false);
    int calls = 0;
    auto effect = std::make_unique<GfxDoubleBombExplode>(a, b, [&] { ++calls; });
    GfxDoubleBombExplode* raw = effect.get();
    s.Add(std::move(effect));
    s.Step(0.0f);
    Opal::Vector2 at;
    Opal::Vector2 bt;
    float sa = 0.0f;
    float sb = 0.0f;
    raw->GetPlaces(at, sa, bt, sb);
    EXPECT_NEAR(at.x, pb.x, 0.5f);
    EXPECT_NEAR(bt.x, pa.x, 0.5f);
    EXPECT_EQ(s.ParticleNames(), (std::vector<std::string>{"bonus_double_explode"}));
    EXPECT_EQ(s.ParticleNames("GfxWaves"), (std::vector<std::string>{"bonus_double_distortion"}));
    s.Step(0.39f);
    EXPECT_EQ(calls, 0);
    s.Step(0.02f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(s.IsIdle());
    // Both bricks are already being removed when the function has run, so the function's work must
    // not count on them as normal bricks.
    EXPECT_TRUE(a.IsBeingRemoved());
    EXPECT_TRUE(b.IsBeingRemoved());
    EXPECT_NEAR(a.GetWaitTime(), 0.2f, 1e-5f);
}

// The bricks stand two columns apart and must be seen four columns apart at 0.7 s, spread evenly
// by the factor 2.
TEST(GfxDoubleExplode, AtSevenTenthsTheBricksStandTwiceAsFarApartUnderAFullBolt)
{
    EffectScene s;
    MatchBrick& a = s.Brick(1, 5);
    MatchBrick& b = s.Brick(3, 5);
    const Opal::Vector2 pa = a.GetPosition(false);
    const Opal::Vector2 pb = b.GetPosition(false);
    int calls = 0;
    auto effect = std::make_unique<GfxDoubleExplode>(a, b, [&] { ++calls; });
    GfxDoubleExplode* raw = effect.get();
    s.Add(std::move(effect));
    s.Step(0.7f);
    Opal::Vector2 at;
    Opal::Vector2 bt;
    float scale = 0.0f;
    float bolt = 0.0f;
    // Places, scale and bolt strength are written through references; the scale is fetched but not
    // compared here.
    raw->GetPlaces(at, bt, scale, bolt);
    EXPECT_NEAR(bt.x - at.x, 2.0f * (pb.x - pa.x), 0.5f);
    EXPECT_FLOAT_EQ(bolt, 1.0f);
    // 0.99 s in all, then 1.01 s: the effect runs for one second and calls at its end.
    s.Step(0.29f);
    EXPECT_EQ(calls, 0);
    s.Step(0.02f);
    EXPECT_EQ(calls, 1);
}

// Both double explosions are cleared at 0.1 s, well before their ends at 1.0 and 0.4 s. The
// function stands for a finished explosion and must not run, but the four bricks still have to go.
TEST(GfxDoubleExplode, ClearedEarlyTheBricksGoWithoutTheFunction)
{
    EffectScene s;
    int calls = 0;
    s.Add(std::make_unique<GfxDoubleExplode>(s.Brick(1, 1), s.Brick(2, 1), [&] { ++calls; }));
    s.Add(std::make_unique<GfxDoubleBombExplode>(s.Brick(4, 4), s.Brick(4, 5), [&] { ++calls; }));
    s.Step(0.1f);
    s.Layer().Clear(true);
    EXPECT_EQ(calls, 0);
    for (GridCell c : {GridCell{1, 1}, GridCell{2, 1}, GridCell{4, 4}, GridCell{4, 5}})
        EXPECT_TRUE(s.Brick(c.column, c.row).IsBeingRemoved());
}

// A held brick is drawn by its effect, which hands it to the painter set on the layer and does not
// draw it itself.
TEST(GfxBonusEffects, HeldBricksAreDrawnThroughTheLayersPainter)
{
    EffectScene s;
    testsupport::RecordingGraphics recorder;
    MatchBrick& brick = s.Brick(4, 4);
    s.Add(std::make_unique<GfxBricksMagnet>(GridCell{4, 4}, brick, 0.1f, 0.3f, s.match));
    s.Step(kStep);
    s.Layer().Draw(recorder.get());
    // Exactly one paint in a draw: two would show the brick doubled.
    ASSERT_EQ(s.painter.Of(brick).size(), 1u);
    EXPECT_FLOAT_EQ(s.painter.Of(brick)[0].position.x, brick.GetPosition(false).x);
    // Without a painter (the board's view took it back) nothing is drawn.
    s.Layer().SetBrickPainter(nullptr);
    // Emptied so that the check below judges the second draw alone. That draw must also get by
    // with a null painter.
    s.painter.paints.clear();
    s.Layer().Draw(recorder.get());
    EXPECT_TRUE(s.painter.paints.empty());
}

}  // namespace
