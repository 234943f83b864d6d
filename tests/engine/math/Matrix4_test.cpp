/*
 * Pins the conventions of the 4×4 matrix: which of the 16 linear elements each setter writes, the
 * order in which a product applies its operands, and the limits at which inversion and the
 * division by w are skipped. Points act as row vectors, so in a.Multiply(b) the point goes through
 * a first and then through b. Setters replace the whole matrix and do not accumulate, so combined
 * transforms are built from separate matrices joined by Multiply. Most checks go through
 * TransformPoint, while the layout tests read elements directly.
 */
#include "engine/math/Matrix4.h"

#include <gtest/gtest.h>

#include <cmath>

using Opal::Matrix4;
using Opal::Vector3;

namespace {

constexpr float kPi = 3.14159265f;

Matrix4 Translation(float x, float y, float z)
{
    Matrix4 m;
    m.Translation(x, y, z);
    return m;
}

Matrix4 Scale(float s)
{
    Matrix4 m;
    m.Scale(s, s, s);
    return m;
}

void ExpectNear(const Vector3& v, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

TEST(Matrix4, NewMatrixIsIdentityAndSettersWriteAllElements)
{
    Matrix4 m;
    // The diagonal sits at 0, 5, 10 and 15, the indices divisible by 5.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(m[k], (k % 5 == 0) ? 1.0f : 0.0f) << k;
    m.Translation(1, 2, 3);
    m.Scale(2, 3, 4);  // overwrites the translation
    for (int k = 0; k < 16; ++k) {
        const float expected = k == 0 ? 2 : k == 5 ? 3 : k == 10 ? 4 : k == 15 ? 1 : 0;
        EXPECT_EQ(m[k], expected) << k;
    }
}

TEST(Matrix4, RotationElements)
{
    const float a = 0.3f;
    // Computed in double and rounded once, because the elements are compared below with exact
    // equality.
    const float c = static_cast<float>(std::cos(double(a)));
    const float s = static_cast<float>(std::sin(double(a)));
    // Lists where each kind of value belongs; an index named in none of the fields must hold 0.
    struct Case {
        void (Matrix4::*set)(float);
        int ones[2];
        int cosAt[2];
        int sinAt;
        int minusSinAt;
    };
    // With row vectors, a positive Z angle turns +x towards +y, so +sin is at element 1. For Y the
    // signs swap sides: +sin is at 8, below the diagonal, and −sin at 2.
    const Case cases[] = {
        {&Matrix4::RotationX, {0, 15}, {5, 10}, 6, 9},
        {&Matrix4::RotationY, {5, 15}, {0, 10}, 8, 2},
        {&Matrix4::RotationZ, {10, 15}, {0, 5}, 1, 4},
    };
    for (const Case& tc : cases) {
        Matrix4 m;
        (m.*tc.set)(a);
        for (int k = 0; k < 16; ++k) {
            float expected = 0.0f;
            if (k == tc.ones[0] || k == tc.ones[1])
                expected = 1.0f;
            if (k == tc.cosAt[0] || k == tc.cosAt[1])
                expected = c;
            if (k == tc.sinAt)
                expected = s;
            if (k == tc.minusSinAt)
                expected = -s;
            EXPECT_EQ(m[k], expected) << "element " << k;
        }
    }
}

TEST(Matrix4, ProductAppliesLeftOperandFirst)
{
    Matrix4 rot;
    rot.RotationZ(kPi / 2);
    // The origin first moves to (10, 0, 0), and the quarter turn then carries it to (0, 10, 0).
    const Vector3 p = Translation(10, 0, 0).Multiply(rot).TransformPoint(Vector3(0, 0, 0));
    ExpectNear(p, 0, 10, 0);
    // The other order rotates the origin (a no-op) and then translates.
    ExpectNear(rot.Multiply(Translation(10, 0, 0)).TransformPoint(Vector3()), 10, 0, 0);
}

TEST(Matrix4, ProductMayBeAssignedToAnOperand)
{
    Matrix4 a = Translation(1, 2, 3);
    // Both operands and the destination are one matrix, so no element may be overwritten while the
    // product still reads it.
    a = a.Multiply(a);
    ExpectNear(a.TransformPoint(Vector3()), 2, 4, 6);
}

TEST(Matrix4, InverseHonoursTheAbsoluteDeterminantLimit)
{
    struct Case {
        float scale;
        bool invertible;
    };
    // det = scale³: 0.2 -> 0.008 (too small), 0.25 -> 0.015625.
    for (const Case& tc : {Case{0.2f, false}, Case{0.25f, true}, Case{-0.2f, false}, Case{-0.25f, true},
                           Case{0.0f, false}, Case{NAN, false}}) {
        const Matrix4 inv = Scale(tc.scale).Inverse();
        // The limit applies to the magnitude of the determinant, so −0.25 (det −0.015625) is still
        // inverted. A refused matrix, including one with NaN, yields the identity and not an
        // error.
        if (tc.invertible) {
            EXPECT_FLOAT_EQ(inv[0], 1.0f / tc.scale) << tc.scale;
            EXPECT_FLOAT_EQ(inv[15], 1.0f) << tc.scale;
        } else {
            EXPECT_EQ(inv, Matrix4()) << tc.scale;
        }
    }
}

TEST(Matrix4, InverseUndoesAGeneralMatrix)
{
    Matrix4 rx, ry, rz;
    rx.RotationX(0.4f);
    ry.RotationY(-1.1f);
    rz.RotationZ(2.0f);
    Matrix4 s;
    s.Scale(2, 0.5f, 3);
    Matrix4 proj;
    proj.Perspective(1.0f, 1.5f, 1.0f, 100.0f);
    proj[15] = 0.5f;  // keep it invertible with a non-trivial projective column
    // Reading from left to right gives the order applied to a point: scale first, projection last.
    const Matrix4 m = s.Multiply(rx).Multiply(Translation(3, -4, 5)).Multiply(ry).Multiply(rz).Multiply(proj);
    const Matrix4 product = m.Multiply(m.Inverse());
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(product[k], (k % 5 == 0) ? 1.0f : 0.0f, 1e-4f) << k;
}

TEST(Matrix4, TransformPointDividesOnlyBeyondTheWLimit)
{
    struct Case {
        float w;
        bool divides;
    };
    for (const Case& tc : {Case{0.005f, false}, Case{-0.005f, false}, Case{0.01f, false}, Case{0.02f, true},
                           Case{-0.02f, true}, Case{1.0f, true}}) {
        Matrix4 m;
        // The rest stays identity, so the transformed w equals this element whatever the point is.
        m[15] = tc.w;
        const Vector3 p = m.TransformPoint(Vector3(1, 2, 3));
        // The limit itself does not divide: w = 0.01 leaves (1, 2, 3) alone, while 0.02 multiplies
        // by 50 and gives (50, 100, 150). Values of that size need the wider tolerance.
        const float f = tc.divides ? 1.0f / tc.w : 1.0f;
        ExpectNear(p, 1 * f, 2 * f, 3 * f, 1e-3f);
    }
}

TEST(Matrix4, Perspective)
{
    Matrix4 m;
    m.Perspective(kPi / 2, 2.0f, 1.0f, 11.0f);
    // The vertical scale is 1 / tan(fov / 2) = 1 / tan(π/4) = 1, and the horizontal one is that
    // divided by the aspect ratio 2.
    EXPECT_NEAR(m[5], 1.0f, 1e-6f);
    EXPECT_NEAR(m[0], 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(m[10], 11.0f / 10.0f);
    EXPECT_FLOAT_EQ(m[14], -11.0f / 10.0f);
    // Copies view z into w, which makes TransformPoint divide by the distance.
    EXPECT_EQ(m[11], 1.0f);
    EXPECT_EQ(m[15], 0.0f);
    // Depth near -> 0, far -> 1.
    EXPECT_NEAR(m.TransformPoint(Vector3(0, 0, 1)).z, 0.0f, 1e-6f);
    // Before the division z is 11 · 1.1 − 1.1 = 11, and w is 11, hence a depth of 1.
    EXPECT_NEAR(m.TransformPoint(Vector3(0, 0, 11)).z, 1.0f, 1e-6f);
}

TEST(Matrix4, LookAt)
{
    Matrix4 m;
    m.LookAt(Vector3(0, 0, -5), Vector3(0, 0, 0), Vector3(0, 1, 0));
    // The target lands straight ahead at distance 5; up stays up.
    ExpectNear(m.TransformPoint(Vector3(0, 0, 0)), 0, 0, 5);
    ExpectNear(m.TransformPoint(Vector3(0, 1, 0)), 0, 1, 5);
    ExpectNear(m.TransformPoint(Vector3(1, 0, 0)), 1, 0, 5);

    // Eye on the target: all of the 3×3 block and the translation are zero.
    Matrix4 same;
    same.LookAt(Vector3(1, 2, 3), Vector3(1, 2, 3), Vector3(0, 1, 0));
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(same[k], k == 15 ? 1.0f : 0.0f) << k;
}

TEST(Vector3, Normalize)
{
    struct Case {
        Vector3 in, out;
    };
    for (const Case& tc :
         {Case{{0, 0, 0}, {0, 0, 0}}, Case{{3, 0, 4}, {0.6f, 0, 0.8f}}, Case{{0, -2, 0}, {0, -1, 0}}}) {
        // Normalize works in place, so it needs a copy of the const case. The zero vector has to
        // stay zero.
        Vector3 v = tc.in;
        v.Normalize();
        ExpectNear(v, tc.out.x, tc.out.y, tc.out.z, 1e-6f);
    }
}

}  // namespace
