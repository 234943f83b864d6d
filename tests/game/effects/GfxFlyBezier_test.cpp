// The Bézier flights: their curve, who calls back when (arrived or cleared
// early), trails that outlive the item, the cel loops, targets that move or
// go, and flight times from data.

#include "game/effects/GfxFlyBezier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/FastMath.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/shell/AppRandom.h"
#include "tests/support/game/FlightScene.h"

namespace {

using testsupport::FlightScene;

// Frame length of ten milliseconds, fine enough to tell a callback at 0.29 s from one at 0.31 s.
constexpr float kStep = 0.01f;

// Adds the effect and keeps a borrowed pointer to it.
template <typename T>
T* Add(FlightScene& f, std::unique_ptr<T> effect)
{
    // Fetched before the move empties the unique_ptr. The layer owns the effect from then on, and
    // the pointer is good as long as the effect is on it.
    T* raw = effect.get();
    f->Layer().AddGfx(std::move(effect));
    return raw;
}

TEST(GfxFlyItem2, SwingsAwayFromItsTargetAndLandsOnIt)
{
    FlightScene f;
    // Wait, duration and control point are random, so the ranges are checked over twenty seeds,
    // and a failing one is named by the trace.
    for (int seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        Opal::OpalSRand(uint32_t(seed));
        int arrived = 0;
        // Declared ahead of the effect because the callback captures it by reference. It is read
        // on arrival, long after Add has filled it in.
        GfxFlyItem2* item = nullptr;
        Opal::Vector2 landed;
        item = Add(f, std::make_unique<GfxFlyItem2>(f.Picture("UI_LABEL_COIN"), Opal::Vector2(0.0f, 0.0f),
                                                    Opal::Vector2(100.0f, 0.0f), [&] {
                                                        ++arrived;
                                                        landed = item->GetPosition();
                                                    }));
        // The flight starts with a random wait of up to 0.15 s, kept as a negative elapsed time.
        EXPECT_LE(item->GetElapsed(), 0.0f);
        EXPECT_GE(item->GetElapsed(), -0.15f);
        EXPECT_GE(item->duration, 0.8f);
        EXPECT_LE(item->duration, 1.2f);
        f->Step(kStep);
        // The start is the origin, so the vector's length is its distance from the start. The
        // target lies along positive x, so straight away from it is negative x, and the angle to
        // that is acos(-x / length). The clamp keeps rounding from pushing the ratio past 1, where
        // acos gives NaN. At 1.5 rad, just under a right angle, the point is still on the far side
        // of the start.
        const Opal::Vector2 c = item->GetControlPoint();
        EXPECT_GE(c.Length(), 280.0f - 1e-3f);
        EXPECT_LE(c.Length(), 330.0f + 1e-3f);
        // Turned at most 1.5 rad from straight away from the target.
        EXPECT_LE(std::acos(std::clamp(-c.x / c.Length(), -1.0f, 1.0f)), 1.5f + 1e-3f);
        // Also stops when the scene is idle, so an effect that ends without calling back fails the
        // count below instead of hanging the test.
        while (arrived == 0 && !f->IsIdle())
            f->Step(kStep);
        EXPECT_EQ(arrived, 1);
        // At u = 1 it stands exactly on the target.
        EXPECT_NEAR(landed.x, 100.0f, 1e-3f);
        EXPECT_NEAR(landed.y, 0.0f, 1e-3f);
    }
}

TEST(GfxFlyItem2, CelsRunTwiceOverTheFlightAndFourTimesForACoin)
{
    FlightScene f;
    GfxImage sheet = f.Picture("UI_LABEL_COIN");
    // Four cels in one row, the smallest sheet on which two and four loops give clearly different
    // cels.
    sheet->SetCols(4);
    sheet->SetCelCount(4);
    GfxFlyItem2 item(sheet, {}, {}, nullptr);
    GfxFlyCoin coin(sheet, {}, {}, nullptr);
    struct Case {
        float u;
        int item;
        int coin;
    };
    // With four cels the item shows floor(u * 8) mod 4 and the coin floor(u * 16) mod 4. At u =
    // 0.6 that is 4 mod 4 = 0 and 9 mod 4 = 1; at 0.99 it is 7 mod 4 and 15 mod 4, both 3. At u =
    // 1 the count wraps to 0 rather than running off the sheet.
    for (const Case& c : {Case{0.0f, 0, 0}, Case{0.3f, 2, 0}, Case{0.6f, 0, 1}, Case{0.99f, 3, 3}, Case{1.0f, 0, 0}}) {
        SCOPED_TRACE(c.u);
        EXPECT_EQ(item.GetCel(c.u), c.item);
        EXPECT_EQ(coin.GetCel(c.u), c.coin);
    }
    // A picture of one cel always shows it.
    GfxFlyItem2 plain(f.Picture("BRICK_1"), {}, {}, nullptr);
    EXPECT_EQ(plain.GetCel(0.7f), 0);
}

TEST(GfxFlyCoin, ArrivesOnceThenLingersDrawingOnlyItsTrail)
{
    FlightScene f;
    std::vector<std::string> calls;
    auto* coin = Add(f, std::make_unique<GfxFlyCoin>(f.Picture("UI_LABEL_COIN"), Opal::Vector2(10.0f, 400.0f),
                                                     Opal::Vector2(500.0f, 20.0f), [&] { calls.push_back("coin"); }));
    f->Step(kStep);
    ASSERT_EQ(f->ParticleNames(), (std::vector<std::string>{"coin_fly"}));
    const float flight = coin->GetFlightTime();
    int frames = 0;
    // Limited to 300 frames, three seconds, so that a coin that never arrives ends the loop and
    // fails the count below.
    while (calls.empty() && frames < 300) {
        f->Step(kStep);
        ++frames;
        // The flight particles go along.
        EXPECT_FLOAT_EQ(f->Particles().instances[0]->x, coin->GetPosition().x);
    }
    ASSERT_EQ(calls.size(), 1u);
    // The first step was made before counting began; the tolerance of two steps covers it.
    EXPECT_NEAR(float(frames) * kStep, flight, 2.0f * kStep);
    // "coin_flash" in the frame of arrival, and the flight particles stop.
    EXPECT_EQ(f->ParticleNames(), (std::vector<std::string>{"coin_fly", "coin_flash"}));
    EXPECT_TRUE(f->Particles().instances[0]->stopped);
    // The trail must still have points at arrival, since it is what keeps the effect alive from
    // here on.
    ASSERT_GT(coin->GetTrail()->GetPointCount(), 0);
    EXPECT_FALSE(f->IsIdle()) << "the trail still fades";

    // After arrival only the trail is drawn, until it is gone.
    EXPECT_EQ(f.Draw(), 1u);
    while (!f->IsIdle())
        f->Step(kStep);
    // The fading must not call back a second time when the effect finally ends.
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(f.Draw(), 0u);
}

TEST(GfxFlyCoin, ClearedEarlyACoinNeverCallsBackWhileTheFrameDoes)
{
    FlightScene f;
    // One shared list for the five effects, so it shows which of them called back and also in what
    // order.
    std::vector<std::string> calls;
    const GfxImage coin = f.Picture("UI_LABEL_COIN");
    Add(f, std::make_unique<GfxFlyCoin>(coin, Opal::Vector2(), Opal::Vector2(300.0f, 0.0f),
                                        [&] { calls.push_back("coin"); }));
    Add(f, std::make_unique<GfxFlyBonusBrick>(coin, Opal::Vector2(), Opal::Vector2(300.0f, 0.0f),
                                              [&] { calls.push_back("bonus brick"); }));
    Add(f, std::make_unique<GfxFlyItem2>(coin, Opal::Vector2(), Opal::Vector2(300.0f, 0.0f),
                                         [&] { calls.push_back("item"); }));
    Add(f, std::make_unique<GfxFlyOneStar>(coin, Opal::Vector2(), Opal::Vector2(300.0f, 0.0f),
                                           [&] { calls.push_back("star"); }));
    // The fluid takes two callbacks, one for its start and one for its arrival.
    Add(f, std::make_unique<GfxFlyBonusFluid>(
               coin, Opal::Vector2(), Opal::Vector2(300.0f, 0.0f), [&] { calls.push_back("fluid start"); },
               [&] { calls.push_back("fluid"); }));
    // A tenth of a second: enough for the fluid to start, too short for any of the five to arrive.
    f->Step(kStep, 10);
    EXPECT_EQ(calls, (std::vector<std::string>{"fluid start"}));
    // They were added as coin, bonus brick, item, star and fluid, and are deleted from the end.
    // The coin and the bonus brick are missing from the expected list, as a flight cut short does
    // not report for them.
    f->Layer().DeleteAllGfx();
    // Deleted last to first.
    EXPECT_EQ(calls, (std::vector<std::string>{"fluid start", "fluid", "star", "item"}));
    // The coin's particles do not stay behind at the point it left.
    EXPECT_TRUE(f->Particles().instances[0]->stopped);
}

TEST(GfxFlyBonusBrick, LeavesAtOnceAndShowsNothingAfterArrival)
{
    FlightScene f;
    int arrived = 0;
    auto* brick = Add(f, std::make_unique<GfxFlyBonusBrick>(f.Picture("BONUS_BOMB1"), Opal::Vector2(),
                                                            Opal::Vector2(0.0f, 300.0f), [&] { ++arrived; }));
    // Elapsed time equal to one step shows that it began at zero, unlike the item with its random
    // wait.
    f->Step(kStep);
    EXPECT_FLOAT_EQ(brick->GetElapsed(), kStep) << "no wait";
    EXPECT_GE(f.Draw(), 1u);
    while (arrived == 0)
        f->Step(kStep);
    // The effect outlives its arrival for a while, but unlike the coin it has nothing left to draw
    // in that time.
    EXPECT_FALSE(f->IsIdle());
    EXPECT_EQ(f.Draw(), 0u);
}

TEST(GfxFlyBonusFluid, StartsItsCallbackInTheFirstUpdateAndArrivesAfterItsTime)
{
    FlightScene f;
    std::vector<std::string> calls;
    auto fluid = std::make_unique<GfxFlyBonusFluid>(
        f.Picture("GFX_FLUID_DOT"), Opal::Vector2(0.0f, 0.0f), Opal::Vector2(200.0f, 0.0f),
        [&] { calls.push_back("start"); }, [&] { calls.push_back("arrived"); });
    // The flight time is a public field and is set before the effect joins the layer, in place of
    // the default.
    fluid->duration = 0.3f;
    auto* raw = Add(f, std::move(fluid));
    // Joining the layer does not call anything yet; the start callback waits for the first update.
    EXPECT_TRUE(calls.empty());
    f->Step(kStep);
    EXPECT_EQ(calls, (std::vector<std::string>{"start"}));
    // It bows out sideways: the control point lies across the chord.
    EXPECT_NEAR(raw->GetControlPoint().x, 0.0f, 1e-3f);
    // The chord runs along x from the origin, so the bow is all in y: at least 150, to either
    // side, hence the absolute value.
    EXPECT_GE(std::fabs(raw->GetControlPoint().y), 150.0f - 1e-3f);
    // 29 steps, 0.29 s of the 0.3, so the arrival must not have been reported; two more pass the
    // end.
    f->Step(kStep, 28);
    EXPECT_EQ(calls.size(), 1u);
    f->Step(kStep, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "arrived"}));
}

