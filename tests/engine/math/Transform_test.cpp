/*
 * Tests a transform that takes points in screen coordinates, with y pointing down, but stores a
 * matrix whose y points up. The y value is negated on the way in and again on the way out, so
 * callers see plain screen positions while matrix elements carry the opposite sign. Each building
 * step is applied after the steps already present, which makes the order of calls matter. A flag
 * marks a transform that nothing has touched yet; it lets steps and products take a shortcut, and
 * the tests require the shortcut to give the same matrix as the full product.
 */
#include "engine/math/Transform.h"

#include <gtest/gtest.h>

using Opal::Matrix4;
using Opal::Transform;
using Opal::Vector2;

namespace {

constexpr float kPi = 3.14159265f;

void ExpectNear(const Vector2& v, float x, float y, float tol = 1e-4f)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
}

TEST(Transform, ConstructionAndFlag)
{
    Transform t;
    EXPECT_TRUE(t.IsIdentity());
    EXPECT_EQ(t.TransformPoint(3, 4), Vector2(3, 4));
    // IsIdentity reports the flag and does not compare elements, so a transform built from an
    // identity matrix answers false.
    EXPECT_FALSE(Transform(Matrix4()).IsIdentity());

    const Transform moved(10, 20);
    EXPECT_FALSE(moved.IsIdentity());
    EXPECT_EQ(moved.GetMatrix()[12], 10.0f);
    // A screen offset of 20 downwards is stored as −20 in the y-up matrix.
    EXPECT_EQ(moved.GetMatrix()[13], -20.0f);

    const Transform scaled(10, 20, 2, 3);  // scale first, then move
    // (1, 1) scales to (2, 3) and then moves to (12, 23).
    ExpectNear(scaled.TransformPoint(1, 1), 12, 23);
}

// Each case builds a transform step by step and maps one screen point.
TEST(Transform, BuildingSteps)
{
    // The lambdas capture nothing, so they convert to plain function pointers. The tolerance is
    // set per case because the fast rotation is only approximate.
    struct Case {
        const char* name;
        void (*build)(Transform&);
        Vector2 in, out;
        float tol;
    };
    // Signs that look odd come from the stored y. In the skew case, screen (0, 2) has y = −2
    // inside, so x shifts by 0.5 · −2 = −1. Translate3D takes y pointing up, so 5 shows as −5 on
    // screen.
    const Case cases[] = {
        {"translate", [](Transform& t) { t.Translate(10, 20, 0); }, {1, 1}, {11, 21}, 1e-5f},
        {"scale then translate",
         [](Transform& t) {
             // x goes 1 · 2 + 5 = 7; the next case swaps the calls and gets (1 + 5) · 2 = 12.
             t.Scale(2, 3);
             t.Translate(5, 0, 0);
         },
         {1, 1},
         {7, 3},
         1e-5f},
        {"translate then scale",
         [](Transform& t) {
             t.Translate(5, 0, 0);
             t.Scale(2, 3);
         },
         {1, 1},
         {12, 3},
         1e-5f},
        {"uniform",
         [](Transform& t) {
             t.Translate(1, 1, 0);
             t.ScaleUniform(2);
         },
         {1, 1},
         {4, 4},
         1e-5f},
        {"rotate quarter ccw on screen", [](Transform& t) { t.RotateRad(kPi / 2); }, {1, 0}, {0, -1}, 1e-5f},
        {"fast rotate", [](Transform& t) { t.RotateRadFast(kPi / 2); }, {1, 0}, {0, -1}, 2e-3f},
        {"fast rotate after move",
         [](Transform& t) {
             // The point moves to (2, 0) before it turns about the origin, hence (0, −2).
             t.Translate(1, 0, 0);
             t.RotateRadFast(kPi / 2);
         },
         {1, 0},
         {0, -2},
         2e-3f},
        {"scale rotated after translation",
         [](Transform& t) {
             // The earlier offset is scaled too: (1 + 5) · 2 = 12.
             t.Translate(5, 0, 0);
             t.ScaleRotated(2, 1, 0);
         },
         {1, 0},
         {12, 0},
         1e-5f},
        {"scale rotated diagonal", [](Transform& t) { t.ScaleRotated(3, 1, kPi / 4); }, {1, 1}, {3, 3}, 0.01f},
        {"scale around", [](Transform& t) { t.MakeScaleAround(2, 2, 10, 10); }, {10, 10}, {10, 10}, 1e-5f},
        {"scale around moves others", [](Transform& t) { t.MakeScaleAround(2, 3, 10, 10); }, {11, 11}, {12, 13}, 1e-5f},
        {"scale around after move",
         [](Transform& t) {
             t.Translate(1, 0, 0);
             t.MakeScaleAround(2, 2, 0, 0);
         },
         {1, 1},
         {4, 2},
         1e-5f},
        {"skew", [](Transform& t) { t.Skew(0.5f, 0); }, {0, 2}, {-1, 2}, 1e-5f},
        {"3D translate keeps y", [](Transform& t) { t.Translate3D(0, 5, 0); }, {0, 0}, {0, -5}, 1e-5f},
    };
    for (const Case& tc : cases) {
        Transform t;
        tc.build(t);
        // Every step must clear the flag, or a later product could treat the transform as
        // untouched and drop its matrix.
        EXPECT_FALSE(t.IsIdentity()) << tc.name;
        const Vector2 p = t.TransformPoint(tc.in);
        EXPECT_NEAR(p.x, tc.out.x, tc.tol) << tc.name;
        EXPECT_NEAR(p.y, tc.out.y, tc.tol) << tc.name;
    }
}

