#pragma once

// Board geometry: where a cell lies in the grid's own pixels (origin top-left,
// y down), which cell lies under a point, which cells are neighbours and in
// which direction one cell lies from another. Cells are (column, row); lists
// of cells are row-major (index = row * columns + column).
//
// Out-of-range cells are never an error: hit tests and neighbour tests answer
// false and directions 0; the per-cell geometry of hexagonal grids (and the
// square outline) clamps the cell into the grid. Step may leave the grid:
// callers check the range of the cell it gives. A grid is immutable once
// built; whoever keeps a reference must not outlive it.

#include <memory>

#include "engine/math/Polygon.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector.h"

// Clockwise on screen; the opposite of d is d +- 4.
enum GridDirection : int {
    GridNone = 0,
    GridRight = 1,
    GridDownRight = 2,
    GridDown = 3,
    GridDownLeft = 4,
    GridLeft = 5,
    GridUpLeft = 6,
    GridUp = 7,
    GridUpRight = 8,
};

GridDirection OppositeDirection(int d);

struct GridCell {
    int column = 0;
    int row = 0;
    constexpr bool operator==(const GridCell&) const = default;
    constexpr auto operator<=>(const GridCell&) const = default;
};

class Grid {
public:
    // Grid types: 1 square, 2 pointy-top hexagons, 3 flat-top hexagons.
    static constexpr int kSquare = 1;
    static constexpr int kHexPointy = 2;
    static constexpr int kHexFlat = 3;
    static constexpr float kDefaultSquareSize = 64.0f;
    static constexpr float kDefaultHexSize = 38.0f;

    Grid(int columns, int rows, float size) : m_size(size), m_columns(columns), m_rows(rows) {}
    virtual ~Grid() = default;
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    virtual int GetGridType() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    int GetColumns() const { return m_columns; }
    int GetRows() const { return m_rows; }
    float GetCellSize() const { return m_size; }
    bool IsInside(int column, int row) const { return column >= 0 && row >= 0 && column < m_columns && row < m_rows; }
    bool IsInside(const GridCell& c) const { return IsInside(c.column, c.row); }

    virtual float GetCellCenterX(int column, int row) const = 0;
    virtual float GetCellCenterY(int column, int row) const = 0;
    Opal::Vector2 GetCellCenter(int column, int row) const
    {
        return {GetCellCenterX(column, row), GetCellCenterY(column, row)};
    }
    virtual float GetCellLeft(int column, int row) const = 0;
    virtual float GetCellTop(int column, int row) const = 0;
    Opal::Vector2 GetCellOrigin(int column, int row) const
    {
        return {GetCellLeft(column, row), GetCellTop(column, row)};
    }
    virtual bool HitTest(float x, float y, int& column, int& row) const = 0;
    virtual GridDirection HitTestEdge(float x, float y) const = 0;
    virtual int GetCellWidth() const = 0;
    virtual int GetCellHeight() const = 0;
    virtual Opal::RectD GetCellRect(int column, int row) const = 0;
    virtual Opal::RectD GetRangeRect(int column, int row, int columns, int rows) const = 0;
    virtual bool AreNeighbours(int c1, int r1, int c2, int r2) const = 0;
    virtual bool IsValidDirection(int d) const = 0;
    // Writes the neighbour in direction d (which may lie outside the grid);
    // false, `to` untouched, for a direction this grid does not step.
    virtual bool Step(const GridCell& from, GridCell& to, int d) const = 0;
    virtual GridDirection GetDirection(int c1, int r1, int c2, int r2) const = 0;
    virtual Opal::Polygon GetCellOutline(int column, int row) const = 0;

protected:
    int ClampColumn(int c) const { return c < 0 ? 0 : (c >= m_columns ? m_columns - 1 : c); }
    int ClampRow(int r) const { return r < 0 ? 0 : (r >= m_rows ? m_rows - 1 : r); }

    float m_size;
    int m_columns;
    int m_rows;
};

// Type 1 a square grid, 2 pointy-top and 3 flat-top hexagons, any other type
// square. A size of 0 or less takes the default (64 square, 38 hexagonal).
std::unique_ptr<Grid> CreateGrid(int gridType, int columns, int rows, float size);
