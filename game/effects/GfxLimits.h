#pragma once

// Limits on the numbers effects take from their creators and from data
// (levels, layouts, picture animations): a time that is not a number or not
// above zero gives no effect, a huge one is capped, so that no effect
// divides by zero, loops without end or keeps the board busy for ever.

namespace GfxLimits {

// The longest time any effect waits or runs.
inline constexpr float kMaxSeconds = 30.0f;
// The most points a lightning path grows.
inline constexpr int kMaxPathPoints = 256;
// The most control points per side of a mesh grid (a grid from a layout is
// capped here: 255 x 255 cells are some 14 MB of vertices).
inline constexpr int kMaxGridSide = 256;

// Whether a time from data can drive an effect (NaN and <= 0 cannot).
inline bool IsTime(float seconds)
{
    return seconds > 0.0f;
}

// The time capped to [0, kMaxSeconds]; NaN gives 0.
inline float Seconds(float seconds)
{
    if (!(seconds > 0.0f))
        return 0.0f;
    return seconds < kMaxSeconds ? seconds : kMaxSeconds;
}

}  // namespace GfxLimits