TEST(Transform, ShortcutsEqualTheProduct)
{
    // Each step on an untouched transform must equal identity-matrix × step.
    void (*steps[])(Transform&) = {
        [](Transform& t) { t.Translate(3, 4, 5); },
        [](Transform& t) { t.Scale(2, -3); },
        [](Transform& t) { t.ScaleUniform(1.5f); },
        [](Transform& t) { t.RotateRad(0.7f); },
        [](Transform& t) { t.RotateRadFast(0.7f); },
        [](Transform& t) { t.RotateX(0.3f); },
        [](Transform& t) { t.RotateY(0.3f); },
        [](Transform& t) { t.ScaleRotated(2, 3, 0.4f); },
        [](Transform& t) { t.MakeScaleAround(2, 3, 4, 5); },
        [](Transform& t) { t.Translate3D(1, 2, 3); },
    };
    for (auto step : steps) {
        Transform direct;
        step(direct);
        // Braces are needed: Transform viaProduct(Matrix4()) would declare a function.
        Transform viaProduct(Matrix4{});  // flag clear, identity matrix
        step(viaProduct);
        EXPECT_EQ(direct.GetMatrix(), viaProduct.GetMatrix());
    }
}

TEST(Transform, SkewThreshold)
{
    Transform t(Matrix4{});
    t.Skew(0.000001f, 0.5f);
    // On a transform without the flag, a skew as small as 0.000001 is written as 0, while the 0.5
    // beside it is kept.
    EXPECT_EQ(t.GetMatrix()[4], 0.0f);
    EXPECT_EQ(t.GetMatrix()[1], 0.5f);
    Transform fresh;
    fresh.Skew(0.000001f, 0.5f);  // untouched: written as given
    EXPECT_EQ(fresh.GetMatrix()[4], 0.000001f);
}

TEST(Transform, ProductAndConcat)
{
    Transform id;
    Transform a(5, 0);
    Transform b;
    b.Scale(2, 2);

    const Transform idA = id * a;
    EXPECT_FALSE(idA.IsIdentity());
    EXPECT_EQ(idA.GetMatrix(), a.GetMatrix());
    EXPECT_TRUE((id * id).IsIdentity());
    // One touched operand is enough to clear the flag; only a product of two untouched transforms
    // keeps it.
    EXPECT_FALSE((a * id).IsIdentity());
    ExpectNear((a * b).TransformPoint(1, 0), 12, 0);  // a first, then b
    // Here the scale comes first: 1 · 2 + 5 = 7.
    ExpectNear((b * a).TransformPoint(1, 0), 7, 0);

    Transform c = a;
    c.Concat(id);
    EXPECT_EQ(c.GetMatrix(), a.GetMatrix());
    // Concat appends its argument, so the result equals a * b and maps x = 1 to 12.
    c.Concat(b);
    ExpectNear(c.TransformPoint(1, 0), 12, 0);
    Transform d;
    d.Concat(b);
    EXPECT_FALSE(d.IsIdentity());
    EXPECT_EQ(d.GetMatrix(), b.GetMatrix());
}

TEST(Transform, InverseAndThreeDimensionalPoints)
{
    Transform t;
    t.Translate(3, 4, 0);
    t.ScaleUniform(2);
    const Transform back{t.GetInverse()};
    // Forward, (5, −7) becomes (8, −3) and then (16, −6); the inverse must lead back to the start.
    ExpectNear(back.TransformPoint(t.TransformPoint(5, -7)), 5, -7);

    Transform z;
    z.Translate(1, 2, 3);
    const Opal::Vector3 p = z.TransformPoint(Opal::Vector3(1, 1, 1));
    EXPECT_FLOAT_EQ(p.x, 2);
    // y is flipped both ways for 3D points as well, so 1 + 2 gives 3.
    EXPECT_FLOAT_EQ(p.y, 3);
    EXPECT_FLOAT_EQ(p.z, 4);
}

}  // namespace
