// The textured band along a closed polyline: corner arcs, clamps, appending.

#include "game/outline/PolylineStroke.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A square of side 100 at (100, 100), clockwise on a y-down screen, given
// with its first point repeated.
Opal::Polygon Square()
{
    Opal::Polygon p;
    p.points = {{100, 100}, {200, 100}, {200, 200}, {100, 200}, {100, 100}};
    return p;
}

}  // namespace

TEST(PolylineStroke, SquareGetsQuarterCirclesOutside)
{
    PolylineStroke s;
    s.path = Square();
    s.width = 14.0f;
    s.cornerRadius = 14.0f;
    s.Build(3, 0.0f, 1.0f);
    // Four corners (the repeated point is no corner), four edge points each.
    const std::vector<Opal::Vector2>& edge = s.GetEdge();
    ASSERT_EQ(edge.size(), 16u);
    const Opal::Vector2 corners[4] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
    for (size_t i = 0; i < edge.size(); ++i) {
        SCOPED_TRACE(i);
        const Opal::Vector2 d = edge[i] - corners[i / 4];
        EXPECT_NEAR(d.Length(), 14.0f, 1e-3f);
        // Outside the square.
        const bool inside = edge[i].x > 100.01f && edge[i].x < 199.99f && edge[i].y > 100.01f && edge[i].y < 199.99f;
        EXPECT_FALSE(inside);
    }
    // The top-right corner's arc runs from straight up to straight right.
    EXPECT_NEAR(edge[4].x, 200.0f, 1e-3f);
    EXPECT_NEAR(edge[4].y, 86.0f, 1e-3f);
    EXPECT_NEAR(edge[7].x, 214.0f, 1e-3f);
    EXPECT_NEAR(edge[7].y, 100.0f, 1e-3f);
    // Triangles only; path vertices carry s1, edge vertices s0.
    const std::vector<OutlineVertex>& v = s.GetVertices();
    ASSERT_EQ(v.size() % 3, 0u);
    ASSERT_FALSE(v.empty());
    for (const OutlineVertex& p : v) {
        const bool onPath = std::fabs(p.x - 100) < 1e-3f || std::fabs(p.x - 200) < 1e-3f;
        if (onPath && (std::fabs(p.y - 100) < 1e-3f || std::fabs(p.y - 200) < 1e-3f)) {
            EXPECT_EQ(p.v, 1.0f);
        }
        EXPECT_EQ(p.argb, 0xFFFFFFFFu);
        EXPECT_EQ(p.u, 1.0f);
    }
}

TEST(PolylineStroke, InsideTurnMeetsBothBandEdges)
{
    // Counter-clockwise on screen: every corner turns the band inwards.
    Opal::Polygon p;
    p.points = {{100, 100}, {100, 200}, {200, 200}, {200, 100}};
    PolylineStroke s;
    s.path = p;
    s.width = 14.0f;
    s.cornerRadius = 14.0f;
    s.Build(3, 0.0f, 1.0f);
    // The band lies inside the square now: every edge point is within it.
    ASSERT_EQ(s.GetEdge().size(), 16u);
    for (const Opal::Vector2& e : s.GetEdge()) {
        EXPECT_GE(e.x, 113.99f);
        EXPECT_LE(e.x, 186.01f);
        EXPECT_GE(e.y, 113.99f);
        EXPECT_LE(e.y, 186.01f);
    }
}

TEST(PolylineStroke, ClampsTexturesAndAppending)
{
    struct Case {
        int segments;
        size_t edgePoints;
    };
    for (const Case& c : {Case{0, 8u}, Case{200, 4u * 91u}, Case{3, 16u}}) {
        SCOPED_TRACE(c.segments);
        PolylineStroke s;
        s.path = Square();
        s.width = 14.0f;
        s.cornerRadius = 14.0f;
        s.Build(c.segments, 0.0f, 1.0f);
        EXPECT_EQ(s.GetEdge().size(), c.edgePoints);
    }
    // Two points build nothing; a zero width nothing.
    PolylineStroke line;
    line.path.points = {{0, 0}, {10, 0}};
    line.Build(3, 0.0f, 1.0f);
    EXPECT_TRUE(line.GetVertices().empty());
    PolylineStroke none;
    none.path = Square();
    none.width = 0.0f;
    none.Build(3, 0.0f, 1.0f);
    EXPECT_TRUE(none.GetVertices().empty());
    // A texture sets the coordinates in its units; building twice appends.
    PolylineStroke t;
    t.path = Square();
    t.width = 14.0f;
    t.cornerRadius = 14.0f;
    t.textureWidth = 8.0f;
    t.textureHeight = 16.0f;
    t.Build(3, 0.0f, 1.0f);
    const size_t once = t.GetVertices().size();
    t.Build(3, 0.0f, 1.0f);
    EXPECT_EQ(t.GetVertices().size(), 2 * once);
    for (const OutlineVertex& v : t.GetVertices()) {
        EXPECT_EQ(v.u, 4.0f);
        EXPECT_TRUE(v.v == 0.0f || v.v == 16.0f);
    }
}
