/*
 * Implements the vector operations that need roots or trigonometry, and the intersection of two
 * lines. Lengths are tested before dividing by them, and the degree versions convert the radian
 * results.
 */
#include "engine/math/Vector.h"

#include <cmath>

namespace Opal {

namespace {
constexpr double kRadiansToDegrees = 57.29577951308232;
constexpr float kTinyLength = 0.0000001f;
}  // namespace

float Vector2::Length() const
{
    return std::sqrt(x * x + y * y);
}

Vector2 Vector2::Normalized() const
{
    const float length = Length();
    return length > 1e-7f ? *this * (1.0f / length) : *this;
}

float Vector2::AngleTo() const
{
    // Negating y makes (0, −1), which points up on the screen, give +π/2.
    return std::atan2(-y, x);
}

float Vector2::AngleTo(const Vector2& other) const
{
    Vector2 a = *this;
    Vector2 b = other;
    const float la = a.Length();
    const float lb = b.Length();
    if (la > kTinyLength)
        a = a / la;
    if (lb > kTinyLength)
        b = b / lb;
    // Swapping the vectors gives the same angle, so it does not tell the turning direction. A zero
    // vector gives a dot product of 0 and thus π/2.
    return std::acos(a.Dot(b));
}

float Vector2::AngleToDegrees() const
{
    return static_cast<float>(AngleTo() * kRadiansToDegrees);
}

float Vector2::AngleToDegrees(const Vector2& other) const
{
    return static_cast<float>(AngleTo(other) * kRadiansToDegrees);
}

Vector2 Vector2::Rotated(float angle) const
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {x * c - y * s, y * c + x * s};
}

float Vector3::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

void Vector3::Normalize()
{
    const float len = Length();
    if (len > 0.0f) {
        x /= len;
        y /= len;
        z /= len;
    }
}

bool LineIntersect(const Vector2& p, const Vector2& d1, const Vector2& q, const Vector2& d2, Vector2& out)
{
    const float g = d1.x * d2.y - d1.y * d2.x;
    if (std::fabs(g) < 0.001f)
        return false;
    // t counts lengths of d1 from p and may be negative. For p = (0, 0), d1 = (1, 0), q = (3, −2),
    // d2 = (0, 1): g = 1, t = 3 and out = (3, 0).
    const float t = ((p.y - q.y) * d2.x - (p.x - q.x) * d2.y) / g;
    out = p + d1 * t;
    return true;
}

}  // namespace Opal
