/*
 * Checks curve mathematics against values worked out by hand. The table's splines go through one
 * helper that adds the points in order, prepares the spline and returns it, and each is then asked
 * for its value and slope at one x. The band matrix solver and the Bezier segment are tested on
 * their own, without a spline.
 */
#include "sources/opal/Animation/curves/CubicSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "sources/opal/Animation/curves/BandMatrix.h"
#include "sources/opal/Animation/curves/BezierCurve.h"

namespace {

using Points = std::vector<std::pair<float, float>>;

CubicSpline Through(const Points& points)
{
    CubicSpline s;
    for (const auto& p : points)
        s.AddPoint(p.first, p.second);
    s.Prepare();
    return s;
}

}  // namespace

TEST(CubicSpline, Table)
{
    // For (0,0), (1,1), (2,0) the first piece is y = 1.5x - 0.5x^3, with no curvature at x 0. At
    // 0.5 that gives 0.75 - 0.0625 = 0.6875 and a slope of 1.5 - 0.375 = 1.125; before the start
    // the slope 1.5 runs on, so -2 gives -3.
    const struct {
        const char* name;
        Points points;
        float x;
        float y;
        float slope;
    } cases[] = {
        {"empty is 0", {}, 5.0f, 0.0f, 0.0f},
        {"one point is constant", {{2, 7}}, -100.0f, 7.0f, 0.0f},
        {"one point at itself", {{2, 7}}, 2.0f, 7.0f, 0.0f},
        {"two points: a line", {{0, 0}, {2, 4}}, 1.0f, 2.0f, 2.0f},
        {"two points beyond", {{0, 0}, {2, 4}}, 3.0f, 6.0f, 2.0f},
        {"at a knot", {{0, 0}, {1, 1}, {2, 0}}, 1.0f, 1.0f, 0.0f},
        {"first knot", {{0, 0}, {1, 1}, {2, 0}}, 0.0f, 0.0f, 1.5f},
        {"between knots", {{0, 0}, {1, 1}, {2, 0}}, 0.5f, 0.6875f, 1.125f},
        // Beyond the last point: the end slope (-1.5) continues as a line.
        {"beyond the end", {{0, 0}, {1, 1}, {2, 0}}, 3.0f, -1.5f, -1.5f},
        {"before the start", {{0, 0}, {1, 1}, {2, 0}}, -2.0f, -3.0f, 1.5f},
        {"straight data stays straight", {{0, 1}, {1, 3}, {3, 7}, {4, 9}}, 2.0f, 5.0f, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CubicSpline s = Through(c.points);
        EXPECT_NEAR(s.Evaluate(c.x), c.y, 1e-5f);
        EXPECT_NEAR(s.Derivative(c.x), c.slope, 1e-5f);
    }
}

TEST(CubicSpline, ResetKeepsOnlyTheNewPointsAndUnpreparedSplinesPrepareThemselves)
{
    CubicSpline s = Through({{0, 0}, {1, 1}, {2, 0}});
    s.Reset();
    s.AddPoint(0.0f, 10.0f);
    s.AddPoint(1.0f, 20.0f);
    s.Prepare();
    EXPECT_FLOAT_EQ(s.Evaluate(0.5f), 15.0f);

    CubicSpline lazy;
    lazy.AddPoint(0.0f, 1.0f);
    lazy.AddPoint(1.0f, 3.0f);
    // Prepare is not called here, so Evaluate has to do that work itself to reach the midpoint of
    // 1 and 3.
    EXPECT_FLOAT_EQ(lazy.Evaluate(0.5f), 2.0f);
}

TEST(BandMatrix, SolvesATridiagonalSystem)
{
    // [2 1 0; 1 3 1; 0 1 2] z = [3 5 3] -> z = [1 1 1]
    BandMatrix m(3, 1, 1);
    m(0, 0) = 2;
    m(0, 1) = 1;
    m(1, 0) = 1;
    m(1, 1) = 3;
    m(1, 2) = 1;
    m(2, 1) = 1;
    m(2, 2) = 2;
    const std::vector<double> z = m.Solve({3, 5, 3}, false);
    ASSERT_EQ(z.size(), 3u);
    for (double v : z)
        EXPECT_NEAR(v, 1.0, 1e-12);
    // Twice the right side gives twice the solution, [2 2 2], from the same matrix object after an
    // earlier solve.
    const std::vector<double> again = m.Solve({6, 10, 6}, true);
    EXPECT_NEAR(again[1], 2.0, 1e-12);
}

TEST(BezierCurve, WithoutTangentsItIsTheStraightSegment)
{
    BezierCurve line(0, 0, 0, 0, 10, 20, 0, 0);
    const Opal::PointF mid = line.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(mid.x, 5.0f);
    EXPECT_FLOAT_EQ(mid.y, 10.0f);
    EXPECT_FLOAT_EQ(line.Length(), std::hypot(10.0f, 20.0f));

    // The pair after each end is an offset from it, so the control points are (0,10) and (10,10),
    // and the height at 0.5 is 3/8 * 10 + 3/8 * 10 = 7.5.
    BezierCurve bent(0, 0, 0, 10, 10, 0, 0, 10);
    std::unique_ptr<BezierCurve> copy = bent.Clone();
    EXPECT_FLOAT_EQ(copy->Evaluate(0.5f).y, 7.5f);
    EXPECT_FLOAT_EQ(copy->Evaluate(1.0f).x, 10.0f);
    // Length is the distance between the two ends, not along the arc, which is longer than 10
    // here.
    EXPECT_FLOAT_EQ(bent.Length(), 10.0f);
}
