#pragma once

// The grid's own debug drawing through the drawing context, in the current
// colour: its cell lines, its cell rectangles and one filled cell. Kept out
// of the grid so that the board's geometry and rules need no graphics.

namespace Opal {
class Graphics;
}
class Grid;

// Square grids: every row line and every column line, each drawn once per
// pass of the other loop ((columns + 1) * (rows + 1) of each); hexagonal
// grids: each cell's closed outline.
void DrawGridLines(Opal::Graphics& g, const Grid& grid);
// Square grids draw their lines; hexagonal grids the outline of each cell's
// rectangle.
void DrawGrid(Opal::Graphics& g, const Grid& grid);
// The cell's square or hexagon, filled.
void FillGridCell(Opal::Graphics& g, const Grid& grid, int column, int row);
