/*
 * Builds 4×4 transforms step by step and applies them to points. Most steps make a small matrix
 * and pass it to Append, while a few write their elements straight into a matrix that is still the
 * identity. Whichever path changes the matrix must clear the identity flag, because point
 * transforms and products skip the matrix while it is set.
 */
#include "engine/math/Transform.h"

#include <cmath>

#include "engine/math/FastMath.h"

namespace Opal {

namespace {
constexpr float kSkewThreshold = 0.00001f;

Matrix4 TranslationMatrix(float x, float y, float z)
{
    Matrix4 m;
    m.Translation(x, y, z);
    return m;
}

Matrix4 ScaleMatrix(float sx, float sy)
{
    Matrix4 m;
    m[0] = sx;
    m[5] = sy;
    return m;
}

// Elements 0, 1, 4, 5 set, the rest those of the identity.
Matrix4 Linear2D(float m0, float m1, float m4, float m5)
{
    Matrix4 m;
    m[0] = m0;
    m[1] = m1;
    m[4] = m4;
    m[5] = m5;
    return m;
}

Matrix4 FastRotation(float angle)
{
    const float c = FastCosPrecise(angle);
    const float s = FastSinPrecise(angle);
    return Linear2D(c, s, -s, c);
}

// Multiplied-out form of a turn, a scale along the axes and the turn back. Equal factors make the
// shear 0. For sx = 2, sy = 1 and 45° the diagonal is about 1.5 and the shear −0.5, so (1, −1)
// becomes (2, −2): the screen's down-right diagonal is doubled.
Matrix4 ScaleRotatedMatrix(float sx, float sy, float angle)
{
    const float c = FastCosPrecise(angle);
    const float s = FastSinPrecise(angle);
    const float shear = (sy - sx) * s * c;
    return Linear2D(sx * c * c + sy * s * s, shear, shear, sx * s * s + sy * c * c);
}

Matrix4 ScaleAroundMatrix(float sx, float sy, float cx, float cy)
{
    Matrix4 m = Linear2D(sx, 0.0f, 0.0f, sy);
    // The offsets keep the centre fixed. With sx = 2 and cx = 10 the offset is −10, and 20 − 10 =
    // 10. The y term has the opposite sign because the centre lies at −cy in matrix space: sy = 3
    // and cy = 4 give −12 + 8 = −4.
    m[12] = (1.0f - sx) * cx;
    m[13] = (sy - 1.0f) * cy;
    return m;
}
}  // namespace

Transform::Transform(float x, float y) : identity(false)
{
    matrix.Translation(x, -y, 0.0f);
}

Transform::Transform(float x, float y, float sx, float sy) : matrix(ScaleMatrix(sx, sy)), identity(false)
{
    matrix[12] = x;
    matrix[13] = -y;
}

void Transform::Append(const Matrix4& m)
{
    matrix = identity ? m : matrix.Multiply(m);
    identity = false;
}

void Transform::Concat(const Transform& other)
{
    if (other.identity)
        return;
    Append(other.matrix);
}

Matrix4 Transform::GetInverse() const
{
    // The result works in y-up matrix space; wrap it in a Transform to use it on screen points, so
    // that y is negated on both sides.
    return matrix.Inverse();
}

Vector2 Transform::TransformPoint(const Vector2& p) const
{
    if (identity)
        return p;
    // After Translate(5, 3), the point (1, 1) enters as (1, −1), moves to (6, −4) and leaves as
    // (6, 4).
    const Vector3 r = matrix.TransformPoint(Vector3(p.x, -p.y, 0.0f));
    return {r.x, -r.y};
}

Vector3 Transform::TransformPoint(const Vector3& p) const
{
    if (identity)
        return p;
    const Vector3 r = matrix.TransformPoint(Vector3(p.x, -p.y, p.z));
    return {r.x, -r.y, r.z};
}

void Transform::Translate(float x, float y, float z)
{
    Append(TranslationMatrix(x, -y, z));
}

void Transform::Translate3D(float x, float y, float z)
{
    Append(TranslationMatrix(x, y, z));
}

void Transform::Scale(float sx, float sy)
{
    // The other elements already hold identity values, so two writes replace a full
    // multiplication.
    if (identity) {
        matrix[0] = sx;
        matrix[5] = sy;
        identity = false;
        return;
    }
    Append(ScaleMatrix(sx, sy));
}

void Transform::ScaleUniform(float s)
{
    Scale(s, s);
}

void Transform::RotateRad(float angle)
{
    Matrix4 m;
    m.RotationZ(angle);
    Append(m);
}

void Transform::RotateRadFast(float angle)
{
    if (identity) {
        const float c = FastCosPrecise(angle);
        const float s = FastSinPrecise(angle);
        matrix[0] = c;
        matrix[1] = s;
        matrix[4] = -s;
        matrix[5] = c;
        identity = false;
        return;
    }
    Append(FastRotation(angle));
}

void Transform::RotateX(float angle)
{
    Matrix4 m;
    m.RotationX(angle);
    Append(m);
}

void Transform::RotateY(float angle)
{
    Matrix4 m;
    m.RotationY(angle);
    Append(m);
}

void Transform::ScaleRotated(float sx, float sy, float angle)
{
    Append(ScaleRotatedMatrix(sx, sy, angle));
}

void Transform::MakeScaleAround(float sx, float sy, float cx, float cy)
{
    Append(ScaleAroundMatrix(sx, sy, cx, cy));
}

void Transform::Skew(float x, float y)
{
    // On an untouched transform both elements are written as given; otherwise
    // a component only counts beyond the threshold.
    if (identity) {
        matrix[4] = x;
        matrix[1] = y;
        identity = false;
        return;
    }
    Matrix4 m;
    if (std::fabs(x) > kSkewThreshold)
        m[4] = x;
    if (std::fabs(y) > kSkewThreshold)
        m[1] = y;
    // The identity case has returned above, so the flag is already clear and Append is not needed.
    matrix = matrix.Multiply(m);
}

Transform operator*(const Transform& a, const Transform& b)
{
    // Returning b itself keeps its flag, so the product of two identities is still marked as
    // identity; building from a matrix would clear it.
    if (a.identity)
        return b;
    if (b.identity)
        return Transform(a.matrix);
    return Transform(a.matrix.Multiply(b.matrix));
}

}  // namespace Opal
