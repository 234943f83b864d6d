/*
 * Converts colours between floats, packed integers and text. The integer getters, ToInt and the
 * comparison all go through ToStep, so they share one truncation rule; changing it changes which
 * colours count as equal. The text forms fall back to a default instead of reporting an error.
 */
#include "engine/math/Color.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "engine/system/KString.h"
#include "engine/system/StringCompare.h"
#include "engine/system/StringUtils.h"

namespace Opal {

const Color Color::White(1.0f, 1.0f, 1.0f, 1.0f);
const Color Color::Black(0.0f, 0.0f, 0.0f, 1.0f);
const Color Color::Red(1.0f, 0.0f, 0.0f, 1.0f);
const Color Color::Blue(0.0f, 0.0f, 1.0f, 1.0f);
const Color Color::Green(0.0f, 1.0f, 0.0f, 1.0f);
const Color Color::Yellow(1.0f, 1.0f, 0.0f, 1.0f);
const Color Color::Cyan(0.0f, 1.0f, 1.0f, 1.0f);

namespace {

constexpr float kByteScale = 255.0f;

float ByteToUnit(uint32_t byte)
{
    return static_cast<float>(byte & 0xFFu) / kByteScale;
}

// v × 255 truncated toward zero. Out-of-range values saturate and NaN gives 0,
// where a plain conversion would be undefined.
int ToStep(float v)
{
    const float s = v * kByteScale;
    // NaN is the one value that differs from itself.
    if (!(s == s))
        return 0;
    // This is the largest float below 2^31. INT_MAX has no exact float form and would round up to
    // 2^31, which does not fit an int.
    if (s >= 2147483520.0f)
        return INT_MAX;
    if (s <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(s);
}

// Truncates first and limits afterwards: 1.5 gives 382, then 255; -0.2 gives -51, then 0.
uint32_t ToByte(float v)
{
    return static_cast<uint32_t>(std::clamp(ToStep(v), 0, 255));
}

float g_scratch = 0.0f;

struct NamedColor {
    const char* name;
    Color color;
};

const NamedColor kNamedColors[] = {
    {"white", Color::White}, {"black", Color::Black},   {"red", Color::Red},   {"blue", Color::Blue},
    {"green", Color::Green}, {"yellow", Color::Yellow}, {"cyan", Color::Cyan}, {"none", Color(0.0f, 0.0f, 0.0f, 0.0f)},
};

constexpr float kMinGamma = 0.01f;
constexpr float kMaxGamma = 2.5f;
constexpr size_t kMatrixParts = 17;

}  // namespace

Color Color::FromBytes(int red, int green, int blue, int alpha)
{
    return Color(static_cast<float>(red) / kByteScale, static_cast<float>(green) / kByteScale,
                 static_cast<float>(blue) / kByteScale, static_cast<float>(alpha) / kByteScale);
}

// ByteToUnit masks each shifted value, so the top byte of rgb has no effect. The alpha is divided
// without a mask, so 510 would give 2.0.
Color::Color(uint32_t rgb, int alpha)
    : r(ByteToUnit(rgb >> 16)), g(ByteToUnit(rgb >> 8)), b(ByteToUnit(rgb)), a(static_cast<float>(alpha) / kByteScale)
{}

Color::Color(uint32_t argb, bool forceOpaque)
    : r(ByteToUnit(argb >> 16)),
      g(ByteToUnit(argb >> 8)),
      b(ByteToUnit(argb)),
      a(forceOpaque ? 1.0f : ByteToUnit(argb >> 24))
{}

int Color::GetRed() const
{
    return ToStep(r);
}
int Color::GetGreen() const
{
    return ToStep(g);
}
int Color::GetBlue() const
{
    return ToStep(b);
}
int Color::GetAlpha() const
{
    return ToStep(a);
}

uint32_t Color::ToInt() const
{
    return (ToByte(a) << 24) | (ToByte(r) << 16) | (ToByte(g) << 8) | ToByte(b);
}

bool Color::operator!=(const Color& other) const
{
    return GetRed() != other.GetRed() || GetGreen() != other.GetGreen() || GetBlue() != other.GetBlue() ||
           GetAlpha() != other.GetAlpha();
}

Color Color::operator*(const Color& o) const
{
    return {r * o.r, g * o.g, b * o.b, a * o.a};
}

float& Color::operator[](int index)
{
    switch (index) {
    case 0: return r;
    case 1: return g;
    case 2: return b;
    case 3: return a;
    default: return g_scratch;
    }
}

float Color::operator[](int index) const
{
    // Reuses the switch of the other overload. The cast is harmless because the result is returned
    // by value and nothing is written.
    return const_cast<Color&>(*this)[index];
}

void Color::Clamp()
{
    r = std::clamp(r, 0.0f, 1.0f);
    g = std::clamp(g, 0.0f, 1.0f);
    b = std::clamp(b, 0.0f, 1.0f);
    a = std::clamp(a, 0.0f, 1.0f);
}

Color ParseColor(const std::string& text)
{
    for (const NamedColor& named : kNamedColors)
        if (StringCompare(text.c_str(), named.name) == 0)
            return named.color;

    std::vector<int> values;
    ParseIntList(text, values);
    for (int& v : values)
        v = std::clamp(v, 0, 255);
    // The arguments are ints, so the integral constructor is chosen and divides by 255. Passing
    // floats here would skip that division.
    if (values.size() == 4)
        return Color(values[0], values[1], values[2], values[3]);
    if (values.size() == 3)
        return Color(values[0], values[1], values[2], 255);
    return Color::White;
}

ColorMatrix::ColorMatrix(const std::string& text)
{
    std::vector<std::string> parts;
    SplitString(text, parts, ", ");
    if (parts.size() < kMatrixParts)
        return;
    // Filled locally and assigned once complete. An element that does not parse becomes 0, and the
    // rest are still used.
    Matrix4 m;
    for (int k = 0; k < 16; ++k) {
        float v = 0.0f;
        if (!KString(parts[k]).toFloat(&v))
            v = 0.0f;
        m[k] = v;
    }
    matrix = m;
    identity = false;
    float gammaValue = 0.0f;
    // A gamma that does not parse ends up as 0.01 after the clamp below, not as the default 1.
    if (!KString(parts[16]).toFloat(&gammaValue))
        gammaValue = 0.0f;
    gamma = std::clamp(gammaValue, kMinGamma, kMaxGamma);
}

}  // namespace Opal
