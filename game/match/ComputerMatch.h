#pragma once

// The computer player: while the level driver's auto-play flag is on, the
// driver asks it for one move each time the board comes to rest. It plays
// through the same doors as a person (clicks on the swap controller, or the
// hammer through the driver), so swaps, matches and statistics run as for a
// player. Implemented by ComputerMatchSwap; GameMatch owns one per level.

#include <vector>

class ComputerMatch {
public:
    virtual ~ComputerMatch() = default;
    // Plays one move. When a score grid is given it is filled with each
    // cell's best move score (columns x rows, index column + columns x row).
    virtual void MakeMove(std::vector<int>* scoreGrid) = 0;
};
