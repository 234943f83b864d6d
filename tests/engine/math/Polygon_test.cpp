#include "engine/math/Polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using Opal::Polygon;
using Opal::Vector2;

namespace {

Polygon Make(std::vector<Vector2> points)
{
    Polygon p;
    p.points = std::move(points);
    return p;
}

// (0, 0), (1, 0), (1, 1), (0, 1).
Polygon UnitSquare()
{
    return Make({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
}

void ExpectPoints(const std::vector<Vector2>& got, const std::vector<Vector2>& want, float tol = 1e-5f)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tol) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, tol) << "point " << i;
    }
}

TEST(Polygon, ClosedRuleAndClose)
{
    struct Case {
        std::vector<Vector2> points;
        bool closed;
        size_t sizeAfterClose;
    };
    const Case cases[] = {
        {{}, false, 0},
        {{{1, 1}}, false, 2},
        {{{0, 0}, {1, 0}, {1, 1}, {0.005f, -0.005f}}, true, 4},
        {{{0, 0}, {1, 0}, {1, 1}, {0.01f, 0}}, false, 5},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 0}}, true, 4},
    };
    for (const Case& tc : cases) {
        EXPECT_EQ(Opal::IsPolygonClosed(tc.points), tc.closed) << tc.points.size();
        Polygon p = Make(tc.points);
        p.Close();
        EXPECT_EQ(p.points.size(), tc.sizeAfterClose);
        if (!p.points.empty()) {
            EXPECT_TRUE(Opal::IsPolygonClosed(p.points));
        }
    }
}

TEST(Polygon, UnitSquareMeasures)
{
    for (bool closed : {false, true}) {
        Polygon p = UnitSquare();
        if (closed)
            p.Close();
        EXPECT_FLOAT_EQ(p.ComputeArea(), -1.0f);
        EXPECT_FLOAT_EQ(p.area, 2.0f);
        EXPECT_FLOAT_EQ(Opal::PolygonArea(p), 1.0f);
        EXPECT_TRUE(Opal::IsPolygonClockwise(p.points));
        const Vector2 c = p.ComputeCentroid();
        EXPECT_FLOAT_EQ(c.x, 0.5f);
        EXPECT_FLOAT_EQ(c.y, 0.5f);
        EXPECT_EQ(p.centroidX, 0.5f);
        EXPECT_EQ(p.ComputeBounds(), Opal::RectF(0, 0, 1, 1));
        EXPECT_EQ(p.bounds, Opal::RectF(0, 0, 1, 1));
    }
}

TEST(Polygon, NearlyClosedRepeatIsIgnoredByCornerOperations)
{
    // The last point is within 0.005 of the first: no corner of its own.
    Polygon p = Make({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0.004f, 0.004f}});
    EXPECT_EQ(p.CornerCount(), 4);
    EXPECT_FLOAT_EQ(p.ComputeArea(), -4.0f);
    const Vector2 c = p.ComputeCentroid();
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_FLOAT_EQ(c.y, 1.0f);
    // Bounds still take every stored point.
    EXPECT_EQ(p.ComputeBounds(), Opal::RectF(0, 0, 2, 2));
}

TEST(Polygon, DegenerateMeasures)
{
    Polygon empty;
    EXPECT_EQ(empty.ComputeArea(), 0.0f);
    EXPECT_EQ(empty.ComputeBounds(), Opal::RectF());
    const Vector2 c0 = empty.ComputeCentroid();
    EXPECT_EQ(c0, Vector2(0, 0));
    EXPECT_FALSE(Opal::IsPolygonClockwise(empty.points));

    Polygon one = Make({{3, 4}});
    EXPECT_EQ(one.ComputeBounds(), Opal::RectF(3, 4, 0, 0));
    EXPECT_EQ(one.ComputeCentroid(), Vector2(3, 4));

    // A flat outline has no area: the centroid is the mean of its corners, not NaN.
    Polygon line = Make({{0, 0}, {2, 0}, {4, 0}});
    const Vector2 c = line.ComputeCentroid();
    EXPECT_FLOAT_EQ(c.x, 2.0f);
    EXPECT_FLOAT_EQ(c.y, 0.0f);
}

