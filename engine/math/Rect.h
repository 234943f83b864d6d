#pragma once

// Axis-aligned rectangle: x, y of one corner, width and height.

namespace Opal {

template <typename T>
struct TRect {
    T x{};
    T y{};
    T width{};
    T height{};

    constexpr TRect() = default;
    constexpr TRect(T px, T py, T w, T h) : x(px), y(py), width(w), height(h) {}
    constexpr bool operator==(const TRect&) const = default;
};

using RectF = TRect<float>;
using RectD = TRect<int>;

}  // namespace Opal
