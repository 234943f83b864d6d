/*
 * Evaluates a cubic segment by blending its four control points in pairs until one value is left,
 * separately for x and y.
 */
#include "sources/opal/Animation/curves/BezierCurve.h"

#include <cmath>

namespace {

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

float DeCasteljau(float p0, float p1, float p2, float p3, float t)
{
    const float q0 = Lerp(p0, p1, t);
    const float q1 = Lerp(p1, p2, t);
    const float q2 = Lerp(p2, p3, t);
    // Points 0, 3, 9 and 12 at t = 0.5 blend to 1.5, 6 and 10.5, then to 3.75 and 8.25, and
    // finally to 6.
    return Lerp(Lerp(q0, q1, t), Lerp(q1, q2, t), t);
}

}  // namespace

BezierCurve::BezierCurve(float px0, float py0, float pdx1, float pdy1, float px3, float py3, float pdx2, float pdy2)
    : x0(px0), y0(py0), dx1(pdx1), dy1(pdy1), x3(px3), y3(py3), dx2(pdx2), dy2(pdy2)
{}

Opal::PointF BezierCurve::Evaluate(float t) const
{
    return Opal::PointF(DeCasteljau(x0, x0 + dx1, x3 + dx2, x3, t), DeCasteljau(y0, y0 + dy1, y3 + dy2, y3, t));
}

float BezierCurve::Length() const
{
    return std::hypot(x3 - x0, y3 - y0);
}
