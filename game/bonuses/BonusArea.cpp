#include "game/bonuses/BonusArea.h"

#include <algorithm>
#include <cstdlib>

#include "game/board/MatchBoard.h"

namespace {

// Axial coordinates (q, s) of a cell and back, for the two hexagonal
// layouts: rows offset (odd rows shifted) or columns offset.
struct Axial {
    int q;
    int s;
};

Axial ToAxial(int gridType, int column, int row)
{
    if (gridType == Grid::kHexPointy)
        return {column - (row - (row & 1)) / 2, row};
    return {column, row - (column - (column & 1)) / 2};
}

GridCell FromAxial(int gridType, Axial a)
{
    if (gridType == Grid::kHexPointy)
        return {a.q + (a.s - (a.s & 1)) / 2, a.s};
    return {a.q, a.s + (a.q - (a.q & 1)) / 2};
}

void Keep(const MatchBoard& board, const GridCell& c, std::vector<GridCell>& out)
{
    if (board.IsOpenCell(c.column, c.row, true))
        out.push_back(c);
}

}  // namespace

std::vector<GridCell> CollectArea(const MatchBoard& board, int column, int row, int radius)
{
    std::vector<GridCell> out;
    CollectArea(board, column, row, radius, out);
    return out;
}

std::size_t AreaCellsAtMost(int radius)
{
    if (radius < 0)
        return 0;
    // The hexagonal count is the larger one.
    const std::size_t r = std::size_t(radius);
    return 3 * r * r + 3 * r + 1;
}

void CollectArea(const MatchBoard& board, int column, int row, int radius, std::vector<GridCell>& out)
{
    out.clear();
    if (radius < 0)
        return;
    out.reserve(AreaCellsAtMost(radius));
    const int type = board.GetGridType();
    if (type == Grid::kSquare) {
        for (int y = row - radius; y <= row + radius; ++y)
            for (int x = column - radius; x <= column + radius; ++x)
                if (std::abs(x - column) + std::abs(y - row) <= radius)
                    Keep(board, {x, y}, out);
    } else if (type == Grid::kHexPointy || type == Grid::kHexFlat) {
        const Axial centre = ToAxial(type, column, row);
        for (int dq = -radius; dq <= radius; ++dq) {
            // Within a ring of q the rows run from the largest down; on the
            // columns-offset layout the row of a cell is s plus a fixed
            // shift, so a descending s is a descending row too.
            const int high = std::min(radius, radius - dq);
            const int low = std::max(-radius, -radius - dq);
            for (int ds = high; ds >= low; --ds)
                Keep(board, FromAxial(type, {centre.q + dq, centre.s + ds}), out);
        }
    }
}
