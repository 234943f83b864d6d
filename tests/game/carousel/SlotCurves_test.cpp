/*
 * Checks SlotCurves against CubicSpline, which serves as the reference. Each table is fed to both,
 * with the knots at 0, 1, 2 and so on, and the two are sampled at the same points.
 */
#include "game/carousel/SlotCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sources/opal/Animation/curves/CubicSpline.h"

namespace {

float Spline(const std::vector<float>& values, float u)
{
    CubicSpline s;
    for (std::size_t j = 0; j < values.size(); ++j)
        s.AddPoint(static_cast<float>(j), values[j]);
    // Called once the points are in and before the first evaluation.
    s.Prepare();
    return s.Evaluate(u);
}

TEST(SlotCurves, AgreeWithTheSolvedSplinesInsideAndBeyondTheKnots)
{
    const std::vector<std::vector<float>> tables = {
        {-25.0f, 121.6f, 300.0f, 478.4f, 625.0f},
        {0.5f, 0.75f, 1.0f, 0.75f, 0.5f},
        {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f},
        {3.0f, -2.0f},
    };
    for (const std::vector<float>& t : tables) {
        SCOPED_TRACE(t.size());
        SlotCurves curves;
        // The same table goes into the three channels, so x, scale and alpha must agree at each
        // sample; only x is compared with the reference.
        curves.Build(t, t, t);
        // Five knots lie at 0 to 4 and are sampled from -2 to 6, two units past either end. The
        // step of 0.125 is exact in binary, so the knots themselves are hit.
        for (float u = -2.0f; u <= static_cast<float>(t.size()) + 1.0f; u += 0.125f) {
            const SlotCurveValues v = curves.At(u);
            const float expected = Spline(t, u);
            // The tolerance grows with the value: about 0.3 near 300, and 0.001 near 0.
            EXPECT_NEAR(expected, v.x, 1e-3f * (1.0f + std::abs(expected))) << u;
            EXPECT_FLOAT_EQ(v.x, v.scale);
            EXPECT_FLOAT_EQ(v.x, v.alpha);
        }
    }
}

TEST(SlotCurves, NoneOrOneKnot)
{
    SlotCurves none;
    none.Build({}, {}, {});
    // Without knots the values are neutral: position 0 and scale 1.
    EXPECT_FLOAT_EQ(0.0f, none.At(2.0f).x);
    EXPECT_FLOAT_EQ(1.0f, none.At(2.0f).scale);
    SlotCurves one;
    one.Build({5.0f}, {0.5f}, {0.25f});
    // A single knot gives a constant curve, on both sides of it.
    EXPECT_FLOAT_EQ(5.0f, one.At(-3.0f).x);
    EXPECT_FLOAT_EQ(0.25f, one.At(7.0f).alpha);
}

}  // namespace
