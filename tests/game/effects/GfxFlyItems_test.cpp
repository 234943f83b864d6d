// Flights with paths of their own: the back-eased item, the straight wave
// with its trail, and the butterfly that waits, rises and curves.

#include "game/effects/GfxFlyItems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/kinds/BrickKinds.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/shell/AppRandom.h"
#include "tests/support/game/FlightScene.h"

namespace {

using testsupport::FlightScene;

// Flies the effects through a FlightScene in small fixed time steps and checks where they go, how
// long they take and when their callbacks run. Add gives an effect to the scene's layer and keeps
// a raw pointer, through which a test reads position, progress or elapsed time between steps. A
// flight ends either by stepping until the callback has run or the scene is idle, or early through
// DeleteAllGfx. The three kinds differ on an early clear: the item and the butterfly still call
// back, the wave does not.
constexpr float kStep = 0.01f;

// The layer owns the effect after this, so the returned pointer is good only until the effect ends
// or the layer is cleared.
template <typename T>
T* Add(FlightScene& f, std::unique_ptr<T> effect)
{
    T* raw = effect.get();
    f->Layer().AddGfx(std::move(effect));
    return raw;
}

TEST(GfxFlyItem, EasesToItsTargetAndCallsBackOnceArrivedOrCleared)
{
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear);
        FlightScene f;
        OpalAnimation::DisplayObject icon;
        icon.SetPosition(Opal::PointF(200.0f, 100.0f), false);
        int arrived = 0;
        auto* item = Add(f, std::make_unique<GfxFlyItem>(f.Picture("BRICK_2"), Opal::Vector2(0.0f, 0.0f), &icon,
                                                         [&] { ++arrived; }));
        // No duration is passed in, so the test accepts a range here and later reads the real
        // flight time from the item.
        EXPECT_GE(item->duration, 0.8f);
        EXPECT_LE(item->duration, 1.2f);
        f->Step(kStep);
        EXPECT_GE(f.Draw(), 1u);
        if (clear) {
            f->Layer().DeleteAllGfx();
            // Being cleared counts as arriving, and the callback has already run when DeleteAllGfx
            // returns.
            EXPECT_EQ(arrived, 1);
            continue;
        }
        // Read before the loop, because the item may no longer exist once it has called back.
        const float flight = item->GetFlightTime();
        Opal::Vector2 last;
        int frames = 0;
        while (arrived == 0) {
            // Taken before the step for the same reason: the step that calls back can also delete
            // the item. The value is therefore one step short of the target, which the 2 px
            // tolerance allows for.
            last = item->GetPosition();
            f->Step(kStep);
            ++frames;
        }
        EXPECT_EQ(arrived, 1);
        // The step taken before the loop is not in the count, so the sum is about 0.01 s short;
        // two steps of tolerance cover that and the rounding to whole frames.
        EXPECT_NEAR(float(frames) * kStep, flight, 2.0f * kStep);
        EXPECT_NEAR(last.x, 200.0f, 2.0f);
        EXPECT_NEAR(last.y, 100.0f, 2.0f);
    }
}

TEST(GfxFlyItem, WithAFixedPointItFliesThere)
{
    FlightScene f;
    int arrived = 0;
    auto* item = Add(f, std::make_unique<GfxFlyItem>(f.Picture("BRICK_2"), Opal::Vector2(0.0f, 0.0f),
                                                     Opal::Vector2(0.0f, 300.0f), [&] { ++arrived; }));
    Opal::Vector2 last;
    while (arrived == 0) {
        last = item->GetPosition();
        f->Step(kStep);
    }
    EXPECT_NEAR(last.y, 300.0f, 3.0f);
}

TEST(GfxFlyWave, FliesAQuarterSecondWhateverTheDistanceThenLetsItsTrailFade)
{
    // The longer flight is 18 times the shorter one, yet both have to arrive at the same time.
    for (float distance : {50.0f, 900.0f}) {
        SCOPED_TRACE(distance);
        FlightScene f;
        std::vector<float> arrivals;
        // Advanced only after each step, so a callback inside a step records the time at which
        // that step began.
        float now = 0.0f;
        auto* wave =
            Add(f, std::make_unique<GfxFlyWave>(f.Picture("GFX_FLUID_DOT"), Opal::Vector2(0.0f, 0.0f),
                                                Opal::Vector2(distance, 0.0f), [&] { arrivals.push_back(now); }));
        // Half way the picture is fully opaque.
        while (wave->GetProgress() < 0.5f) {
            f->Step(kStep);
            now += kStep;
        }
        f.Draw();
        ASSERT_FALSE(f.recorder.device.draws.empty());
        EXPECT_FLOAT_EQ(f.recorder.device.draws.front().vertices.front().a, 1.0f);
        // The wave stays in the layer after its arrival until the trail is gone, so the loop waits
        // for idle. The 2 s limit ends it should the trail never fade.
        while (!f->IsIdle() && now < 2.0f) {
            f->Step(kStep);
            now += kStep;
        }
        ASSERT_EQ(arrivals.size(), 1u);
        // In the update in which the progress first passed 1.
        EXPECT_NEAR(arrivals[0], 0.25f, kStep + 1e-4f);
        EXPECT_GT(now, arrivals[0]) << "the trail faded after the arrival";
    }
}

