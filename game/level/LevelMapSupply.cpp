// The level-start tests on map cells: which empty cells begin with a brick.

#include <cstddef>
#include <vector>

#include "game/kinds/BrickKinds.h"
#include "game/level/LevelMap.h"

namespace {

constexpr int kSquare = 1;
constexpr int kHexPointy = 2;

}  // namespace

// A null from CellAt and a cell of level 0 both count as absent. A cell with an obstacle still
// exists, which is what sets this test apart from IsOpen.
bool LevelMap::Exists(int column, int row) const
{
    const LevelCell* c = CellAt(column, row);
    return c && c->cellLevel != 0;
}

bool LevelMap::IsOpen(int column, int row) const
{
    const LevelCell* c = CellAt(column, row);
    return c && c->cellLevel != 0 && c->groundType == 0;
}

// Stricter than IsOpen: the cell must also accept a brick, and the brick in it must be swappable,
// or the supply search stops here.
bool LevelMap::IsPassable(int column, int row) const
{
    const LevelCell* c = CellAt(column, row);
    return c && c->cellLevel != 0 && c->groundType == 0 && (c->cellFlags & kCellFlagNoBrick) == 0 &&
           IsSwappableBrick(c->kind, c->brickFlags);
}

bool LevelMap::IsSpawnCell(int gridType, int c, int r) const
{
    if (gridType == kSquare) {
        // A square cell spawns when nothing exists straight above and neither upper diagonal is
        // open. An obstacle on a diagonal does not prevent it.
        if (Exists(c, r - 1) || IsOpen(c + 1, r - 1))
            return false;
        return !IsOpen(c - 1, r - 1);
    }
    if (gridType == kHexPointy) {
        // Hex rows are staggered: an odd row has c and c + 1 above it, an even row c - 1 and c.
        // Cell (2, 3) therefore looks at (2, 2) and (3, 2).
        if (r & 1) {
            if (Exists(c + 1, r - 1) && Exists(c, r - 1))
                return false;
            return !IsOpen(c + 1, r - 1) && !IsOpen(c, r - 1);
        }
        if ((Exists(c - 1, r - 1) && Exists(c, r - 1)) || IsOpen(c - 1, r - 1))
            return false;
        return !IsOpen(c, r - 1);
    }
    return true;
}

bool LevelMap::HasSupplyPath(int gridType, int column, int row) const
{
    // Each cell's answer is kept: the search climbs up to three ways per row,
    // which without the memory grows as 3^rows on a board full of obstacles.
    std::vector<int8_t> memo(m_cells.size(), -1);
    return HasSupplyPathFrom(gridType, column, row, memo);
}

bool LevelMap::HasSupplyPathFrom(int gridType, int c, int r, std::vector<int8_t>& memo) const
{
    const LevelCell* cell = CellAt(c, r);
    if (!cell || cell->cellLevel == 0 || cell->groundType >= 1 || !IsPassable(c, r))
        return false;
    // A reference into memo, where -1 means not yet known. It survives the recursion because no
    // call resizes the vector.
    int8_t& known = memo[std::size_t(r) * std::size_t(m_width) + std::size_t(c)];
    if (known >= 0)
        return known != 0;
    // Each step goes to row r - 1, so the search cannot loop.
    bool found = IsSpawnCell(gridType, c, r) || HasSupplyPathFrom(gridType, c, r - 1, memo);
    if (!found && gridType == kSquare)
        found = HasSupplyPathFrom(gridType, c - 1, r - 1, memo) || HasSupplyPathFrom(gridType, c + 1, r - 1, memo);
    else if (!found && gridType == kHexPointy)
        found = HasSupplyPathFrom(gridType, (r & 1) ? c + 1 : c - 1, r - 1, memo);
    known = found ? 1 : 0;
    return found;
}

bool LevelMap::IsInitiallyFilled(int column, int row, int gridType) const
{
    const LevelCell* c = CellAt(column, row);
    if (!c)
        return false;
    // Held bricks and obstacles count as filled before the no-brick flag is read, so they need no
    // path.
    if (c->brickFlags & (BrickFlag::Lockers | BrickFlag::Chains | BrickFlag::Boxes | BrickFlag::Ices))
        return true;
    if (c->groundType > 0)
        return true;
    if (c->cellFlags & kCellFlagNoBrick)
        return false;
    return HasSupplyPath(gridType, column, row);
}
