// The lightning bolt's timing and flicker and its path's kinks, with a fake
// clock.

#include "game/effects/GfxLightning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/effects/GfxLayer.h"
#include "game/effects/GfxLimits.h"
#include "sources/opal/shell/AppRandom.h"

namespace {

// Advances a lightning bolt through a GfxLayer with chosen time steps, and moves the tip of a
// LightningPath directly to check its kinks. The bolt belongs to the layer, so its path and alpha
// are read through a raw pointer only while it lives. Kinks and flicker are random, so the tests
// use bounds and tolerances; Distance measures the gaps between neighbouring path points.
float Distance(Opal::Vector2 a, Opal::Vector2 b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

TEST(GfxLightningLine, WaitsGrowsHoldsAndFlashesOutOnTime)
{
    GfxLayer layer;
    // The last three arguments are the travel time, the delay before it and the time after the
    // arrival, so the bolt ends at 0.1 + 0.2 + 0.3 = 0.6 s.
    auto bolt =
        std::make_unique<GfxLightningLine>(Opal::Vector2(0.0f, 0.0f), Opal::Vector2(600.0f, 0.0f), 0.2f, 0.1f, 0.3f);
    GfxLightningLine* raw = bolt.get();
    layer.AddGfx(std::move(bolt));
    layer.OnUpdate(0.05f);
    EXPECT_EQ(raw->GetAlpha(), 0.0f) << "nothing before 0.1 s";
    EXPECT_EQ(raw->GetPath().GetPoints().size(), 1u);
    layer.OnUpdate(0.1f);  // 0.15 s: the tip is a quarter of the way
    EXPECT_GE(raw->GetAlpha(), 0.7f);
    // 0.05 s of the 0.2 s travel have passed, a quarter of 600 px.
    EXPECT_NEAR(raw->GetPath().GetPoints().back().x, 150.0f, 1e-3f);
    layer.OnUpdate(0.15f);  // 0.3 s: the tip has arrived
    EXPECT_NEAR(raw->GetPath().GetPoints().back().x, 600.0f, 1e-3f);
    layer.OnUpdate(0.15f);  // 0.45 s: flashing out
    EXPECT_LE(raw->GetAlpha(), 1.0f);
    // This reaches 0.59 s, just before the end.
    layer.OnUpdate(0.14f);
    EXPECT_FALSE(layer.IsEmpty());
    layer.OnUpdate(0.02f);  // 0.61 s
    EXPECT_TRUE(layer.IsEmpty());
}

TEST(GfxLightningLine, ATravelThatIsNoPositiveNumberGivesNoBolt)
{
    // A NaN fails every ordered comparison, so testing for zero or less would let it through.
    for (float travel : {0.0f, -1.0f, std::nanf("")}) {
        SCOPED_TRACE(travel);
        GfxLayer layer;
        layer.AddGfx(
            std::make_unique<GfxLightningLine>(Opal::Vector2(), Opal::Vector2(10.0f, 0.0f), travel, 0.0f, 0.5f));
        layer.OnUpdate(0.01f);
        EXPECT_TRUE(layer.IsEmpty());
    }
}

TEST(LightningPath, KinksStandOneSegmentApartAndShortOrRepeatedTipsAddNone)
{
    Opal::OpalSRand(11);
    LightningPath path({0.0f, 0.0f}, 60.0f, 0.5f);
    path.AddPoint({50.0f, 0.0f});
    EXPECT_EQ(path.GetPoints().size(), 2u) << "within two segments: the tip only";
    path.AddPoint({50.0f, 0.0f});
    EXPECT_EQ(path.GetPoints().size(), 2u);
    path.AddPoint({100.0f, 0.0f});
    path.AddPoint({600.0f, 0.0f});
    const auto& p = path.GetPoints();
    ASSERT_GT(p.size(), 4u);
    EXPECT_FLOAT_EQ(p[1].x, 50.0f) << "the second point stays as a kink";
    // The last gap is left out, as the tip stands wherever it was put and not one segment on.
    for (size_t i = 2; i + 1 < p.size(); ++i)
        EXPECT_NEAR(Distance(p[i - 1], p[i]), 60.0f, 1.0f);
    EXPECT_FLOAT_EQ(p.back().x, 600.0f);
    EXPECT_LE(Distance(p[p.size() - 2], p.back()), 2.0f * 60.0f + 60.0f);
}

TEST(LightningPath, HugeDistancesAndNoSegmentLengthAreBounded)
{
    LightningPath far({0.0f, 0.0f}, 60.0f, 0.5f);
    far.AddPoint({1e9f, 0.0f});
    // Unbounded, 1e9 px at 60 px a segment would be over 16 million points. The tip is still
    // exact.
    EXPECT_LE(far.GetPoints().size(), size_t(GfxLimits::kMaxPathPoints));
    EXPECT_FLOAT_EQ(far.GetPoints().back().x, 1e9f);
    // Segments of no length would never reach the tip, so the path keeps just its start and its
    // tip.
    LightningPath flat({0.0f, 0.0f}, 0.0f, 0.5f);
    flat.AddPoint({1000.0f, 0.0f});
    EXPECT_EQ(flat.GetPoints().size(), 2u);
}

}  // namespace
