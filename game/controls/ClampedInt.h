#pragma once

// A float from a layout or an animation as an int, truncated toward zero and
// limited to the int range (NaN gives 0): layouts can produce any float, and
// a plain conversion of one outside the range is undefined.

#include <cmath>
#include <limits>

inline int ClampedInt(float value)
{
    if (std::isnan(value))
        return 0;
    constexpr float kHigh = 2147483520.0f;  // the largest float below 2^31
    if (value >= kHigh)
        return std::numeric_limits<int>::max();
    if (value <= -kHigh)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
