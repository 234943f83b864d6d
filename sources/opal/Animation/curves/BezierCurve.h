#pragma once

// One cubic Bezier segment in the plane, given by its end points P0 and P3
// and a tangent offset at each end: P1 = P0 + (dx1, dy1), P2 = P3 + (dx2, dy2).

#include <memory>

#include "engine/math/Vector.h"

class BezierCurve {
public:
    BezierCurve(float x0, float y0, float dx1, float dy1, float x3, float y3, float dx2, float dy2);
    BezierCurve(const BezierCurve&) = default;
    BezierCurve& operator=(const BezierCurve&) = default;
    virtual ~BezierCurve() = default;

    virtual std::unique_ptr<BezierCurve> Clone() const { return std::make_unique<BezierCurve>(*this); }
    // The point at t (0 at P0, 1 at P3), by repeated linear interpolation.
    Opal::PointF Evaluate(float t) const;
    // The straight distance from P0 to P3 (not the arc length).
    float Length() const;

private:
    float x0, y0, dx1, dy1, x3, y3, dx2, dy2;
};
