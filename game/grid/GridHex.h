#pragma once

#include <vector>

#include "game/grid/Grid.h"

// One hexagon of a GridHex: its six corners (pointy-top: top, upper right,
// lower right, bottom, lower left, upper left; flat-top: top left, top right,
// right, bottom right, bottom left, left) and its origin (the top corner, or
// the top-left corner).
struct HexCell {
    Opal::Vector2 corners[6];
    float originX = 0.0f;
    float originY = 0.0f;
};

// Hexagons of circumradius `size`. Pointy-top grids (type 2) shift odd rows
// half a cell to the right, flat-top grids (type 3) odd columns half a cell
// down. The 30-degree angle is the float just below pi/6, so s = size * sin 30
// is 18.999998 for 38, and every truncation sees that value.
class GridHex : public Grid {
public:
    static constexpr float kAngle30 = 0.52359873f;

    // Orientation 1 pointy-top, 0 flat-top.
    GridHex(int columns, int rows, float size, int orientation);

    int GetGridType() const override { return m_pointy ? kHexPointy : kHexFlat; }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    float GetCellCenterX(int column, int row) const override;
    float GetCellCenterY(int column, int row) const override;
    float GetCellLeft(int column, int row) const override;
    float GetCellTop(int column, int row) const override;
    bool HitTest(float x, float y, int& column, int& row) const override;
    // The hexagon's nearest edge as a direction: pointy-top 8, 1, 2, 4, 5, 6
    // for edges 0..5, flat-top 7, 8, 2, 3, 4, 6.
    GridDirection HitTestEdge(float x, float y) const override;
    int GetCellWidth() const override { return int(m_columnStep); }
    int GetCellHeight() const override { return int(m_rowStep); }
    Opal::RectD GetCellRect(int column, int row) const override;
    Opal::RectD GetRangeRect(int column, int row, int columns, int rows) const override;
    bool AreNeighbours(int c1, int r1, int c2, int r2) const override;
    bool IsValidDirection(int d) const override;
    bool Step(const GridCell& from, GridCell& to, int d) const override;
    // Flat-top grids answer the inverse of Step for all six neighbours.
    GridDirection GetDirection(int c1, int r1, int c2, int r2) const override;
    Opal::Polygon GetCellOutline(int column, int row) const override;

    float GetColumnStep() const { return m_columnStep; }
    float GetRowStep() const { return m_rowStep; }
    float GetSinPart() const { return m_s; }
    float GetCosPart() const { return m_c; }
    const HexCell& GetHexCell(int column, int row) const
    {
        return m_cells[ClampRow(row) * m_columns + ClampColumn(column)];
    }

private:
    bool Contains(const HexCell& cell, float x, float y) const;

    bool m_pointy;
    float m_s;
    float m_c;
    float m_columnStep;
    float m_rowStep;
    int m_width;
    int m_height;
    std::vector<HexCell> m_cells;
};
