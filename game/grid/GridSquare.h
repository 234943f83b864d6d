#pragma once

#include "game/grid/Grid.h"

// Square cells of an integer side (the size truncated). Only the four edge
// directions are valid, but Step answers all eight.
class GridSquare : public Grid {
public:
    GridSquare(int columns, int rows, float size);

    int GetGridType() const override { return kSquare; }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    float GetCellCenterX(int column, int row) const override;
    float GetCellCenterY(int column, int row) const override;
    float GetCellLeft(int column, int row) const override;
    float GetCellTop(int column, int row) const override;
    bool HitTest(float x, float y, int& column, int& row) const override;
    // The 10-pixel band inside each side; corner squares belong to no edge.
    GridDirection HitTestEdge(float x, float y) const override;
    int GetCellWidth() const override { return m_cellWidth; }
    int GetCellHeight() const override { return m_cellHeight; }
    Opal::RectD GetCellRect(int column, int row) const override;
    Opal::RectD GetRangeRect(int column, int row, int columns, int rows) const override;
    bool AreNeighbours(int c1, int r1, int c2, int r2) const override;
    bool IsValidDirection(int d) const override;
    bool Step(const GridCell& from, GridCell& to, int d) const override;
    // Two cells of one row give 1 or 5 whatever their distance.
    GridDirection GetDirection(int c1, int r1, int c2, int r2) const override;
    Opal::Polygon GetCellOutline(int column, int row) const override;

private:
    int m_width;
    int m_height;
    int m_cellWidth;
    int m_cellHeight;
};
