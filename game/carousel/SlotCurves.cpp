/*
 * Solves three splines over the slot table and stores each interval as plain cubics, so a lookup
 * needs no search. Build replaces the pieces, end values and end slopes of any earlier Build;
 * until it has run, At answers with the neutral values. At then handles three ranges: before the
 * first knot, from the last knot on, and inside a piece.
 */
#include "game/carousel/SlotCurves.h"

#include <cmath>

#include "sources/opal/Animation/curves/CubicSpline.h"

namespace {

struct Solved {
    CubicSpline spline;
    explicit Solved(const std::vector<float>& values)
    {
        for (std::size_t j = 0; j < values.size(); ++j)
            spline.AddPoint(static_cast<float>(j), values[j]);
        spline.Prepare();
    }
};

}  // namespace

void SlotCurves::Build(const std::vector<float>& xs, const std::vector<float>& scales, const std::vector<float>& alphas)
{
    knots = static_cast<int>(xs.size());
    pieces.clear();
    Solved x(xs);
    Solved scale(scales);
    Solved alpha(alphas);
    // A cubic piece is fixed by its end values and slopes (Hermite form).
    const auto piece = [](CubicSpline& s, int i) {
        const float at0 = static_cast<float>(i);
        const float at1 = static_cast<float>(i + 1);
        const float y0 = s.Evaluate(at0);
        const float y1 = s.Evaluate(at1);
        const float d0 = s.Derivative(at0);
        const float d1 = s.Derivative(at1);
        Cubic c;
        c.a = y0;
        c.b = d0;
        // With y0 = 0, y1 = 1 and both slopes 0 this gives c = 3 and d = -2: the cubic 3t^2 -
        // 2t^3, which reaches 1 at t = 1 with slope 0.
        c.c = 3.0f * (y1 - y0) - 2.0f * d0 - d1;
        c.d = 2.0f * (y0 - y1) + d0 + d1;
        return c;
    };
    for (int i = 0; i + 1 < knots; ++i)
        pieces.push_back(Piece{piece(x.spline, i), piece(scale.spline, i), piece(alpha.spline, i)});
    if (knots == 0) {
        first = last = SlotCurveValues{0.0f, 1.0f, 1.0f};
        first_slope = last_slope = SlotCurveValues{0.0f, 0.0f, 0.0f};
        return;
    }
    const float end = static_cast<float>(knots - 1);
    first = SlotCurveValues{x.spline.Evaluate(0.0f), scale.spline.Evaluate(0.0f), alpha.spline.Evaluate(0.0f)};
    last = SlotCurveValues{x.spline.Evaluate(end), scale.spline.Evaluate(end), alpha.spline.Evaluate(end)};
    first_slope =
        SlotCurveValues{x.spline.Derivative(0.0f), scale.spline.Derivative(0.0f), alpha.spline.Derivative(0.0f)};
    last_slope = SlotCurveValues{x.spline.Derivative(end), scale.spline.Derivative(end), alpha.spline.Derivative(end)};
}

SlotCurveValues SlotCurves::At(float u) const
{
    if (knots == 0)
        return first;
    // The negated test also catches a NaN, which must not reach the integer conversion below. A
    // single knot has no pieces, so h is 0 and its own values come back.
    if (!(u > 0.0f) || pieces.empty()) {
        const float h = pieces.empty() ? 0.0f : u;
        return SlotCurveValues{first.x + first_slope.x * h, first.scale + first_slope.scale * h,
                               first.alpha + first_slope.alpha * h};
    }
    const float end = static_cast<float>(knots - 1);
    // The last knot itself belongs here: with five knots, u = 4 would index piece 4, but the
    // pieces end at 3.
    if (u >= end) {
        const float h = u - end;
        return SlotCurveValues{last.x + last_slope.x * h, last.scale + last_slope.scale * h,
                               last.alpha + last_slope.alpha * h};
    }
    const int i = static_cast<int>(u);
    const float t = u - static_cast<float>(i);
    const Piece& p = pieces[static_cast<std::size_t>(i)];
    return SlotCurveValues{p.x.At(t), p.scale.At(t), p.alpha.At(t)};
}
