#pragma once

// The match controller turns the player's cell clicks and drags into swaps
// of two neighbouring bricks, decides which swaps are allowed, finds and
// groups the lines of three or more, tells the level driver about them and
// lists every swap that would make a match. Every operation has an empty
// default, so an implementation overrides only what it needs.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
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

// The cell of the brick that would move, then the neighbour it moves into;
// empty when there is none. Its cells live inside it, so lists of moves are
// refilled without allocating.
class PossibleMove {
public:
    PossibleMove() = default;
    // Keeps the first two cells given.
    PossibleMove(std::initializer_list<GridCell> cells)
    {
        for (const GridCell& c : cells)
            if (m_count < 2)
                m_cells[m_count++] = c;
    }
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    void clear() { m_count = 0; }
    const GridCell& operator[](std::size_t i) const { return m_cells[i]; }
    const GridCell* begin() const { return m_cells; }
    const GridCell* end() const { return m_cells + m_count; }
    bool operator==(const PossibleMove& other) const
    {
        return m_count == other.m_count && std::equal(begin(), end(), other.begin());
    }

private:
    GridCell m_cells[2];
    std::size_t m_count = 0;
};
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
    // Gives the controller's lists room for a board of that many cells, so
    // that no match in play grows them; the level driver calls it at a level's
    // start.
    virtual void ReserveForBoard(std::size_t /*cells*/) {}
    virtual bool FindMatches(std::vector<MatchGroup>& /*groups*/, std::vector<GridCell>& /*cells*/) { return false; }
    virtual bool TakeBonusSwaps(std::vector<SwapRecord>& /*out*/) { return false; }
    virtual int ListPossibleMoves(std::vector<PossibleMove>& /*out*/) { return 0; }
};
