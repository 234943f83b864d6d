/*
 * Draws a smooth curve through given points, using one cubic per interval and straight lines
 * beyond both ends. Points are collected first; the first Evaluate or Derivative calls Prepare,
 * which solves for the coefficients, and later calls only look up a piece and compute its
 * polynomial.
 */
#include "sources/opal/Animation/curves/CubicSpline.h"

#include <algorithm>

#include "sources/opal/Animation/curves/BandMatrix.h"

void CubicSpline::AddPoint(float px, float py)
{
    inputX.push_back(px);
    inputY.push_back(py);
}

void CubicSpline::Reset()
{
    inputX.clear();
    inputY.clear();
    x.clear();
    y.clear();
    a.clear();
    b.clear();
    c.clear();
    b0 = c0 = 0.0;
    prepared = false;
}

void CubicSpline::Prepare()
{
    // Evaluation reads these copies, so an added point has no effect until Prepare runs. The x
    // values must strictly increase, since their differences are divisors and Piece searches them
    // as a sorted list.
    x = inputX;
    y = inputY;
    const int n = static_cast<int>(x.size());
    prepared = true;
    a.assign(x.size(), 0.0);
    b.assign(x.size(), 0.0);
    c.assign(x.size(), 0.0);
    b0 = c0 = 0.0;
    if (n < 2)
        return;  // a constant curve
    const auto at = [](int i) { return static_cast<std::size_t>(i); };
    BandMatrix m(n, 1, 1);
    std::vector<double> r(at(n), 0.0);
    for (int i = 1; i < n - 1; ++i) {
        m(i, i - 1) = (x[at(i)] - x[at(i - 1)]) / 3.0;
        m(i, i) = 2.0 * (x[at(i + 1)] - x[at(i - 1)]) / 3.0;
        m(i, i + 1) = (x[at(i + 1)] - x[at(i)]) / 3.0;
        r[at(i)] = (y[at(i + 1)] - y[at(i)]) / (x[at(i + 1)] - x[at(i)]) -
                   (y[at(i)] - y[at(i - 1)]) / (x[at(i)] - x[at(i - 1)]);
    }
    // The end rows read 2 * b = 0, which makes the curvature vanish at both ends. With two points
    // these are the only rows and the curve is a straight line.
    m(0, 0) = 2.0;
    m(0, 1) = 0.0;
    m(n - 1, n - 1) = 2.0;
    m(n - 1, n - 2) = 0.0;
    // For the points (0, 0), (1, 1) and (2, 0) the middle row is 4/3 * b = -2, so b is -1.5; the
    // first piece gets a = -0.5 and c = 1.5 and yields 0.6875 at 0.5.
    b = m.Solve(r, false);
    for (int i = 0; i < n - 1; ++i) {
        const double h = x[at(i + 1)] - x[at(i)];
        a[at(i)] = (b[at(i + 1)] - b[at(i)]) / (3.0 * h);
        c[at(i)] = (y[at(i + 1)] - y[at(i)]) / h - (2.0 * b[at(i)] + b[at(i + 1)]) * h / 3.0;
    }
    b0 = b[0];
    c0 = c[0];
    const double h = x[at(n - 1)] - x[at(n - 2)];
    a[at(n - 1)] = 0.0;
    // The slope at the end of the last piece, so that the line beyond it continues without a kink.
    c[at(n - 1)] = 3.0 * a[at(n - 2)] * h * h + 2.0 * b[at(n - 2)] * h + c[at(n - 2)];
}

std::size_t CubicSpline::Piece(double at, double& h) const
{
    // A position exactly on a point belongs to the piece on its left: with x = 0, 1, 2, position 1
    // gives piece 0 and h = 1. Before the first point h is negative; past the last one it is
    // measured from that point.
    const std::size_t k = static_cast<std::size_t>(std::lower_bound(x.begin(), x.end(), at) - x.begin());
    const std::size_t i = k == 0 ? 0 : k - 1;
    h = at - x[i];
    return i;
}

float CubicSpline::Evaluate(float at)
{
    if (!prepared)
        Prepare();
    if (x.size() < 2)
        return y.empty() ? 0.0f : static_cast<float>(y[0]);
    const double v = at;
    double h = 0.0;
    const std::size_t i = Piece(v, h);
    const std::size_t last = x.size() - 1;
    double result;
    if (v < x[0])
        result = (b0 * h + c0) * h + y[0];
    else if (v > x[last])
        result = (b[last] * h + c[last]) * h + y[last];
    else
        result = ((a[i] * h + b[i]) * h + c[i]) * h + y[i];
    return static_cast<float>(result);
}

float CubicSpline::Derivative(float at)
{
    if (!prepared)
        Prepare();
    if (x.size() < 2)
        return 0.0f;
    const double v = at;
    double h = 0.0;
    const std::size_t i = Piece(v, h);
    const std::size_t last = x.size() - 1;
    double result;
    if (v < x[0])
        result = 2.0 * b0 * h + c0;
    else if (v > x[last])
        result = 2.0 * b[last] * h + c[last];
    else
        result = (3.0 * a[i] * h + 2.0 * b[i]) * h + c[i];
    return static_cast<float>(result);
}
