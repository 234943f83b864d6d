#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

// Cheap approximations for per-frame animation, particle and effect code:
// no library calls, no tables, only the wrap loops and sign tests branch.

namespace FastMathConstants {
inline constexpr float kHalfPi = 1.5707964f;
inline constexpr float kPi = 3.1415927f;
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kFourOverPi = 1.2732395f;
inline constexpr float kFourOverPiSquared = 0.40528473f;
inline constexpr float kRefine = 0.225f;
}  // namespace FastMathConstants

inline float FastAbs(float x)
{
    return x < 0.0f ? -x : x;
}

// Brings an angle into [−π, π] by whole turns. Angles beyond ±8192 are
// reduced by a library remainder first: stepping by 2π there would take
// thousands of turns, and for huge values never end.
inline float FastWrapAngle(float x)
{
    using namespace FastMathConstants;
    if (FastAbs(x) > 8192.0f)
        x = std::remainder(x, kTwoPi);
    while (x < -kPi)
        x += kTwoPi;
    while (x > kPi)
        x -= kTwoPi;
    return x;
}

// Parabola through sin's zeros and peaks; error up to about 0.056.
inline float FastSin(float x)
{
    using namespace FastMathConstants;
    x = FastWrapAngle(x);
    if (x < 0.0f)
        return kFourOverPi * x + kFourOverPiSquared * x * x;
    return kFourOverPi * x - kFourOverPiSquared * x * x;
}

inline float FastCos(float x)
{
    return FastSin(x + FastMathConstants::kHalfPi);
}

// FastSin with one refinement step; error about 0.001.
inline float FastSinPrecise(float x)
{
    const float s = FastSin(x);
    if (s < 0.0f)
        return s - FastMathConstants::kRefine * (s * s + s);
    return s + FastMathConstants::kRefine * (s * s - s);
}

inline float FastCosPrecise(float x)
{
    return FastSinPrecise(x + FastMathConstants::kHalfPi);
}

// atan2(y, x) by octant with a cubic; FastAtan2(0, −1) is −π.
inline float FastAtan2(float y, float x)
{
    using namespace FastMathConstants;
    float c;
    float base;
    if (y > x) {
        if (y > -x) {
            c = -x / y;
            base = kHalfPi;
        } else {
            c = y / x;
            base = y > 0.0f ? kPi : -kPi;
        }
    } else if (y > -x) {
        c = y / x;
        base = 0.0f;
    } else {
        if (y == 0.0f)
            return 0.0f;
        c = -x / y;
        base = -kHalfPi;
    }
    return base + c * (0.971798f - 0.19065471f * c * c);
}

// a at t = 0, b at t = 1, eased with a (fast) cosine.
inline float CosineInterpolate(const float& a, const float& b, float t)
{
    const float s = FastSin(t * 3.1415925f + FastMathConstants::kHalfPi);
    const float w = (1.0f - s) * 0.5f;
    return (1.0f - w) * a + w * b;
}

inline float QuadraticBezier(float a, float b, float c, float t)
{
    const float u = 1.0f - t;
    return u * u * a + 2.0f * t * u * b + t * t * c;
}

// One Newton step of the bit-trick inverse square root, times x (x >= 0).
inline float FastSqrt(float x)
{
    const uint32_t i = 0x5F3759DFu - (std::bit_cast<uint32_t>(x) >> 1);
    const float y = std::bit_cast<float>(i);
    return (1.5f - 0.5f * x * y * y) * (y * x);
}

// One-dimensional gradient noise, roughly in [−1, 1]; 0 at whole numbers.
float Noise1D(float x);
