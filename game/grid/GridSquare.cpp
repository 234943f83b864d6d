/*
 * Answers the grid's geometry questions by plain arithmetic on a whole-pixel cell side, with no
 * table of cells. Hit tests divide the point by the side, and the other methods multiply it back.
 * Positions are not clamped except in the outline.
 */
#include "game/grid/GridSquare.h"

#include <cmath>
#include <cstdlib>

// The side is cut before multiplying, so size 64.9 with 13 columns is 832 wide, while GetCellSize
// still returns 64.9.
GridSquare::GridSquare(int columns, int rows, float size)
    : Grid(columns, rows, size),
      m_width(int(size) * columns),
      m_height(int(size) * rows),
      m_cellWidth(int(size)),
      m_cellHeight(int(size))
{}

float GridSquare::GetCellCenterX(int column, int) const
{
    // An odd side rounds down: 65 puts the first centre at 32.
    return std::floor(float(column * m_cellWidth) + float(m_cellWidth) * 0.5f);
}

float GridSquare::GetCellCenterY(int, int row) const
{
    return std::floor(float(row * m_cellHeight) + float(m_cellHeight) * 0.5f);
}

float GridSquare::GetCellLeft(int column, int) const
{
    return float(column * m_cellWidth);
}

float GridSquare::GetCellTop(int, int row) const
{
    return float(row * m_cellHeight);
}

bool GridSquare::HitTest(float x, float y, int& column, int& row) const
{
    // Negative points are refused while still floats, since int(-0.5) would be 0 and hit the first
    // cell. The right and bottom borders lie outside.
    if (x < 0.0f || y < 0.0f || x >= float(m_width) || y >= float(m_height) || m_cellWidth <= 0 || m_cellHeight <= 0)
        return false;
    // With side 64 and 13 columns, point (130, 70) gives 2 + 1 * 13 = 15, which is column 2, row
    // 1.
    const int index = int(x) / m_cellWidth + (int(y) / m_cellHeight) * m_columns;
    if (index < 0 || index >= m_columns * m_rows)
        return false;
    column = index % m_columns;
    row = index / m_columns;
    return true;
}

GridDirection GridSquare::HitTestEdge(float x, float y) const
{
    int c = 0;
    int r = 0;
    if (!HitTest(x, y, c, r))
        return GridNone;
    const int a = int(x) % m_cellWidth;
    const int b = int(y) % m_cellHeight;
    // For side 64 the limit is 54: x offsets 0..9 are the left band and 55..63 the right, each
    // only for y offsets 11..53. Offsets of exactly 10 or 54 belong to no band.
    const int m = m_cellWidth - 10;
    if (a < 10 && b > 10 && b < m)
        return GridLeft;
    if (a > m && b > 10 && b < m)
        return GridRight;
    if (b < 10 && a > 10 && a < m)
        return GridUp;
    if (b > m_cellHeight - 10 && a > 10 && a < m)
        return GridDown;
    return GridNone;
}

Opal::RectD GridSquare::GetCellRect(int column, int row) const
{
    return {int(GetCellCenterX(column, row)) - m_cellWidth / 2, int(GetCellCenterY(column, row)) - m_cellHeight / 2,
            m_cellWidth, m_cellHeight};
}

Opal::RectD GridSquare::GetRangeRect(int column, int row, int columns, int rows) const
{
    return {column * m_cellWidth, row * m_cellHeight, columns * m_cellWidth, rows * m_cellHeight};
}

bool GridSquare::AreNeighbours(int c1, int r1, int c2, int r2) const
{
    if (!IsInside(c1, r1) || !IsInside(c2, r2))
        return false;
    // Only cells sharing a side count, not diagonal ones.
    return (c1 == c2 && std::abs(r1 - r2) == 1) || (r1 == r2 && std::abs(c1 - c2) == 1);
}

bool GridSquare::IsValidDirection(int d) const
{
    return d == 1 || d == 3 || d == 5 || d == 7;
}

bool GridSquare::Step(const GridCell& from, GridCell& to, int d) const
{
    // Indexed by direction, with y growing downwards: 2 is one right and one down. Entry 0 only
    // fills the place of GridNone.
    static constexpr int kDx[9] = {0, 1, 1, 0, -1, -1, -1, 0, 1};
    static constexpr int kDy[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};
    if (d < 1 || d > 8)
        return false;
    to = {from.column + kDx[d], from.row + kDy[d]};
    return true;
}

GridDirection GridSquare::GetDirection(int c1, int r1, int c2, int r2) const
{
    // Distance does not matter, so (2, 3) to (9, 3) is right; cells differing in both column and
    // row give GridNone.
    if (r1 == r2 && c1 != c2)
        return c2 < c1 ? GridLeft : GridRight;
    if (c1 == c2) {
        if (r2 < r1)
            return GridUp;
        if (r2 > r1)
            return GridDown;
    }
    return GridNone;
}

Opal::Polygon GridSquare::GetCellOutline(int column, int row) const
{
    // With 13 columns of 64, column 20 is clamped to 12 and starts at x 768.
    const float x = float(ClampColumn(column) * m_cellWidth);
    const float y = float(ClampRow(row) * m_cellHeight);
    const float w = float(m_cellWidth);
    const float h = float(m_cellHeight);
    Opal::Polygon p;
    p.points = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    p.Close();
    return p;
}