TEST(Polygon, ContainsPoint)
{
    struct Case {
        Vector2 p;
        bool inside;
    };
    const Case cases[] = {
        {{0.5f, 0.5f}, true},  {{1.5f, 0.5f}, false},   {{-0.5f, 0.5f}, false},
        {{0.5f, 1.5f}, false}, {{0.5f, -0.01f}, false},
    };
    // Coordinates ×4 so the truncated cross values are meaningful.
    for (bool closed : {false, true}) {
        Polygon sq = Make({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
        if (closed)
            sq.Close();
        for (const Case& tc : cases)
            EXPECT_EQ(sq.ContainsPoint(tc.p.x * 4, tc.p.y * 4), tc.inside)
                << tc.p.x << "," << tc.p.y << " closed=" << closed;
    }
    EXPECT_FALSE(Polygon().ContainsPoint(0, 0));
}

TEST(Polygon, ContainsPointTruncatesTheCrossValue)
{
    // Edge (0,0)->(0,2), point (-0.25, 1): cross 0.5 truncates to 0, so that
    // edge does not count and the point is outside even though it's left of it.
    Polygon tri = Make({{0, 0}, {0, 2}, {-4, 1}});
    EXPECT_FALSE(tri.ContainsPoint(-0.25f, 1.0f));
    EXPECT_TRUE(tri.ContainsPoint(-1.5f, 1.0f));
    // Huge coordinates neither overflow nor flip the sign.
    Polygon big = Make({{-1e9f, -1e9f}, {1e9f, -1e9f}, {1e9f, 1e9f}, {-1e9f, 1e9f}});
    EXPECT_TRUE(big.ContainsPoint(0, 0));
    EXPECT_FALSE(big.ContainsPoint(3e9f, 0));
}

TEST(Polygon, ForEachCorner)
{
    struct Seen {
        Vector2 corner, in, out;
    };
    std::vector<Seen> seen;
    auto record = [&](const Vector2& c, const Vector2& in, const Vector2& out) { seen.push_back({c, in, out}); };
    Polygon sq = UnitSquare();
    sq.Close();
    Opal::ForEachPolygonCorner(sq, record);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].corner, Vector2(0, 0));
    EXPECT_EQ(seen[0].in, Vector2(0, -1));
    EXPECT_EQ(seen[0].out, Vector2(1, 0));
    EXPECT_EQ(seen[3].corner, Vector2(0, 1));
    EXPECT_EQ(seen[3].out, Vector2(0, -1));

    seen.clear();
    Opal::ForEachPolygonCorner(Make({{5, 6}}), record);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].in, Vector2(0, 0));
    EXPECT_EQ(seen[0].out, Vector2(0, 0));

    EXPECT_THROW(Opal::ForEachPolygonCorner(sq, Opal::CornerCallback()), std::bad_function_call);
    EXPECT_NO_THROW(Opal::ForEachPolygonCorner(Polygon(), Opal::CornerCallback()));
}

TEST(Polygon, Offset)
{
    const Polygon sq = UnitSquare();
    ExpectPoints(sq.Offset(1).points, {{-1, -1}, {2, -1}, {2, 2}, {-1, 2}});
    EXPECT_EQ(sq.points.size(), 4u);  // source unchanged

    Polygon reversed = UnitSquare();
    Opal::ReversePolygon(reversed.points);
    ExpectPoints(reversed.Offset(-3).points, {{-3, 4}, {4, 4}, {4, -3}, {-3, -3}});

    // A closed source gives a closed result.
    Polygon closed = UnitSquare();
    closed.Close();
    ExpectPoints(closed.Offset(1).points, {{-1, -1}, {2, -1}, {2, 2}, {-1, 2}, {-1, -1}});

    // A corner on a straight edge moves along the edge's normal.
    const Polygon straight = Make({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}});
    EXPECT_NEAR(straight.Offset(0.5f).points[1].x, 1.0f, 1e-6f);
    EXPECT_NEAR(straight.Offset(0.5f).points[1].y, -0.5f, 1e-6f);
}

