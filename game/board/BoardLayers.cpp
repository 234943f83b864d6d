/*
 * Works out, for one cell at a time, which wall pictures and ground edges show, reading the board
 * and changing nothing. Each cell handles just its right and lower walls, so a wall between two
 * cells is drawn by one of them. Ground edges come in two passes, which the caller asks for
 * separately.
 */
#include "game/board/BoardLayers.h"

#include "game/board/MatchBoard.h"

namespace {

constexpr float kPi = 3.14159265f;

// The wall type a side shows: 1 when any type-1 bit is among its bits.
int TypeOf(int bits)
{
    // Bits 1, 2 and 4 are type 1 and bits 8, 16 and 32 type 2, for the right, lower and lower-left
    // side in turn. Right-side bits 0x09 hold both types and give 1; 0x08 alone gives 2.
    return (bits & 0x07) ? 1 : 2;
}

}  // namespace

std::vector<WallPlacement> GetWallPlacements(const MatchBoard& board, int column, int row)
{
    std::vector<WallPlacement> out;
    const int type = board.GetGridType();
    if (!board.IsInside(column, row) || (type != 1 && type != 2))
        return out;
    const int walls = board.GetBoardCell(column, row).walls;
    const Grid& grid = *board.GetGrid();
    const Opal::Vector2 centre = grid.GetCellCenter(column, row);
    const float halfWidth = float(grid.GetCellWidth() / 2);
    const float halfHeight = float(grid.GetCellHeight() / 2);
    auto clear = [&board](int c, int r) { return board.GetGroundLevel(c, r, true) == 0; };

    const int right = walls & 0x09;
    if (right && clear(column + 1, row) && !board.HasLocker(column + 1, row))
        out.push_back({{centre.x + halfWidth, centre.y}, 0.0f, TypeOf(right)});
    const int lower = walls & 0x12;
    if (type == 1) {
        // The unrotated picture stands upright, as on a right side, so a lower side needs a
        // quarter turn.
        if (lower && clear(column, row + 1))
            out.push_back({{centre.x, centre.y + halfHeight}, kPi / 2.0f, TypeOf(lower)});
        return out;
    }
    // Pointy-top: odd rows sit half a cell to the right.
    const int lowerLeftColumn = (row & 1) ? column : column - 1;
    // From column 3, the lower neighbours are columns 2 and 3 when the row is even, 3 and 4 when
    // it is odd.
    if (lower && clear(lowerLeftColumn + 1, row + 1))
        out.push_back({{centre.x + 16.0f, centre.y + 28.0f}, -kPi / 3.0f, TypeOf(lower)});
    const int lowerLeft = walls & 0x24;
    if (lowerLeft && clear(lowerLeftColumn, row + 1))
        out.push_back({{centre.x - 16.0f, centre.y + 28.0f}, kPi / 3.0f, TypeOf(lowerLeft)});
    return out;
}

std::vector<int> GetGroundEdgeSlots(const MatchBoard& board, int column, int row, int pass)
{
    std::vector<int> slots;
    if (!board.IsInside(column, row))
        return slots;
    const MatchGround& ground = board.GetBoardCell(column, row).ground;
    const int level = ground.GetLevel(true);
    if (level == 0 || level >= 4 || (ground.GetFlags() & GroundFlag::Lava))
        return slots;
    auto shown = [&board](int c, int r) { return board.GetShownGroundLevel(c, r, true); };
    // Side edges don't depend on the grid type, while pass 2 gives nothing for grids other than 1
    // and 2.
    if (pass == 1) {
        if (shown(column + 1, row) < 1)
            slots.push_back(12);
        if (shown(column - 1, row) < 1)
            slots.push_back(15);
        return slots;
    }
    if (pass != 2)
        return slots;
    auto openBelow = [&shown](int c, int r) { return shown(c, r) == 0 || shown(c, r) == 4; };
    const int type = board.GetGridType();
    if (type == 1) {
        if (shown(column, row - 1) < 1)
            slots.push_back(10);
        if (openBelow(column, row + 1))
            slots.push_back(13);
    } else if (type == 2) {
        // The same half-cell shift serves the rows above and below: left is the upper-left and
        // lower-left column, left + 1 the right one.
        const int left = (row & 1) ? column : column - 1;
        if (shown(left, row - 1) < 1)
            slots.push_back(10);
        if (shown(left + 1, row - 1) < 1)
            slots.push_back(11);
        if (openBelow(left + 1, row + 1))
            slots.push_back(14);
        if (openBelow(left, row + 1))
            slots.push_back(13);
    }
    return slots;
}