TEST(GfxFlyOneStar, FliesAtOnceWithItsParticlesAndStopsThemOnArrival)
{
    FlightScene f;
    int arrived = 0;
    auto* star = Add(f, std::make_unique<GfxFlyOneStar>(f.Picture("UI_LABEL_LARGE_STAR"), Opal::Vector2(50.0f, 50.0f),
                                                        Opal::Vector2(400.0f, 10.0f), [&] { ++arrived; }));
    // The star keeps its full size over the whole flight.
    EXPECT_EQ(star->startScale, 1.0f);
    EXPECT_EQ(star->endScale, 1.0f);
    f->Step(kStep);
    EXPECT_FLOAT_EQ(star->GetElapsed(), kStep);
    ASSERT_EQ(f->ParticleNames(), (std::vector<std::string>{"completed_star_fly"}));
    // Runs to the very end, so the count below also rules out a second callback after the arrival.
    while (!f->IsIdle())
        f->Step(kStep);
    EXPECT_EQ(arrived, 1);
    EXPECT_TRUE(f->Particles().instances[0]->stopped);
}

TEST(GfxFlyItem2, FollowsAMovingTargetAndFliesOnWhenItGoes)
{
    FlightScene f;
    // The same flight twice: once with the target staying where it moved to, once with it deleted
    // in mid-flight.
    for (bool deleted : {false, true}) {
        SCOPED_TRACE(deleted);
        // Owned by the test, while the effect gets a plain pointer and has to cope with the
        // object's deletion.
        auto icon = std::make_unique<OpalAnimation::DisplayObject>();
        icon->SetPosition(Opal::PointF(300.0f, 40.0f), false);
        int arrived = 0;
        GfxFlyItem2* raw = nullptr;
        Opal::Vector2 landed;
        auto item =
            std::make_unique<GfxFlyItem2>(f.Picture("UI_LABEL_COIN"), Opal::Vector2(0.0f, 300.0f), icon.get(), [&] {
                ++arrived;
                landed = raw->GetPosition();
            });
        item->targetOffset = Opal::Vector2(10.0f, 5.0f);
        raw = Add(f, std::move(item));
        f->Step(kStep);
        icon->SetPosition(Opal::PointF(320.0f, 60.0f), false);
        // Gives the effect one update in which to see the new position before the target may go. A
        // deleted target is then flown to where it was last seen.
        f->Step(kStep);
        if (deleted)
            icon.reset();
        while (arrived == 0)
            f->Step(kStep);
        // The moved target plus the offset: 320 + 10 = 330 and 60 + 5 = 65. The old position would
        // have given 310 and 45.
        EXPECT_NEAR(landed.x, 330.0f, 1e-3f);
        EXPECT_NEAR(landed.y, 65.0f, 1e-3f);
    }
}

