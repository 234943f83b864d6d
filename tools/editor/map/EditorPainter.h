#pragma once

// The painting rules of the level editor: how a brush merges into a cell of
// the edited map, how a right-button press erases, how numbered paths stay
// one chain of neighbours, and which cell's bits keep a wall. Pure rules over
// a LevelMap and the editor's Grid; the screen supplies the brush and the
// edge under the pointer.
//
// Cell fields (LevelCell): brick flags 2/4 chains, 8..64 boxes, 128/256
// lockers, 512/1024 ice; cell flag 4 locked; ground flags 4 gold, 8 lava
// ground; wall bits as EditorWall names them. Each edge lives in the bits
// of the cell to its left or above it.

#include <cstdint>

#include "game/grid/Grid.h"
#include "game/level/LevelMap.h"
#include "tools/editor/map/EditorBrush.h"

// The bits of LevelCell::walls: a wall or a bamboo wall on the right edge,
// the lower edge (square grids) or lower-right edge (hexagons), and the
// lower-left edge (hexagons).
namespace EditorWall {
enum : int32_t {
    Right = 1,
    Lower = 2,
    LowerLeft = 4,
    BambooRight = 8,
    BambooLower = 16,
    BambooLowerLeft = 32,
};
}  // namespace EditorWall

// What a paint asks of the panel afterwards.
struct PaintOutcome {
    // The teleport-in id the brush should offer next; -1 leaves it.
    int nextTeleportIn = -1;
    // The brush held, or reached, the last teleport id a level keeps.
    bool teleportIdsExhausted = false;
};

class EditorPainter {
public:
    // Both borrowed for the painter's life.
    EditorPainter(LevelMap& map, const Grid& grid) : m_map(map), m_grid(grid) {}

    // Merges the brush into the cell, then paints its path and its wall on
    // the edge `edge` (the grid direction of the edge under the pointer, 0
    // for none). A teleport entrance exists once: painting id t takes it from
    // every other cell and offers t + 1 next, up to 20. A teleport id outside
    // what a level file keeps is not painted.
    PaintOutcome PaintCell(int column, int row, const EditorBrush& brush, int edge);
    // Clears every field the brush does not leave as it is (fields at -1
    // stay), cuts the cell's path and removes the wall on the edge.
    void EraseCell(int column, int row, const EditorBrush& brush, int edge);

    // c > 0 adds the cell to path c when it continues the chain (from its
    // end, or from an inner cell, which cuts the chain there first); c == 0
    // cuts the cell's path at the cell; c < 0 does nothing.
    void PaintPath(int column, int row, int c);
    // w: -1 nothing, 0 removes both kinds, 1 wall, 2 bamboo wall.
    void PaintWall(int column, int row, int w, int edge);

    // The highest path order of path p (0 when it has no cell).
    int GetPathEnd(int p) const;

private:
    LevelMap& m_map;
    const Grid& m_grid;
};
