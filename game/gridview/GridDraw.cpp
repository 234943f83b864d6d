/*
 * Draws a grid's lines, cell frames or one filled cell in whatever colour the context holds. Each
 * function branches on the grid type: square grids are computed from the cell size, while the
 * others ask the grid for each cell's geometry. DrawGrid hands square grids to DrawGridLines, and
 * nothing is stored between calls.
 */
#include "game/gridview/GridDraw.h"

#include "game/grid/Grid.h"
#include "sources/opal/graphics/Graphics.h"

void DrawGridLines(Opal::Graphics& g, const Grid& grid)
{
    if (grid.GetGridType() != Grid::kSquare) {
        for (int r = 0; r < grid.GetRows(); ++r)
            for (int c = 0; c < grid.GetColumns(); ++c)
                g.DrawPolyline(grid.GetCellOutline(c, r));
        return;
    }
    const float w = float(grid.GetCellWidth());
    const float h = float(grid.GetCellHeight());
    const float width = float(grid.GetWidth());
    const float height = float(grid.GetHeight());
    // Both bounds are inclusive because n cells have n + 1 edges: 13 columns of 40 pixels give
    // vertical lines from x = 0 to x = 520.
    for (int i = 0; i <= grid.GetColumns(); ++i) {
        for (int j = 0; j <= grid.GetRows(); ++j) {
            g.DrawLine(0, float(j) * h, width, float(j) * h);
            g.DrawLine(float(i) * w, 0, float(i) * w, height);
        }
    }
}

void DrawGrid(Opal::Graphics& g, const Grid& grid)
{
    if (grid.GetGridType() == Grid::kSquare) {
        DrawGridLines(g, grid);
        return;
    }
    for (int r = 0; r < grid.GetRows(); ++r) {
        for (int c = 0; c < grid.GetColumns(); ++c) {
            const Opal::RectD rect = grid.GetCellRect(c, r);
            g.DrawRect(float(rect.x), float(rect.y), float(rect.width), float(rect.height));
        }
    }
}

void FillGridCell(Opal::Graphics& g, const Grid& grid, int column, int row)
{
    if (grid.GetGridType() == Grid::kSquare) {
        g.FillRect(float(column * grid.GetCellWidth()), float(row * grid.GetCellHeight()), float(grid.GetCellWidth()),
                   float(grid.GetCellHeight()));
        return;
    }
    g.FillPolygon(grid.GetCellOutline(column, row));
}