TEST(GfxFlyItem2, AFlightTimeThatIsNoPositiveNumberFliesNothing)
{
    FlightScene f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN needs its own case, since every ordered comparison with it is false and a plain "not
    // above zero" test written as time <= 0 would let it through.
    for (float time : {0.0f, -1.0f, nan}) {
        SCOPED_TRACE(time);
        std::vector<std::string> calls;
        auto item = std::make_unique<GfxFlyItem2>(f.Picture("UI_LABEL_COIN"), Opal::Vector2(), Opal::Vector2(),
                                                  [&] { calls.push_back("item"); });
        item->duration = time;
        auto coin = std::make_unique<GfxFlyCoin>(f.Picture("UI_LABEL_COIN"), Opal::Vector2(), Opal::Vector2(),
                                                 [&] { calls.push_back("coin"); });
        coin->duration = time;
        f->Layer().AddGfx(std::move(item));
        f->Layer().AddGfx(std::move(coin));
        // One step is enough for both effects to be refused and removed.
        f->Step(kStep);
        EXPECT_TRUE(f->IsIdle());
        // The frame keeps its promise; the coin never calls back.
        EXPECT_EQ(calls, (std::vector<std::string>{"item"}));
    }
    // A huge time is capped.
    auto item = std::make_unique<GfxFlyItem2>(f.Picture("UI_LABEL_COIN"), Opal::Vector2(), Opal::Vector2(), nullptr);
    // Uncapped, a flight of this length would in practice never end and its callback never come.
    item->duration = 1e30f;
    auto* raw = Add(f, std::move(item));
    f->Step(kStep);
    EXPECT_LE(raw->duration, 30.0f);
}

TEST(GfxFlyItem2, WithoutAPictureNothingFliesAndTheFrameStillCallsBack)
{
    FlightScene f;
    std::vector<std::string> calls;
    // An empty image stands for a picture that could not be found. The item and the coin differ
    // here as they do for a bad flight time: the first still calls back, the second stays silent.
    Add(f,
        std::make_unique<GfxFlyItem2>(GfxImage(), Opal::Vector2(), Opal::Vector2(), [&] { calls.push_back("item"); }));
    Add(f,
        std::make_unique<GfxFlyCoin>(GfxImage(), Opal::Vector2(), Opal::Vector2(), [&] { calls.push_back("coin"); }));
    f->Step(kStep);
    EXPECT_TRUE(f->IsIdle());
    EXPECT_EQ(calls, (std::vector<std::string>{"item"}));
    EXPECT_TRUE(f->ParticleNames().empty()) << "a coin that cannot fly leaves no particles";
}

}  // namespace
