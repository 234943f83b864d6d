#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/math/Vector.h"

namespace Opal {

// A 2D outline. It is closed when it has at least two points and the last
// repeats the first within 0.01 in x and in y; that repeat is then no corner
// of its own, so a closed outline of n points has n - 1 corners.
class Polygon {
public:
    std::vector<Vector2> points;
    RectF bounds;
    float centroidX = 0.0f;
    float centroidY = 0.0f;
    // The raw cross sum S stored by ComputeArea (not halved; ComputeArea
    // returns −S/2).
    float area = 0.0f;
    // Free for the owner's use; untouched by the operations here.
    std::vector<int32_t> indices;

    // Number of corners: points without the repeat of a closed outline.
    int CornerCount() const;

    // Appends a copy of the first point unless already closed (or empty).
    void Close();
    // Stores S = Σ (x_i·y_j − y_i·x_j) over the corners in area; returns −S/2.
    float ComputeArea();
    // Bounds of all stored points; stores and returns them.
    RectF ComputeBounds();
    // Centroid of the corners; stores and returns it. An outline without area
    // has the mean of its corners as centroid (the origin when it has none).
    Vector2 ComputeCentroid();
    // Winding-number test; cross values within (−1, 1) count as on the edge.
    bool ContainsPoint(const Vector2& p) const;
    bool ContainsPoint(float x, float y) const { return ContainsPoint(Vector2(x, y)); }
    // A new outline with every edge moved by d (outwards for a positive d on an
    // outline that IsPolygonClockwise reports as clockwise). Only its points are
    // set.
    Polygon Offset(float d) const;
};

using CornerCallback = std::function<void(const Vector2& corner, const Vector2& incoming, const Vector2& outgoing)>;

bool IsPolygonClosed(const std::vector<Vector2>& points);
// Calls fn(corner, corner − previous, next − corner) once per corner, in order.
// An empty fn with at least one corner throws std::bad_function_call.
void ForEachPolygonCorner(const Polygon& polygon, const CornerCallback& fn);
// T = Σ (x_(i+1) − x_i)·(y_(i+1) + y_i) over consecutive stored points; T < 0.
bool IsPolygonClockwise(const std::vector<Vector2>& points);
void ReversePolygon(std::vector<Vector2>& points);
// ½·Σ (x_q·y_p − x_p·y_q) over all stored points, q the previous index.
float PolygonArea(const Polygon& polygon);
// Ear clipping: appends the triangles' points to output. False for fewer than
// three points or when a full pass finds no ear (what was appended stays).
bool Triangulate(const Polygon& outline, Polygon& output);
// The ear test of Triangulate for positions u, v, w of the working list
// (its first n entries are corner indices of polygon).
bool IsPolygonEar(const Polygon& polygon, int u, int v, int w, int n, const std::vector<int>& working);

}  // namespace Opal
