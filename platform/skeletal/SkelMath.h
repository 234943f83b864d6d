#pragma once

// Angle helpers the runtime's posing and timelines share.

#include <cmath>

constexpr float kSkelDegRad = 3.14159265358979323846f / 180.0f;
constexpr float kSkelRadDeg = 180.0f / 3.14159265358979323846f;

// An angle in degrees brought into -180..180.
inline float SkelWrapDegrees(float degrees)
{
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180.0f)
        degrees -= 360.0f;
    else if (degrees < -180.0f)
        degrees += 360.0f;
    return degrees;
}
