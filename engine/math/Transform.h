#pragma once

#include "engine/math/Matrix4.h"
#include "engine/math/Vector.h"

namespace Opal {

// A 2D/3D transform built up step by step. It works in a y-up space: screen
// points enter with y negated and leave with y negated back, so a positive
// angle turns counter-clockwise on the y-down screen. Every step is applied
// after the steps before it (this × step). While the identity flag is set the
// matrix is the identity and steps write their elements directly.
class Transform {
public:
    Matrix4 matrix;
    bool identity = true;

    Transform() = default;
    Transform(const Transform& other) = default;
    Transform& operator=(const Transform& other) = default;
    explicit Transform(const Matrix4& m) : matrix(m), identity(false) {}
    // Translation by (x, y) on the screen.
    Transform(float x, float y);
    // Scale (sx, sy), then translation by (x, y) on the screen.
    Transform(float x, float y, float sx, float sy);

    bool IsIdentity() const { return identity; }
    const Matrix4& GetMatrix() const { return matrix; }

    // this = this × other (other applies after this).
    void Concat(const Transform& other);
    Matrix4 GetInverse() const;

    Vector2 TransformPoint(const Vector2& p) const;
    Vector2 TransformPoint(float x, float y) const { return TransformPoint(Vector2(x, y)); }
    Vector3 TransformPoint(const Vector3& p) const;

    // Screen translation: (x, −y, z).
    void Translate(float x, float y, float z = 0.0f);
    // Translation as given, y not negated.
    void Translate3D(float x, float y, float z);
    void Scale(float sx, float sy);
    void ScaleUniform(float s);
    void RotateRad(float angle);
    // Rotation with the fast sine and cosine (error about 0.001).
    void RotateRadFast(float angle);
    void RotateX(float angle);
    void RotateY(float angle);
    // Scale along axes turned by angle.
    void ScaleRotated(float sx, float sy, float angle);
    // Scale about the screen point (cx, cy).
    void MakeScaleAround(float sx, float sy, float cx, float cy);
    // Skew: element 4 = x, element 1 = y.
    void Skew(float x, float y);

private:
    // this = this × m, or this = m while the identity flag is set.
    void Append(const Matrix4& m);
};

// a then b.
Transform operator*(const Transform& a, const Transform& b);

}  // namespace Opal
