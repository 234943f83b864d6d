#pragma once

#include "engine/math/Vector.h"

namespace Opal {

// 4×4 float matrix. Element k = 4·row + column. Points are row vectors
// multiplied on the left (p' = p · M), so the translation sits in elements
// 12, 13, 14; read column by column the same array is the column-major
// matrix of the column-vector convention, ready for the graphics interface.
// A × B transforms by A first, then by B.
class Matrix4 {
public:
    float m[16];

    Matrix4() { SetIdentity(); }
    Matrix4(const Matrix4&) = default;
    Matrix4& operator=(const Matrix4&) = default;

    float& operator[](int k) { return m[k]; }
    float operator[](int k) const { return m[k]; }
    const float* Data() const { return m; }
    bool operator==(const Matrix4& o) const;

    // Inline: every default-made matrix (a transform, a saved state) sets
    // it, and the compiler then writes the constant rows directly.
    void SetIdentity()
    {
        for (int k = 0; k < 16; ++k)
            m[k] = (k % 5 == 0) ? 1.0f : 0.0f;
    }
    void Translation(float x, float y, float z);
    void Scale(float x, float y, float z);
    void RotationX(float angle);
    void RotationY(float angle);
    void RotationZ(float angle);
    // Depth near -> 0 and far -> 1 after the divide by w = z.
    void Perspective(float fovY, float aspect, float nearZ, float farZ);
    void LookAt(const Vector3& eye, const Vector3& target, const Vector3& up);

    // this × b.
    Matrix4 Multiply(const Matrix4& b) const;
    // The inverse, or the identity when |determinant| <= 0.01 (or not a number).
    Matrix4 Inverse() const;
    // p · M with the divide by w when |w| > 0.01.
    Vector3 TransformPoint(const Vector3& p) const;

private:
    void SetZero()
    {
        for (float& value : m)
            value = 0.0f;
    }
};

}  // namespace Opal
