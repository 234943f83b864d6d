/*
 * Builds, combines and inverts 4×4 transforms. The builder methods overwrite all sixteen elements,
 * so a second call replaces the first; to chain transforms, build each in its own matrix and join
 * them with Multiply. Multiply and Inverse return new matrices and leave their operands alone.
 * Angles are in radians.
 */
#include "engine/math/Matrix4.h"

#include <cmath>

namespace Opal {

namespace {
// Trigonometry in double precision from the float argument, stored as float.
float Sin(float a)
{
    return static_cast<float>(std::sin(static_cast<double>(a)));
}
float Cos(float a)
{
    return static_cast<float>(std::cos(static_cast<double>(a)));
}
float Tan(float a)
{
    return static_cast<float>(std::tan(static_cast<double>(a)));
}

// Tested against the determinant itself, so small scales fall under it: a uniform scale of 0.2 has
// determinant 0.008 and Inverse returns the identity, while 0.25 gives about 0.0156 and is
// inverted.
constexpr float kDeterminantLimit = 0.01f;
constexpr float kDivideLimit = 0.01f;
}  // namespace

// Exact comparison without a tolerance: matrices that differ by rounding are unequal, and one
// holding NaN is not even equal to itself.
bool Matrix4::operator==(const Matrix4& o) const
{
    for (int k = 0; k < 16; ++k)
        if (m[k] != o.m[k])
            return false;
    return true;
}

void Matrix4::Translation(float x, float y, float z)
{
    SetIdentity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

void Matrix4::Scale(float x, float y, float z)
{
    SetZero();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    m[15] = 1.0f;
}

// A quarter turn takes +y to +z: row 1 becomes (0, 0, 1, 0).
void Matrix4::RotationX(float angle)
{
    const float c = Cos(angle), s = Sin(angle);
    SetZero();
    m[0] = 1.0f;
    m[5] = c;
    m[6] = s;
    m[9] = -s;
    m[10] = c;
    m[15] = 1.0f;
}

// A quarter turn takes +z to +x, so the signs of the two sines are swapped compared with the other
// two rotations.
void Matrix4::RotationY(float angle)
{
    const float c = Cos(angle), s = Sin(angle);
    SetZero();
    m[0] = c;
    m[2] = -s;
    m[5] = 1.0f;
    m[8] = s;
    m[10] = c;
    m[15] = 1.0f;
}

// A quarter turn takes +x to +y.
void Matrix4::RotationZ(float angle)
{
    const float c = Cos(angle), s = Sin(angle);
    SetZero();
    m[0] = c;
    m[1] = s;
    m[4] = -s;
    m[5] = c;
    m[10] = 1.0f;
    m[15] = 1.0f;
}

// Element 11 copies z into w and element 15 stays 0, so the later divide by w is a divide by
// depth. With near 1 and far 101, elements 10 and 14 are 1.01 and -1.01: z = 1 gives 0, and z =
// 101 gives 101 / 101 = 1. The aspect must not be 0, and near and far must differ.
void Matrix4::Perspective(float fovY, float aspect, float nearZ, float farZ)
{
    const float f = 1.0f / Tan(fovY / 2.0f);
    SetZero();
    m[5] = f;
    m[0] = f / aspect;
    m[10] = farZ / (farZ - nearZ);
    m[14] = nearZ * farZ / (nearZ - farZ);
    m[11] = 1.0f;
}

void Matrix4::LookAt(const Vector3& eye, const Vector3& target, const Vector3& up)
{
    Vector3 f = target - eye;
    float len = f.Length();
    // The length tests avoid a division by zero. If eye equals target, or up is parallel to the
    // view direction, the affected axes stay zero and the matrix cannot be inverted.
    if (len > 0.0f)
        f = Vector3(f.x / len, f.y / len, f.z / len);
    Vector3 s = up.Cross(f);
    len = s.Length();
    if (len > 0.0f)
        s = Vector3(s.x / len, s.y / len, s.z / len);
    // f and s are perpendicular unit vectors here, so u already has length 1 and needs no scaling.
    const Vector3 u = f.Cross(s);

    SetZero();
    // The axes fill columns, so multiplying a point by the matrix takes its dot product with s, u
    // and f.
    m[0] = s.x;
    m[1] = u.x;
    m[2] = f.x;
    m[4] = s.y;
    m[5] = u.y;
    m[6] = f.y;
    m[8] = s.z;
    m[9] = u.z;
    m[10] = f.z;
    // These terms move the eye to the origin. With eye (0, 0, -5) looking at the origin, f is (0,
    // 0, 1) and element 14 is 5, so the target lands at depth 5.
    m[12] = -s.Dot(eye);
    m[13] = -u.Dot(eye);
    m[14] = -f.Dot(eye);
    m[15] = 1.0f;
}

Matrix4 Matrix4::Multiply(const Matrix4& b) const
{
    // The sums go into a separate matrix, so b may be the same object as this one.
    Matrix4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += m[4 * row + k] * b.m[4 * k + col];
            r.m[4 * row + col] = sum;
        }
    }
    return r;
}

Matrix4 Matrix4::Inverse() const
{
    // Cofactors in closed form; inv holds the adjugate (transposed cofactors).
    float inv[16];
    // Each entry is the signed determinant of the 3×3 block left after striking out one row and
    // one column, written as six products.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];

    // Expanded along the first column (elements 0, 4, 8, 12).
    const float det = m[0] * inv[0] + m[4] * inv[1] + m[8] * inv[2] + m[12] * inv[3];

    Matrix4 r;
    // Written as a negation because comparisons with NaN are false, which sends NaN here as well.
    // r is still the identity from its constructor, and the caller gets no other sign that the
    // inversion was refused.
    if (!(det > kDeterminantLimit || det < -kDeterminantLimit))
        return r;
    const float invDet = 1.0f / det;
    for (int k = 0; k < 16; ++k)
        r.m[k] = inv[k] * invDet;
    return r;
}

Vector3 Matrix4::TransformPoint(const Vector3& p) const
{
    float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
    float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
    const float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
    // For matrices made of moves, turns and scales w is 1 and the divide changes nothing. After
    // Perspective a point at z = 0 has w = 0; it is returned undivided instead of becoming
    // infinite.
    if (w < -kDivideLimit || w > kDivideLimit) {
        const float inv = 1.0f / w;
        x *= inv;
        y *= inv;
        z *= inv;
    }
    return {x, y, z};
}

}  // namespace Opal
