#pragma once

// y(x) through points added in increasing x, interpolated by a natural cubic
// spline (second derivative 0 at both ends); outside its points it goes on
// as a straight line with the end slope. Fewer than two points make a
// constant curve: the one point's y, or 0 without points. Points must have
// strictly increasing x; other point sets are not supported.
//
// Adding points does not mark the spline for a new solve: callers add every
// point, then Prepare. Evaluate and Derivative prepare first when the spline
// has never been prepared.

#include <vector>

class CubicSpline {
public:
    void AddPoint(float x, float y);
    // Forgets the points and the solve.
    void Reset();
    void Prepare();
    float Evaluate(float x);
    // The first derivative.
    float Derivative(float x);

private:
    // The piece that holds x: its index and x's offset from its start.
    std::size_t Piece(double at, double& h) const;

    std::vector<double> inputX, inputY;
    std::vector<double> x, y;
    std::vector<double> a, b, c;  // cubic, quadratic and linear coefficient per point
    double b0 = 0.0;
    double c0 = 0.0;
    bool prepared = false;
};
