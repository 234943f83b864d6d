#pragma once

// The cells a blast of radius r reaches from a cell: on a square grid the
// diamond |dx| + |dy| <= r (at most 2r^2 + 2r + 1 cells, row by row from the
// top, columns ascending); on hexagonal grids every cell within r steps (at
// most 3r^2 + 3r + 1), in rings of axial q from -r to r, rows from the
// largest down. Only cells that exist are kept (ground does not count).

#include <cstddef>
#include <vector>

#include "game/grid/Grid.h"

class MatchBoard;

std::vector<GridCell> CollectArea(const MatchBoard& board, int column, int row, int radius);
// The same into `out` (emptied first), which keeps its storage from call to
// call: a bonus going off in play costs no allocation once `out` has room for
// AreaCellsAtMost(radius).
void CollectArea(const MatchBoard& board, int column, int row, int radius, std::vector<GridCell>& out);
// The most cells an area of that radius holds on any grid (0 below 0).
std::size_t AreaCellsAtMost(int radius);
