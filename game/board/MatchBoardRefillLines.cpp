// Where a new brick comes to rest and whether it lines up there: a refill
// that must not start another match asks this of each colour it may give.
// The board is read as it will stand once every column has closed up: in a
// run of open cells without walls or bricks that cannot fall, the bricks keep
// their order and sink to the bottom of the run, and the cells left at its
// top wait for later refills, which answer for themselves.

#include "game/board/MatchBoard.h"
#include "game/grid/Grid.h"

namespace {

// Whether the cell belongs to the same falling run as the one above it.
bool RunGoesOn(const MatchBoard& board, int column, int row)
{
    if (!board.IsOpenCell(column, row, false) || board.GetWallBetween({column, row - 1}, {column, row}) != 0)
        return false;
    return board.IsEmptyCell(column, row) || board.CanSwapBrick(column, row, false);
}

bool Falls(const MatchBoard& board, int column, int row)
{
    return board.IsOpenCell(column, row, false) &&
           (board.IsEmptyCell(column, row) || board.CanSwapBrick(column, row, false));
}

// The lowest cell of the falling run through the cell.
int RunBottom(const MatchBoard& board, int column, int row)
{
    int bottom = row;
    while (RunGoesOn(board, column, bottom + 1))
        ++bottom;
    return bottom;
}

// The cell whose brick stands in (column, row) once the run has closed up;
// {-1, -1} when a later refill fills it. A brick that cannot fall stays.
GridCell BrickAfterClosing(const MatchBoard& board, int column, int row)
{
    if (!Falls(board, column, row))
        return {column, row};
    const int bottom = RunBottom(board, column, row);
    int below = bottom - row;  // bricks that sink under this cell
    for (int r = bottom;; --r) {
        if (!board.IsEmptyCell(column, r) && below-- == 0)
            return {column, r};
        if (r == 0 || !Falls(board, column, r - 1) || board.GetWallBetween({column, r - 1}, {column, r}) != 0)
            return {-1, -1};
    }
}

}  // namespace

bool MatchBoard::RefillLinesUp(int column, int row, int32_t kind) const
{
    if (!m_grid || !IsInside(column, row))
        return false;
    // The new brick tops the bricks of its run once they have sunk.
    const int bottom = RunBottom(*this, column, row);
    int landing = bottom;
    for (int r = row + 1; r <= bottom; ++r)
        landing -= IsEmptyCell(column, r) ? 0 : 1;
    const GridCell at{column, landing};
    for (int d = 1; d <= 4; ++d) {
        if (!IsValidDirection(d))
            continue;
        int count = 0;
        for (const int dir : {int(OppositeDirection(d)), d}) {
            GridCell from = at;
            for (int step = 0; step < 2; ++step) {
                GridCell next;
                if (!Step(from, next, dir))
                    break;
                from = next;
                const bool sameRunAbove = next.column == column && next.row < landing && next.row >= row;
                const GridCell brick =
                    sameRunAbove ? GridCell{-1, -1} : BrickAfterClosing(*this, next.column, next.row);
                if (brick.column < 0 || !ExtendsLine(brick.column, brick.row, kind, false))
                    break;
                ++count;
            }
        }
        if (count >= 2)
            return true;
    }
    return false;
}
