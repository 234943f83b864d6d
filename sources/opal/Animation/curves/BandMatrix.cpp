/*
 * Solves banded linear systems in place of a full matrix. Decompose scales the rows and overwrites
 * the bands with both triangular factors, SolveLower then runs forward over the right side and
 * SolveUpper backward over that result. Solve chains the three.
 */
#include "sources/opal/Animation/curves/BandMatrix.h"

#include <algorithm>

void BandMatrix::Resize(int n, int u, int l)
{
    // Each band gets n entries, though outer bands need fewer, so the row number can serve as the
    // index.
    upper.assign(static_cast<std::size_t>(u + 1), std::vector<double>(static_cast<std::size_t>(n), 0.0));
    lower.assign(static_cast<std::size_t>(l + 1), std::vector<double>(static_cast<std::size_t>(n), 0.0));
}

double& BandMatrix::operator()(int i, int j)
{
    return j >= i ? upper[static_cast<std::size_t>(j - i)][static_cast<std::size_t>(i)]
                  : lower[static_cast<std::size_t>(i - j)][static_cast<std::size_t>(i)];
}

double BandMatrix::operator()(int i, int j) const
{
    return j >= i ? upper[static_cast<std::size_t>(j - i)][static_cast<std::size_t>(i)]
                  : lower[static_cast<std::size_t>(i - j)][static_cast<std::size_t>(i)];
}

void BandMatrix::Decompose()
{
    const int n = Dimension();
    const int u = static_cast<int>(upper.size()) - 1;
    const int l = static_cast<int>(lower.size()) - 1;
    for (int i = 0; i < n; ++i) {
        Scale(i) = 1.0 / (*this)(i, i);
        for (int j = std::max(0, i - l); j <= std::min(n - 1, i + u); ++j)
            (*this)(i, j) *= Scale(i);
        (*this)(i, i) = 1.0;
    }
    for (int k = 0; k < n; ++k)
        for (int i = k + 1; i <= std::min(n - 1, k + l); ++i) {
            // The multiplier is kept in the slot of the element it eliminates. For rows (2, 1) and
            // (1, 2), scaling gives (1, 0.5) and (0.5, 1); then 0.5 is stored and the last pivot
            // becomes 0.75.
            const double x = -(*this)(i, k) / (*this)(k, k);
            (*this)(i, k) = -x;
            for (int j = k + 1; j <= std::min(n - 1, k + u); ++j)
                (*this)(i, j) += x * (*this)(k, j);
        }
}

std::vector<double> BandMatrix::SolveLower(const std::vector<double>& b) const
{
    const int n = Dimension();
    const int l = static_cast<int>(lower.size()) - 1;
    std::vector<double> y(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int j = std::max(0, i - l); j < i; ++j)
            sum += (*this)(i, j) * y[static_cast<std::size_t>(j)];
        // The right side gets its row's scale here, and no division follows because the lower
        // factor has an implied diagonal of 1.
        y[static_cast<std::size_t>(i)] = b[static_cast<std::size_t>(i)] * Scale(i) - sum;
    }
    return y;
}

std::vector<double> BandMatrix::SolveUpper(const std::vector<double>& y) const
{
    const int n = Dimension();
    const int u = static_cast<int>(upper.size()) - 1;
    std::vector<double> z(static_cast<std::size_t>(n), 0.0);
    for (int i = n - 1; i >= 0; --i) {
        double sum = 0.0;
        for (int j = i + 1; j <= std::min(n - 1, i + u); ++j)
            sum += (*this)(i, j) * z[static_cast<std::size_t>(j)];
        z[static_cast<std::size_t>(i)] = (y[static_cast<std::size_t>(i)] - sum) / (*this)(i, i);
    }
    return z;
}

std::vector<double> BandMatrix::Solve(const std::vector<double>& b, bool decomposed)
{
    // Decompose replaces the elements, so further right sides for the same matrix must pass true.
    if (!decomposed)
        Decompose();
    return SolveUpper(SolveLower(b));
}
