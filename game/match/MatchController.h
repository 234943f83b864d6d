#pragma once

// The match controller turns the player's cell clicks and drags into swaps
// of two neighbouring bricks, decides which swaps are allowed, finds and
// groups the lines of three or more, tells the level driver about them and
// lists every swap that would make a match. Every operation has an empty
// default, so an implementation overrides only what it needs.

#include <cstdint>
#include <tuple>
#include <vector>

#include "game/grid/Grid.h"

// A swap: the target cell (clicked second), then the selected cell (clicked
// first); ordered as the tuple of the four numbers.
struct SwapRecord {
    int32_t targetColumn = 0;
    int32_t targetRow = 0;
    int32_t selectedColumn = 0;
    int32_t selectedRow = 0;

    GridCell Target() const { return {targetColumn, targetRow}; }
    GridCell Selected() const { return {selectedColumn, selectedRow}; }
    bool operator==(const SwapRecord&) const = default;
    auto operator<=>(const SwapRecord&) const = default;
};

// The cell of the brick that would move, then the neighbour it moves into.
using PossibleMove = std::vector<GridCell>;
using MatchGroup = std::vector<GridCell>;

// Implemented by the level driver (GameMatch).
class MatchControllerListener {
public:
    virtual ~MatchControllerListener() = default;
    // The player's swaps made groups of `total` cells in all.
    virtual void OnSwapMatched(const GridCell& /*cell*/, int /*total*/) {}
    // A group that no pending swap made.
    virtual void OnMatch(const GridCell& /*cell*/, int /*size*/) {}
    virtual void OnWrongSwap(const GridCell& /*cell*/) {}
    // 1: a cell was selected; 2: the selected cell was clicked again.
    virtual void OnCellAction(const GridCell& /*cell*/, int /*action*/) {}
};

class MatchController {
public:
    virtual ~MatchController() = default;
    virtual void OnCellEnter(int /*column*/, int /*row*/) {}
    virtual void OnCellLeave(int /*column*/, int /*row*/) {}
    virtual void OnCellUp(int /*column*/, int /*row*/) {}
    virtual void OnCellDown(int /*column*/, int /*row*/) {}
    virtual void OnCellDrag(int /*fromColumn*/, int /*fromRow*/, int /*toColumn*/, int /*toRow*/) {}
    virtual void Update(float /*dt*/) {}
    virtual bool FindMatches(std::vector<MatchGroup>& /*groups*/, std::vector<GridCell>& /*cells*/) { return false; }
    virtual bool TakeBonusSwaps(std::vector<SwapRecord>& /*out*/) { return false; }
    virtual int ListPossibleMoves(std::vector<PossibleMove>& /*out*/) { return 0; }
};
