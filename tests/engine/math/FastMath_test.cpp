/*
 * Checks the fast approximations against the standard library in two ways: sweeps that bound the
 * error over a range, and single values worked out by hand. The single values pin the places where
 * an approximation can go astray, such as quarter turns, axis directions, zero, and huge or
 * non-finite input. The tests share no state, so they can run in any order.
 */
#include "engine/math/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;

TEST(FastMath, SineAndCosineStayCloseToTheLibrary)
{
    struct Case {
        float (*fn)(float);
        // The double signature selects that overload of std::sin and std::cos, so the reference is
        // more precise than the float result under test.
        double (*ref)(double);
        float tolerance;
    };
    const Case cases[] = {
        {FastSin, std::sin, 0.06f},
        {FastCos, std::cos, 0.06f},
        {FastSinPrecise, std::sin, 0.0011f},
        {FastCosPrecise, std::cos, 0.0011f},
    };
    for (const Case& tc : cases)
        for (float x = -20.0f; x <= 20.0f; x += 0.01f)
            ASSERT_NEAR(tc.fn(x), tc.ref(x), tc.tolerance) << x;
}

TEST(FastMath, SineExactPoints)
{
    EXPECT_EQ(FastSin(0.0f), 0.0f);
    EXPECT_NEAR(FastSin(kPi / 2), 1.0f, 1e-6f);
    EXPECT_NEAR(FastSin(-kPi / 2), -1.0f, 1e-6f);
    EXPECT_EQ(FastSin(7.0f), FastSin(7.0f - 6.2831855f));  // wrapped first
    // Huge and non-finite angles return instead of looping forever.
    EXPECT_TRUE(std::isfinite(FastSin(1e30f)));
    EXPECT_LE(FastAbs(FastSin(1e6f)), 1.0f);
    EXPECT_TRUE(std::isnan(FastSin(INFINITY)));
    EXPECT_TRUE(std::isnan(FastCos(NAN)));
}

TEST(FastMath, Atan2)
{
    struct Case {
        float y, x, want;
    };
    // The tolerance of 1e-6 pins the approximation itself, not the true angle: (1, 1) must give
    // 0.781143, although π/4 is 0.785398.
    const Case cases[] = {
        {1, 1, 0.971798f - 0.19065471f},  // region 3 with c = 1
        {0, 0, 0.0f},
        {0, -1, -kPi},  // not +π
        {1, 0, kPi / 2},
        {-1, 0, -kPi / 2},
        {0, 1, 0.0f},
    };
    for (const Case& tc : cases)
        EXPECT_NEAR(FastAtan2(tc.y, tc.x), tc.want, 1e-6f) << tc.y << "," << tc.x;
    // Stops short of ±π, where the angle jumps by a full turn. The factor 3 shows that the
    // vector's length does not matter.
    for (float a = -3.1f; a < 3.1f; a += 0.05f)
        ASSERT_NEAR(FastAtan2(std::sin(a) * 3, std::cos(a) * 3), a, 0.006f) << a;
}

TEST(FastMath, Interpolation)
{
    EXPECT_NEAR(CosineInterpolate(2.0f, 6.0f, 0.0f), 2.0f, 1e-6f);
    EXPECT_NEAR(CosineInterpolate(2.0f, 6.0f, 0.5f), 4.0f, 1e-5f);
    EXPECT_NEAR(CosineInterpolate(2.0f, 6.0f, 1.0f), 6.0f, 1e-5f);
    EXPECT_FLOAT_EQ(QuadraticBezier(1, 5, 3, 0), 1);
    EXPECT_FLOAT_EQ(QuadraticBezier(1, 5, 3, 1), 3);
    EXPECT_FLOAT_EQ(QuadraticBezier(1, 5, 3, 0.5f), 0.25f * 1 + 0.5f * 5 + 0.25f * 3);
}

TEST(FastMath, SqrtAndAbs)
{
    // Dividing by the true root makes 0.002 a relative error, which suits 0.0001 as well as 1e20.
    for (float x : {0.0001f, 0.25f, 1.0f, 2.0f, 100.0f, 12345.0f, 1e20f})
        EXPECT_NEAR(FastSqrt(x) / std::sqrt(x), 1.0f, 0.002f) << x;
    EXPECT_EQ(FastAbs(-2.5f), 2.5f);
    EXPECT_EQ(FastAbs(3.0f), 3.0f);
}

TEST(FastMath, Noise)
{
    for (float x : {1.0f, 2.0f, 37.0f, 0.0f, -1.0f, -5.0f, 3e7f, -3e7f, INFINITY, NAN})
        EXPECT_EQ(Noise1D(x), 0.0f) << x;
    float lo = 0, hi = 0;
    // Keeps a function that returns 0 everywhere from passing the range and continuity checks
    // below.
    bool varies = false;
    for (float x = -300.0f; x < 300.0f; x += 0.037f) {
        const float n = Noise1D(x);
        lo = std::min(lo, n);
        hi = std::max(hi, n);
        varies = varies || std::fabs(n) > 0.05f;
        // Continuous: small steps make small changes.
        ASSERT_LT(std::fabs(Noise1D(x + 0.001f) - n), 0.02f) << x;
    }
    EXPECT_TRUE(varies);
    EXPECT_GE(lo, -1.0f);
    EXPECT_LE(hi, 1.0f);
}

}  // namespace
