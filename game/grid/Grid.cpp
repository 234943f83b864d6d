/*
 * Maps a direction to its opposite and builds the grid that fits a grid type.
 */
#include "game/grid/Grid.h"

#include <new>

#include "game/grid/GridHex.h"
#include "game/grid/GridSquare.h"

GridDirection OppositeDirection(int d)
{
    // Down-right 2 gives up-left 6, and up 7 gives down 3; 0 or 9 gives GridNone.
    if (d >= 1 && d <= 4)
        return GridDirection(d + 4);
    if (d >= 5 && d <= 8)
        return GridDirection(d - 4);
    return GridNone;
}

std::unique_ptr<Grid> CreateGrid(int gridType, int columns, int rows, float size)
{
    try {
        if (gridType == Grid::kHexPointy || gridType == Grid::kHexFlat) {
            const float s = size > 0.0f ? size : Grid::kDefaultHexSize;
            return std::make_unique<GridHex>(columns, rows, s, gridType == Grid::kHexPointy ? 1 : 0);
        }
        return std::make_unique<GridSquare>(columns, rows, size > 0.0f ? size : Grid::kDefaultSquareSize);
    } catch (const std::bad_alloc&) {
        // Running out of memory gives null, so callers must test the result.
        return nullptr;
    }
}
