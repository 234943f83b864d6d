#pragma once

// Small 2D and 3D float vectors shared by matrices, transforms, polygons and
// drawing code.

namespace Opal {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float px, float py) : x(px), y(py) {}

    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2& operator+=(const Vector2& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vector2& operator-=(const Vector2& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vector2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(const Vector2& o) const = default;

    constexpr float Dot(const Vector2& o) const { return x * o.x + y * o.y; }

    // sqrt(x² + y²).
    float Length() const;
    // Divided by its length when that exceeds 1e-7, else unchanged (so a
    // zero vector stays zero and nothing divides by zero).
    Vector2 Normalized() const;
    // atan2(-y, x): the angle as seen on a y-down screen.
    float AngleTo() const;
    // Angle between the two directions (acos of the dot product of the
    // normalised vectors); a vector of length <= 1e-7 is used undivided.
    float AngleTo(const Vector2& other) const;
    float AngleToDegrees() const;
    float AngleToDegrees(const Vector2& other) const;
    // (-y, x).
    constexpr Vector2 Perp() const { return {-y, x}; }
    void PerpInPlace() { *this = Perp(); }
    // Turned by angle (radians) with the library sine and cosine.
    Vector2 Rotated(float angle) const;
    void Rotate(float angle) { *this = Rotated(angle); }
};

constexpr Vector2 operator*(float s, const Vector2& v)
{
    return v * s;
}

using PointF = Vector2;

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float px, float py, float pz) : x(px), y(py), z(pz) {}

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vector3& o) const = default;

    constexpr float Dot(const Vector3& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr Vector3 Cross(const Vector3& o) const
    {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }

    // sqrt(x² + y² + z²).
    float Length() const;
    // Scales to unit length; a zero vector stays zero.
    void Normalize();
};

// Intersection of the line through p with direction d1 and the line through q
// with direction d2. False (out untouched) when the directions are nearly
// parallel (|d1 × d2| < 0.001).
bool LineIntersect(const Vector2& p, const Vector2& d1, const Vector2& q, const Vector2& d2, Vector2& out);

}  // namespace Opal