TEST(GfxFlyWave, AtASoftwareRenderersFrameRateItsTrailHoldsVisiblePointsBehindTheWave)
{
    // A frame of 0.1 s: the wave arrives in the third.
    constexpr float kSlowFrame = 0.1f;
    FlightScene f;
    int arrived = 0;
    auto* wave = Add(f, std::make_unique<GfxFlyWave>(f.Picture("GFX_FLUID_DOT"), Opal::Vector2(0.0f, 0.0f),
                                                     Opal::Vector2(400.0f, 0.0f), [&] { ++arrived; }));
    // Two frames reach 0.2 s, still short of the 0.25 s flight; the third reaches 0.3 s.
    for (int frame = 1; frame <= 2; ++frame) {
        SCOPED_TRACE(frame);
        f->Step(kSlowFrame);
        const TrailStrip* trail = wave->GetTrail();
        ASSERT_NE(trail, nullptr);
        int shown = 0;
        float reach = 0.0f;
        for (int i = 0; i < trail->GetPointCount(); ++i) {
            // Points that have faded to zero are left out, so the reach measures only the part of
            // the tail that can be seen.
            if (trail->GetPoint(i).alpha > 0.0f) {
                ++shown;
                reach = std::max(reach, wave->GetPosition().x - trail->GetPoint(i).position.x);
            }
        }
        EXPECT_GE(trail->GetPointCount(), 4) << "a point per step of the frame";
        EXPECT_GE(shown, 3);
        EXPECT_LT(trail->GetPoint(trail->GetPointCount() - 1).position.x, wave->GetPosition().x + 6.0f)
            << "the newest point is at the wave";
        // The tail stands behind the wave over most of the way it has flown.
        EXPECT_GT(reach, frame == 1 ? 100.0f : 200.0f) << "the ribbon reaches back";

        f.Draw();
        int opaque = 0;
        float strongest = 0.0f;
        for (const KBatchVertex& v : trail->GetVertices()) {
            opaque += v.a > 0.0f ? 1 : 0;
            strongest = std::max(strongest, v.a);
        }
        // Six vertices are the two triangles of one quad.
        EXPECT_GE(opaque, 6) << "at least one quad of the ribbon shows";
        EXPECT_GE(strongest, 0.5f) << "the tail stands out from what it crosses";
    }
    EXPECT_EQ(arrived, 0);
    f->Step(kSlowFrame);
    EXPECT_EQ(arrived, 1) << "still a quarter second";
}

TEST(GfxFlyWave, ClearedEarlyItNeverCallsBackAndWithoutAPictureItStillFlies)
{
    FlightScene f;
    int arrived = 0;
    Add(f, std::make_unique<GfxFlyWave>(GfxImage(), Opal::Vector2(), Opal::Vector2(100.0f, 0.0f), [&] { ++arrived; }));
    // Five steps are 0.05 s, a fifth of the flight, so the clear comes well before the arrival.
    f->Step(kStep, 5);
    EXPECT_FALSE(f->IsIdle());
    f->Layer().DeleteAllGfx();
    EXPECT_EQ(arrived, 0);
}

TEST(GfxFlyButterfly, WaitsOnTheSpotThenRisesAndCurvesToItsTarget)
{
    FlightScene f;
    // A fixed seed makes the random choices the same on each run.
    Opal::OpalSRand(5);
    int arrived = 0;
    const Opal::Vector2 start(100.0f, 400.0f);
    auto* butterfly = Add(f, std::make_unique<GfxFlyButterfly>(BrickKind::ButterflyFirst, start,
                                                               Opal::Vector2(600.0f, 50.0f), [&] { ++arrived; }));
    f->Step(kStep);
    EXPECT_EQ(f->ParticleNames(), (std::vector<std::string>{"brick_explode"}));
    // The clock starts at -0.2 s, and negative time is the wait on the spot; one step brings it to
    // -0.19 s.
    EXPECT_NEAR(butterfly->GetElapsed(), -0.2f + kStep, 1e-5f);
    // The first curve point after take-off is 30 px straight above the start.
    const Opal::Vector2 rise = butterfly->PathAt(0.1f);
    EXPECT_FLOAT_EQ(rise.x, start.x);
    // Screen y grows downwards, so rising from 400 by 30 px gives 370.
    EXPECT_FLOAT_EQ(rise.y, start.y - 30.0f);
    const Opal::Vector2 end = butterfly->PathAt(1.0f);
    EXPECT_FLOAT_EQ(end.x, 600.0f);
    EXPECT_FLOAT_EQ(end.y, 50.0f);
    // With the first step this makes 19, so the clock stands at about -0.01 s, the last moment of
    // the wait.
    f->Step(kStep, 18);
    EXPECT_LT(butterfly->GetElapsed(), 0.0f);
    while (!f->IsIdle())
        f->Step(kStep);
    EXPECT_EQ(arrived, 1);
}

TEST(GfxFlyButterfly, ClearedEarlyItStillCallsBackOnce)
{
    FlightScene f;
    int arrived = 0;
    Add(f, std::make_unique<GfxFlyButterfly>(BrickKind::ButterflyFirst + 2, Opal::Vector2(),
                                             Opal::Vector2(10.0f, 10.0f), [&] { ++arrived; }));
    // Three steps leave the clock near -0.17 s, so the callback is owed even to a butterfly that
    // has not taken off.
    f->Step(kStep, 3);
    f->Layer().DeleteAllGfx();
    EXPECT_EQ(arrived, 1);
}

}  // namespace
