#pragma once

// The three curves a carousel moves its items along (centre x, scale and
// alpha over the slot-table entry number): natural cubic splines through one
// knot per entry, solved once per layout by CubicSpline and kept as one float
// cubic per piece, so a frame finds the piece by rounding down instead of
// searching and evaluates all three together. Outside the knots each curve
// goes on as a straight line with its end slope, as CubicSpline's does.

#include <vector>

struct SlotCurveValues {
    float x = 0.0f;
    float scale = 1.0f;
    float alpha = 1.0f;
};

class SlotCurves {
public:
    // Knot j is (j, xs[j]), (j, scales[j]), (j, alphas[j]); the three lists
    // have the same length.
    void Build(const std::vector<float>& xs, const std::vector<float>& scales, const std::vector<float>& alphas);
    // The three curves at u; with no knot (0, 1, 1), with one knot its values.
    SlotCurveValues At(float u) const;
    int GetKnotCount() const { return knots; }

private:
    // ((d t + c) t + b) t + a over one piece, t = u - the piece's first knot.
    struct Cubic {
        float a = 0.0f;
        float b = 0.0f;
        float c = 0.0f;
        float d = 0.0f;
        float At(float t) const { return ((d * t + c) * t + b) * t + a; }
    };
    struct Piece {
        Cubic x, scale, alpha;
    };

    std::vector<Piece> pieces;
    SlotCurveValues first;
    SlotCurveValues last;
    SlotCurveValues first_slope;
    SlotCurveValues last_slope;
    int knots = 0;
};
