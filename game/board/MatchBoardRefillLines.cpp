// Where a new brick comes to rest and whether it lines up there: a refill
// that must not start another match asks this of each colour it may give.

#include <vector>

#include "game/board/MatchBoard.h"
#include "game/grid/Grid.h"

namespace {

// The bricks below a spawn cell fall as one column: they keep their order and
// close up at the bottom of the run of open cells, the new brick on top.
struct ClosedColumn {
    int column = -1;
    // The new brick's cell once the column has closed up.
    int landing = -1;
    // The cells whose bricks fill the rows below the landing cell, top down.
    std::vector<int> rowsBelow;
};

ClosedColumn CloseColumn(const MatchBoard& board, int column, int row)
{
    ClosedColumn closed;
    closed.column = column;
    int bottom = row;
    for (int r = row + 1; board.IsOpenCell(column, r, false); ++r) {
        if (board.GetWallBetween({column, r - 1}, {column, r}) != 0)
            break;
        if (!board.IsEmptyCell(column, r)) {
            // A brick that cannot fall holds up everything above it.
            if (!board.CanSwapBrick(column, r, false))
                break;
            closed.rowsBelow.push_back(r);
        }
        bottom = r;
    }
    closed.landing = bottom - int(closed.rowsBelow.size());
    return closed;
}

// Whether the line in direction d from the landing cell goes on through the
// next cell; the spawn column is read as it will stand once closed up.
bool LineGoesOn(const MatchBoard& board, const ClosedColumn& closed, const GridCell& at, int32_t kind)
{
    if (at.column != closed.column)
        return board.ExtendsLine(at.column, at.row, kind, false);
    if (at.row < closed.landing)
        return false;  // still empty: later refills answer for those cells
    const size_t i = size_t(at.row - closed.landing - 1);
    if (i >= closed.rowsBelow.size())
        return false;
    return board.ExtendsLine(closed.column, closed.rowsBelow[i], kind, false);
}

}  // namespace

bool MatchBoard::RefillLinesUp(int column, int row, int32_t kind) const
{
    if (!m_grid || !IsInside(column, row))
        return false;
    const ClosedColumn closed = CloseColumn(*this, column, row);
    const GridCell landing{column, closed.landing};
    for (int d = 1; d <= 4; ++d) {
        if (!IsValidDirection(d))
            continue;
        int count = 0;
        for (const int dir : {int(OppositeDirection(d)), d}) {
            GridCell at = landing;
            for (int step = 0; step < 2; ++step) {
                GridCell next;
                if (!Step(at, next, dir) || !LineGoesOn(*this, closed, next, kind))
                    break;
                at = next;
                ++count;
            }
        }
        if (count >= 2)
            return true;
    }
    return false;
}
