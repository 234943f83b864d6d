/*
 * Measures, offsets and triangulates outlines held as lists of points. An outline may be open or
 * closed, the closed form repeating its first point at the end; CornerCount hides that repeat, so
 * loops over corners wrap round with a modulo and do not count it twice. ComputeArea,
 * ComputeBounds and ComputeCentroid also store their results in the polygon, and these are not
 * refreshed when the points change. Triangulate takes the winding from PolygonArea and cuts off
 * corners that IsPolygonEar accepts.
 */
#include "engine/math/Polygon.h"

#include <algorithm>
#include <cmath>

namespace Opal {

namespace {

constexpr float kCloseTolerance = 0.01f;
constexpr float kTinyNormal = 1e-7f;
constexpr float kEarEpsilon = 1e-10f;

// Walks the corners as ForEachPolygonCorner does, without std::function.
template <typename Fn>
void WalkCorners(const Polygon& polygon, Fn&& fn)
{
    const int c = polygon.CornerCount();
    const std::vector<Vector2>& p = polygon.points;
    for (int i = 0; i < c; ++i) {
        const Vector2& corner = p[i];
        // Adding c keeps the index from going negative: for i = 0 and four corners it is 3.
        const Vector2& previous = p[(i + c - 1) % c];
        const Vector2& next = p[(i + 1) % c];
        fn(corner, corner - previous, next - corner);
    }
}

Vector2 UnitOrSelf(const Vector2& v)
{
    const float len = v.Length();
    // Very short vectors are returned as they are, which avoids dividing by zero for repeated
    // points.
    return len > kTinyNormal ? v / len : v;
}

// Sign of the cross value after truncation toward zero: values strictly
// between −1 and 1 (and NaN) count as 0. Comparing instead of converting
// keeps huge values from overflowing the integer conversion.
int TruncatedSign(float cross)
{
    if (cross >= 1.0f)
        return 1;
    if (cross <= -1.0f)
        return -1;
    return 0;
}

}  // namespace

bool IsPolygonClosed(const std::vector<Vector2>& points)
{
    if (points.size() < 2)
        return false;
    const Vector2& first = points.front();
    const Vector2& last = points.back();
    return std::fabs(first.x - last.x) < kCloseTolerance && std::fabs(first.y - last.y) < kCloseTolerance;
}

int Polygon::CornerCount() const
{
    const int n = static_cast<int>(points.size());
    return IsPolygonClosed(points) ? n - 1 : n;
}

void Polygon::Close()
{
    if (points.empty() || IsPolygonClosed(points))
        return;
    const Vector2 first = points.front();
    points.push_back(first);
}

float Polygon::ComputeArea()
{
    const int c = CornerCount();
    // The member keeps the raw cross sum, twice the signed area, while the return value is minus
    // half of it. For corners (0,0), (2,0), (2,1), (0,1) the member is 4 and the result is -2.
    area = 0.0f;
    for (int i = 0; i < c; ++i) {
        const Vector2& a = points[i];
        const Vector2& b = points[(i + 1) % c];
        area += a.x * b.y - a.y * b.x;
    }
    return -area / 2.0f;
}

RectF Polygon::ComputeBounds()
{
    if (points.empty()) {
        bounds = RectF();
        return bounds;
    }
    // Starting from the first point, not from zero, keeps the origin out of the bounds of an
    // outline that lies away from it.
    float minX = points[0].x, maxX = points[0].x;
    float minY = points[0].y, maxY = points[0].y;
    for (const Vector2& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    bounds = RectF(minX, minY, maxX - minX, maxY - minY);
    return bounds;
}

Vector2 Polygon::ComputeCentroid()
{
    const int c = CornerCount();
    float sumF = 0.0f, sumX = 0.0f, sumY = 0.0f;
    for (int i = 0; i < c; ++i) {
        const Vector2& a = points[i];
        const Vector2& b = points[(i + 1) % c];
        const float f = a.x * b.y - a.y * b.x;
        sumF += f;
        sumX += (a.x + b.x) * f;
        sumY += (a.y + b.y) * f;
    }
    if (sumF != 0.0f) {
        // sumF is twice the signed area, so the usual divisor of six areas becomes 3 × sumF. For a
        // square from 0 to 2, sumF is 8 and sumX is 24, giving x = 1. The winding sign cancels
        // out.
        const float factor = 1.0f / (3.0f * sumF);
        centroidX = sumX * factor;
        centroidY = sumY * factor;
    } else {
        // No area: the mean of the corners (a line's midpoint, a point itself).
        Vector2 mean;
        for (int i = 0; i < c; ++i)
            mean += points[i];
        if (c > 0)
            mean = mean / static_cast<float>(c);
        centroidX = mean.x;
        centroidY = mean.y;
    }
    return {centroidX, centroidY};
}

bool Polygon::ContainsPoint(const Vector2& p) const
{
    const int c = CornerCount();
    if (c <= 0)
        return false;
    const int n = static_cast<int>(points.size());
    int winding = 0;
    for (int i = 0; i < c; ++i) {
        const Vector2& a = points[i];
        // Wraps at n, not c: in a closed outline the last edge ends at the stored repeat of the
        // first point, and in an open one n equals c and the index wraps to 0.
        const Vector2& b = points[(i + 1) % n];
        const int sign = TruncatedSign((p.y - a.y) * (b.x - a.x) - (b.y - a.y) * (p.x - a.x));
        // Each edge includes its lower end and excludes its upper one, so a corner shared by two
        // rising edges is counted once, and horizontal edges do not count.
        if (a.y <= p.y && p.y < b.y && sign > 0) {
            ++winding;
        } else if (b.y <= p.y && p.y < a.y && sign < 0) {
            --winding;
        }
    }
    return winding != 0;
}

Polygon Polygon::Offset(float d) const
{
    Polygon result;
    result.points.reserve(points.size());
    WalkCorners(*this, [&](const Vector2& corner, const Vector2& a, const Vector2& b) {
        const Vector2 na = UnitOrSelf(a.Perp());
        const Vector2 nb = UnitOrSelf(b.Perp());
        // The corner shifted along the mean of both normals is put in first, so moved has a usable
        // value whether or not the intersection of the two shifted edge lines replaces it.
        Vector2 moved = corner - UnitOrSelf(na + nb) * d;
        LineIntersect(corner - na * d, a, corner - nb * d, b, moved);
        result.points.push_back(moved);
    });
    // The walk yields each corner once, so a closed outline of five points gives four here and
    // needs its first point again. The last test avoids a second repeat when the moved ends
    // already meet.
    if (IsPolygonClosed(points) && !result.points.empty() && !IsPolygonClosed(result.points)) {
        const Vector2 first = result.points.front();
        result.points.push_back(first);
    }
    return result;
}

void ForEachPolygonCorner(const Polygon& polygon, const CornerCallback& fn)
{
    WalkCorners(polygon, [&](const Vector2& corner, const Vector2& in, const Vector2& out) { fn(corner, in, out); });
}

bool IsPolygonClockwise(const std::vector<Vector2>& points)
{
    if (points.size() < 2)
        return false;
    float t = 0.0f;
    // Sums stored neighbours only, so the closing edge counts only if the first point is repeated.
    // The closed square (0,0), (1,0), (1,1), (0,1) gives -2 and so true: clockwise as seen with y
    // pointing down.
    for (size_t i = 0; i + 1 < points.size(); ++i)
        t += (points[i + 1].x - points[i].x) * (points[i + 1].y + points[i].y);
    return t < 0.0f;
}

void ReversePolygon(std::vector<Vector2>& points)
{
    if (points.size() < 2)
        return;
    std::reverse(points.begin(), points.end());
}

float PolygonArea(const Polygon& polygon)
{
    const std::vector<Vector2>& p = polygon.points;
    const size_t n = p.size();
    float a = 0.0f;
    // q trails i by one and starts at the last point, so the first term is the closing edge. With
    // no points q wraps round, but the loop body does not run.
    for (size_t i = 0, q = n - 1; i < n; q = i++)
        a += p[q].x * p[i].y - p[i].x * p[q].y;
    return a * 0.5f;
}

bool IsPolygonEar(const Polygon& polygon, int u, int v, int w, int n, const std::vector<int>& working)
{
    const std::vector<Vector2>& p = polygon.points;
    const Vector2& A = p[working[u]];
    const Vector2& B = p[working[v]];
    const Vector2& C = p[working[w]];
    // Rejects corners that are straight or bend inward. This relies on working listing the corners
    // in the order of positive area.
    if ((B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x) < kEarEpsilon)
        return false;
    for (int k = 0; k < n; ++k) {
        if (k == u || k == v || k == w)
            continue;
        const Vector2& P = p[working[k]];
        // Points on the triangle's border count as inside, so a remaining corner that merely
        // touches it also blocks the ear.
        if ((C.x - B.x) * (P.y - B.y) - (C.y - B.y) * (P.x - B.x) >= 0.0f &&
            (A.x - C.x) * (P.y - C.y) - (A.y - C.y) * (P.x - C.x) >= 0.0f &&
            (B.x - A.x) * (P.y - A.y) - (B.y - A.y) * (P.x - A.x) >= 0.0f)
            return false;
    }
    return true;
}

bool Triangulate(const Polygon& outline, Polygon& output)
{
    if (outline.points.size() < 3)
        return false;
    const int c = outline.CornerCount();
    std::vector<int> working(c);
    // IsPolygonEar needs positive winding, so an outline that runs the other way is indexed
    // backwards; the points themselves are not moved.
    if (PolygonArea(outline) > 0.0f) {
        for (int i = 0; i < c; ++i)
            working[i] = i;
    } else {
        for (int i = 0; i < c; ++i)
            working[i] = c - 1 - i;
    }

    int nv = c;
    // Allows two rounds of failed tries before giving up, and is refilled after each cut. Without
    // it an outline with no acceptable ear would loop for ever.
    int budget = 2 * nv;
    int v = nv - 1;
    while (nv > 2) {
        // Triangles found so far stay in output on this failure.
        if (budget < 1)
            return false;
        // Picks three neighbours in the shrinking ring. With four corners the first try is u = 3,
        // v = 0, w = 1. The test on v is needed because a cut can leave it equal to nv.
        const int u = v >= nv ? 0 : v;
        v = u + 1 >= nv ? 0 : u + 1;
        const int w = v + 1 >= nv ? 0 : v + 1;
        if (IsPolygonEar(outline, u, v, w, nv, working)) {
            const std::vector<Vector2>& p = outline.points;
            // Added after whatever output already holds, three points per triangle; an outline of
            // c corners yields c - 2 triangles.
            output.points.push_back(p[working[u]]);
            output.points.push_back(p[working[v]]);
            output.points.push_back(p[working[w]]);
            working.erase(working.begin() + v);
            --nv;
            budget = 2 * nv;
        } else {
            --budget;
        }
    }
    return true;
}

}  // namespace Opal
