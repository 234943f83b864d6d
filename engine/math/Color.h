#pragma once

#include <concepts>
#include <cstdint>
#include <string>

#include "engine/math/Transform.h"

namespace Opal {

// A colour of four floats, nominally 0..1; values outside stay until Clamp.
class Color {
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    // Opaque black.
    constexpr Color() = default;
    constexpr Color(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    // Bytes 0..255 each divided by 255 (not clamped). Only when all four are
    // integers, so a mix such as (0.5f, 0.5f, 0.5f, 1) takes the float form.
    template <std::integral I>
    Color(I red, I green, I blue, I alpha) : Color(FromBytes(red, green, blue, alpha))
    {}
    // 0xRRGGBB with a separate alpha byte.
    Color(uint32_t rgb, int alpha);
    // 0xAARRGGBB; with forceOpaque the alpha is 1.
    Color(uint32_t argb, bool forceOpaque);

    // Component × 255 truncated (saturated at the int range).
    int GetRed() const;
    int GetGreen() const;
    int GetBlue() const;
    int GetAlpha() const;
    // 0xAARRGGBB of the four truncated components, each limited to 0..255.
    uint32_t ToInt() const;

    // Colours that truncate to the same 1/255 steps compare equal.
    bool operator!=(const Color& other) const;
    bool operator==(const Color& other) const { return !(*this != other); }
    // Component-wise product.
    Color operator*(const Color& other) const;

    // 0 r, 1 g, 2 b, 3 a; any other index gives a shared scratch value.
    float& operator[](int index);
    float operator[](int index) const;

    // Each component into 0..1.
    void Clamp();

    static const Color White;
    static const Color Black;
    static const Color Red;
    static const Color Blue;
    static const Color Green;
    static const Color Yellow;
    static const Color Cyan;

private:
    static Color FromBytes(int red, int green, int blue, int alpha);
};

// A colour name (white, black, red, blue, green, yellow, cyan, none; ASCII
// case ignored) or three or four integers 0..255 separated by commas; any
// other text gives white.
Color ParseColor(const std::string& text);

// A transform applied to colours, then a gamma.
class ColorMatrix : public Transform {
public:
    float gamma = 1.0f;

    ColorMatrix() = default;
    // Sixteen matrix elements then the gamma (clamped to 0.01..2.5), separated
    // by commas or spaces; fewer than 17 values leave the default.
    explicit ColorMatrix(const std::string& text);
};

}  // namespace Opal
