#pragma once

// A square band matrix with u bands above and l below the diagonal and its
// LU solve (Gaussian elimination without pivoting, after each row has been
// scaled by its diagonal). Element (i, j) lives in upper vector j - i at index
// i when j >= i, else in lower vector i - j; lower vector 0 keeps each row's
// scale. Callers keep j - i within u and i - j within l, and the diagonal
// non-zero.

#include <vector>

class BandMatrix {
public:
    BandMatrix() = default;
    BandMatrix(int dimension, int upperBands, int lowerBands) { Resize(dimension, upperBands, lowerBands); }

    // All elements 0.
    void Resize(int dimension, int upperBands, int lowerBands);
    int Dimension() const { return static_cast<int>(upper.empty() ? 0 : upper[0].size()); }
    double& operator()(int i, int j);
    double operator()(int i, int j) const;

    void Decompose();
    std::vector<double> SolveLower(const std::vector<double>& b) const;
    std::vector<double> SolveUpper(const std::vector<double>& y) const;
    // Decomposes first unless told it already is.
    std::vector<double> Solve(const std::vector<double>& b, bool decomposed);

private:
    double& Scale(int i) { return lower[0][static_cast<std::size_t>(i)]; }
    double Scale(int i) const { return lower[0][static_cast<std::size_t>(i)]; }

    std::vector<std::vector<double>> upper;
    std::vector<std::vector<double>> lower;
};
