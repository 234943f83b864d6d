/*
 * Checks the vector helpers on small inputs whose results can be worked out by hand, with
 * attention to degenerate ones: zero vectors, tiny lengths and parallel lines. AngleTo without an
 * argument flips y, whereas Rotated does not, so turning (1, 0) by +π/2 gives (0, 1), whose own
 * angle is −π/2.
 */
#include "engine/math/Vector.h"

#include <gtest/gtest.h>

#include <cmath>

using Opal::Vector2;

namespace {

constexpr float kPi = 3.14159265f;

TEST(Vector2, LengthAndAngles)
{
    EXPECT_FLOAT_EQ(Vector2(3, 4).Length(), 5.0f);
    EXPECT_FLOAT_EQ(Opal::Vector3(2, 3, 6).Length(), 7.0f);
    struct Case {
        Vector2 v;
        float angle;
    };
    // atan2(−y, x): angles as seen on a y-down screen.
    for (const Case& tc :
         {Case{{0, 1}, -kPi / 2}, Case{{1, 0}, 0.0f}, Case{{0, -1}, kPi / 2}, Case{{-1, 0}, -kPi}})  // atan2(-0, -1)
        EXPECT_NEAR(tc.v.AngleTo(), tc.angle, 1e-6f) << tc.v.x << "," << tc.v.y;
    EXPECT_NEAR(Vector2(0, 1).AngleToDegrees(), -90.0f, 1e-4f);
    // With an argument, AngleTo gives the angle between the two vectors, whatever their lengths.
    EXPECT_NEAR(Vector2(5, 0).AngleTo(Vector2(0, 2)), kPi / 2, 1e-6f);
    EXPECT_NEAR(Vector2(1, 1).AngleToDegrees(Vector2(-3, -3)), 180.0f, 0.05f);
    EXPECT_NEAR(Vector2(0, 0).AngleTo(Vector2(1, 0)), kPi / 2, 1e-6f);  // zero vector used as is
}

TEST(Vector2, NormalizedLeavesTinyVectorsAlone)
{
    const Vector2 n = Vector2(3, 4).Normalized();
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, 0.8f);
    // At or below 1e-7 the vector is returned as it is: no division by zero.
    EXPECT_EQ(Vector2(0, 0).Normalized(), Vector2(0, 0));
    EXPECT_EQ(Vector2(5e-8f, 0).Normalized(), Vector2(5e-8f, 0));
}

TEST(Vector2, PerpAndRotate)
{
    // (x, y) becomes (−y, x), the same quarter turn as Rotated(π/2).
    EXPECT_EQ(Vector2(2, 3).Perp(), Vector2(-3, 2));
    Vector2 v(2, 3);
    v.PerpInPlace();
    EXPECT_EQ(v, Vector2(-3, 2));
    const Vector2 r = Vector2(1, 0).Rotated(kPi / 2);
    EXPECT_NEAR(r.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r.y, 1.0f, 1e-6f);
    Vector2 w(1, 2);
    w.Rotate(kPi);
    EXPECT_NEAR(w.x, -1.0f, 1e-6f);
    EXPECT_NEAR(w.y, -2.0f, 1e-6f);
}

TEST(LineIntersect, CrossingAndParallel)
{
    Vector2 out(7, 7);
    // Each line is a point followed by a direction. Parallel lines return false and leave out as
    // it was.
    EXPECT_FALSE(Opal::LineIntersect({0, 0}, {1, 0}, {0, 5}, {2, 0}, out));
    EXPECT_EQ(out, Vector2(7, 7));
    EXPECT_FALSE(Opal::LineIntersect({0, 0}, {1, 0}, {0, 5}, {1, 0.0009f}, out));  // nearly parallel
    // The lines meet one step along each direction: (0, 0) + (1, 1) = (0, 2) + (1, −1) = (1, 1).
    ASSERT_TRUE(Opal::LineIntersect({0, 0}, {1, 1}, {0, 2}, {1, -1}, out));
    EXPECT_NEAR(out.x, 1.0f, 1e-6f);
    EXPECT_NEAR(out.y, 1.0f, 1e-6f);
}

}  // namespace
