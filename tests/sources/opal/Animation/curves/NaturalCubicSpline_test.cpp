/*
 * Checks a curve through 2D points that is addressed by distance along its length. Points go in
 * first; segments, samples and length are then asked for and have to match the points and the
 * closed flag. Lookups past the curve or with too few points have fixed answers, which the tests
 * pin down along with editing by index and picking by position.
 */
#include "sources/opal/Animation/curves/NaturalCubicSpline.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(NaturalCubicSpline, TwoPointsHaveNoSegmentsAndAnswerTheLastPoint)
{
    NaturalCubicSpline s;
    s.AddPoints({{0, 0}, {100, 0}});
    EXPECT_EQ(s.GetSegmentCount(), 0);
    const Opal::PointF p = s.GetPointAt(10.0f);
    // Two open points make no segments to walk, so both distances tried, one of them negative,
    // give the last point, while a single point gives 0 and not its own 5.
    EXPECT_EQ(p.x, 100.0f);
    EXPECT_EQ(s.GetPointAt(-1.0f).x, 100.0f);
    NaturalCubicSpline one;
    one.AddPoint({5, 5});
    EXPECT_EQ(one.GetPointAt(0.0f).x, 0.0f);
    EXPECT_EQ(s.GetTangentAt(1.0f).x, 0.0f);
}

TEST(NaturalCubicSpline, AnOpenCurvePassesThroughItsPointsAndMeasuresItsLength)
{
    NaturalCubicSpline s;
    s.SetSamplesPerSegment(8);
    s.AddPoints({{0, 0}, {100, 0}, {200, 0}});
    EXPECT_EQ(s.GetSegmentCount(), 2);
    EXPECT_NEAR(s.GetLength(), 200.0f, 1e-3f);
    EXPECT_NEAR(s.GetPointAt(50.0f).x, 50.0f, 2.0f);
    EXPECT_NEAR(s.GetPointAt(150.0f).y, 0.0f, 1e-4f);
    EXPECT_EQ(s.GetPointAt(500.0f).x, 200.0f);
    EXPECT_GT(s.GetTangentAt(100.0f).x, 0.0f);
    EXPECT_GT(s.GetTangentAt(200.0f).x, 0.0f);  // the very end
}

TEST(NaturalCubicSpline, EqualNeighboursMakeAConstantCubicOnThatAxis)
{
    NaturalCubicSpline s;
    s.AddPoints({{0, 0}, {0, 100}, {50, 150}});
    // With even spacing a plain natural spline through 0, 0, 50 would dip below 0 in the first
    // piece; here b, c and d must be 0, so that piece stays at 0.
    const std::vector<Cubic> xs = s.SolveOpen({0.0f, 0.0f, 50.0f});
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_EQ(xs[0].b, 0.0f);
    EXPECT_EQ(xs[0].c, 0.0f);
    EXPECT_EQ(xs[0].d, 0.0f);
}

TEST(NaturalCubicSpline, AClosedCurveJoinsItsLastPointToTheFirst)
{
    NaturalCubicSpline s;
    s.AddPoints({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    s.SetClosed(true);
    EXPECT_EQ(s.GetSegmentCount(), 4);
    const std::vector<Opal::PointF>& samples = s.GetSamples();
    EXPECT_NEAR(samples.back().x, 0.0f, 1e-3f);
    EXPECT_NEAR(samples.back().y, 0.0f, 1e-3f);
    // The straight sides add up to 400, and a curve bent through the same corners has to be
    // longer.
    EXPECT_GT(s.GetLength(), 400.0f);
}

TEST(NaturalCubicSpline, DistanceAlongGrowsSteadilyAcrossSamples)
{
    NaturalCubicSpline s;
    s.SetSamplesPerSegment(8);  // samples closer than the pick radius
    s.AddPoints({{0, 0}, {100, 30}, {200, 0}, {300, 30}});
    float last = -1.0f;
    for (float d = 1.0f; d < s.GetLength() - 1.0f; d += 3.0f) {
        const Opal::PointF p = s.GetPointAt(d);
        // The point is rounded to whole pixels for the lookup, which can shift the answer back a
        // little; the 1.5 allowance below covers that.
        const float along =
            s.GetDistanceAlong({static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))});
        EXPECT_GE(along + 1.5f, last) << d;
        // The parameter is not exactly proportional to the arc length.
        EXPECT_NEAR(along, d, 5.0f) << d;
        last = along;
    }
    EXPECT_EQ(s.GetDistanceAlong({1000, 1000}), 0.0f);
}

TEST(NaturalCubicSpline, EditingPicksInsertsMovesAndRemovesPoints)
{
    NaturalCubicSpline s;
    s.AddPoints({{0, 0}, {100, 0}, {200, 0}});
    EXPECT_EQ(s.FindPoint({95, 5}), 1);
    EXPECT_EQ(s.FindPoint({150, 0}), -1);
    EXPECT_EQ(s.FindSegment({150, 0}), 1);
    EXPECT_EQ(s.FindSegment({200, 0}), 1);  // the last sample belongs to the last segment
    // This splits the segment between points 0 and 1. The new point gets index 1 and later ones
    // move up, so (200, 0) is then index 3.
    s.InsertPoint(0);
    EXPECT_EQ(s.GetPointCount(), 4);
    EXPECT_NEAR(s.GetPoint(1).x, 50, 1);  // truncated to an integer
    s.SetPoint(3, {200, 50});
    EXPECT_EQ(s.GetPoint(3).y, 50);
    // Index 9 is out of range and must add nothing: the count is 3 after one removal from 4.
    s.SetPoint(9, {1, 1});
    s.RemovePoint(1);
    EXPECT_EQ(s.GetPointCount(), 3);
    EXPECT_EQ(s.GetPoint(1).x, 100);
    EXPECT_EQ(s.GetPoint(7).x, 0);
    EXPECT_NEAR(s.DistanceToLine({0, 0}, {10, 0}, {5, 7}), 7.0f, 1e-5f);
    // Both line ends are the same point, a line of length zero, for which the answer is 0 rather
    // than the result of a division by zero.
    EXPECT_EQ(s.ProjectOnLine({3, 3}, {3, 3}, {9, 9}), 0.0f);
    s.Clear();
    EXPECT_EQ(s.GetPointCount(), 0);
    EXPECT_EQ(s.GetLength(), 0.0f);
    EXPECT_TRUE(s.GetSamples().empty());
}
