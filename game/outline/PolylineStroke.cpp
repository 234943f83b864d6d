/*
 * Builds the triangles of a band along a closed path. Build checks the input, fixes the texture
 * coordinates and sends each corner to AddCorner, which appends far-edge points to m_edge and
 * joins them to the path. Each corner also closes the straight piece back to its predecessor, so
 * Build adds the one piece left over, from the last corner to the first.
 */
#include "game/outline/PolylineStroke.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr float kDegrees = 3.14159265f / 180.0f;

// (x cos a - y sin a, y cos a + x sin a) for a in degrees.
Opal::Vector2 RotatedDegrees(const Opal::Vector2& v, float degrees)
{
    const float a = degrees * kDegrees;
    const float c = std::cos(a);
    const float s = std::sin(a);
    return {v.x * c - v.y * s, v.y * c + v.x * s};
}

}  // namespace

void PolylineStroke::AddTriangle(std::vector<OutlineVertex>& out, const Opal::Vector2& a, bool aOnPath,
                                 const Opal::Vector2& b, bool bOnPath, const Opal::Vector2& c, bool cOnPath) const
{
    out.push_back({a.x, a.y, m_t, aOnPath ? m_s1 : m_s0, kOpaqueWhite});
    out.push_back({b.x, b.y, m_t, bOnPath ? m_s1 : m_s0, kOpaqueWhite});
    out.push_back({c.x, c.y, m_t, cOnPath ? m_s1 : m_s0, kOpaqueWhite});
}

void PolylineStroke::Build(int segments, float s0, float s1)
{
    if (width == 0.0f)
        return;
    float radius = cornerRadius < 0.0f ? width : cornerRadius;
    // The upper bound is raised to at least 1 because std::clamp needs its bounds in order. The
    // result is written back to cornerRadius, so a negative value, meaning the width, is replaced
    // by the first Build.
    radius = std::clamp(radius, 1.0f, std::max(width, 1.0f));
    cornerRadius = radius;
    segments = std::clamp(segments, 1, 90);
    if (path.points.empty() || std::fabs(width) < 0.01f)
        return;
    m_edge.clear();
    Opal::Polygon walk = path;
    if (Opal::IsPolygonClosed(walk.points))
        walk.points.pop_back();
    // Too few corners leave the edge empty and the earlier vertices untouched.
    if (walk.points.size() < 3)
        return;
    m_t = 1.0f;
    m_s0 = s0;
    m_s1 = s1;
    if (textureWidth > 0.0f && textureHeight > 0.0f) {
        // A 32 by 64 texture with s0 0 and s1 1 gives column 16 and a range of 0 to 64.
        m_t = textureWidth * 0.5f;
        m_s0 = s0 * textureHeight;
        m_s1 = s1 * textureHeight;
    }
    std::vector<OutlineVertex> built;
    // The walk treats the list as a closed polygon: close it explicitly so
    // that every point is a corner.
    walk.Close();
    Opal::ForEachPolygonCorner(walk, [&](const Opal::Vector2& c, const Opal::Vector2& in, const Opal::Vector2& out) {
        AddCorner(c, in, out, segments, built);
    });
    m_vertices.insert(m_vertices.end(), built.begin(), built.end());
    // The last point of walk repeats the first, so the last real corner is the one before it.
    if (!built.empty() && !m_edge.empty()) {
        const Opal::Vector2 p0 = walk.points.front();
        const Opal::Vector2 pn = walk.points[walk.points.size() - 2];
        const Opal::Vector2 e0 = m_edge.front();
        const Opal::Vector2 en = m_edge.back();
        AddTriangle(m_vertices, p0, true, en, false, pn, true);
        AddTriangle(m_vertices, p0, true, e0, false, en, false);
    }
}

void PolylineStroke::AddCorner(const Opal::Vector2& c, const Opal::Vector2& in, const Opal::Vector2& out, int segments,
                               std::vector<OutlineVertex>& built)
{
    const float w = width;
    const float r = cornerRadius;
    const Opal::Vector2 nIn = in.Perp().Normalized();
    const Opal::Vector2 nOut = out.Perp().Normalized();
    const size_t k = m_edge.size();
    // Truncation to int turns a cross product between -1 and 1 into 0, so nearly straight corners
    // take the convex branch.
    const int cross = int(out.y * in.x - in.y * out.x);
    if (cross < 0) {
        // The band lies inside the turn: a concave arc meets both straight
        // band edges.
        Opal::Vector2 x;
        // The arc's centre lies w + r from both path edges, and going back by r lands on the band
        // edge at w. With 14 and 14 the centre is 28 away.
        if (Opal::LineIntersect((c - in) - nIn * (w + r), in, (c + out) - nOut * (w + r), out, x)) {
            const float a = (nOut * r).AngleToDegrees(nIn * r);
            for (int i = segments; i >= 0; --i)
                m_edge.push_back(x + RotatedDegrees(nOut * r, float(i) * a / float(segments)));
        }
    } else {
        // Outside the turn (or nearly straight): a convex arc.
        const float a = (nIn * -w).AngleToDegrees(nOut * -w);
        const float step = a / float(segments);
        Opal::Vector2 x;
        float arcRadius = r;
        // Here the centre lies w - r out and the arc adds r, again reaching w; with equal values
        // it is the corner itself. A right angle in three segments gives 30 degree steps and four
        // points. Parallel lines have no intersection, so the arc is drawn round the corner with
        // the full width.
        if (!Opal::LineIntersect(c - nIn * (w - r), in, c - nOut * (w - r), out, x)) {
            x = c;
            arcRadius = w;
        }
        for (int i = 0; i <= segments; ++i)
            m_edge.push_back(x + RotatedDegrees(nIn * -1.0f, float(i) * step) * arcRadius);
    }
    for (size_t j = k + 1; j < m_edge.size(); ++j)
        AddTriangle(built, c, true, m_edge[j], false, m_edge[j - 1], false);
    if (k > 0) {
        AddTriangle(built, c, true, m_edge[k - 1], false, c - in, true);
        // If the concave lines did not meet, this corner added no edge point and m_edge[k] does
        // not exist.
        if (m_edge.size() > k)
            AddTriangle(built, c, true, m_edge[k], false, m_edge[k - 1], false);
    }
}