TEST(Polygon, Reverse)
{
    std::vector<Vector2> pts = {{0, 0}, {1, 0}, {1, 1}, {0, 0}};
    Opal::ReversePolygon(pts);
    ExpectPoints(pts, {{0, 0}, {1, 1}, {1, 0}, {0, 0}});
    std::vector<Vector2> square = UnitSquare().points;
    Opal::ReversePolygon(square);
    EXPECT_FALSE(Opal::IsPolygonClockwise(square));
    std::vector<Vector2> one = {{1, 2}};
    Opal::ReversePolygon(one);
    EXPECT_EQ(one[0], Vector2(1, 2));
}

float TriangleArea(const std::vector<Vector2>& t, size_t i)
{
    const Vector2 a = t[i], b = t[i + 1], c = t[i + 2];
    return std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
}

TEST(Polygon, TriangulateUnitSquare)
{
    Polygon out;
    EXPECT_TRUE(Opal::Triangulate(UnitSquare(), out));
    ExpectPoints(out.points, {{0, 1}, {0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, 0);
}

TEST(Polygon, TriangulateCoversTheAreaInEitherOrientation)
{
    // A concave "U" outline and a comb with many reflex corners.
    std::vector<Vector2> u = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
    std::vector<Vector2> comb;
    const int teeth = 200;
    for (int i = 0; i < teeth; ++i) {
        comb.push_back({float(2 * i), 0});
        comb.push_back({float(2 * i + 1), 5});
    }
    comb.push_back({float(2 * teeth), 0});
    comb.push_back({float(2 * teeth), -1});
    comb.push_back({0, -1});
    for (auto* pts : {&u, &comb}) {
        for (bool reverse : {false, true}) {
            Polygon outline = Make(*pts);
            if (reverse)
                Opal::ReversePolygon(outline.points);
            Polygon out;
            ASSERT_TRUE(Opal::Triangulate(outline, out));
            ASSERT_EQ(out.points.size(), 3 * (outline.points.size() - 2));
            float sum = 0;
            for (size_t i = 0; i < out.points.size(); i += 3)
                sum += TriangleArea(out.points, i);
            EXPECT_NEAR(sum, std::fabs(Opal::PolygonArea(outline)), 1e-2f);
        }
    }
}

TEST(Polygon, TriangulateEdgeCases)
{
    Polygon out = Make({{9, 9}});
    // Too few points: false, output untouched.
    EXPECT_FALSE(Opal::Triangulate(Make({{0, 0}, {1, 1}}), out));
    EXPECT_EQ(out.points.size(), 1u);
    // A closed outline of three stored points has two corners: nothing to do.
    EXPECT_TRUE(Opal::Triangulate(Make({{0, 0}, {1, 1}, {0, 0}}), out));
    EXPECT_EQ(out.points.size(), 1u);
    // An outline without a single ear (all points on one line) gives up.
    Polygon flatOut;
    EXPECT_FALSE(Opal::Triangulate(Make({{0, 0}, {1, 0}, {2, 0}, {3, 0}}), flatOut));
    EXPECT_TRUE(flatOut.points.empty());
    // A self-intersecting outline gives up too; the triangles found so far stay.
    Polygon bowOut;
    EXPECT_FALSE(Opal::Triangulate(Make({{0, 0}, {2, 2}, {2, 0}, {0, 2}}), bowOut));
    EXPECT_EQ(bowOut.points.size() % 3, 0u);
}

TEST(Polygon, IsPolygonEar)
{
    const Polygon sq = UnitSquare();
    const std::vector<int> order = {0, 1, 2, 3};
    EXPECT_TRUE(Opal::IsPolygonEar(sq, 3, 0, 1, 4, order));
    // A reflex corner is no ear.
    const Polygon notch = Make({{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}});
    EXPECT_FALSE(Opal::IsPolygonEar(notch, 1, 2, 3, 5, {0, 1, 2, 3, 4}));
    // A point of the working list inside the triangle stops the ear; once it is
    // off the list, the corner is an ear.
    const Polygon dent = Make({{0, 0}, {4, 0}, {4, 4}, {3, 1}, {0, 4}});
    EXPECT_FALSE(Opal::IsPolygonEar(dent, 0, 1, 2, 5, {0, 1, 2, 3, 4}));
    EXPECT_TRUE(Opal::IsPolygonEar(dent, 0, 1, 2, 4, {0, 1, 2, 4}));
}

}  // namespace
