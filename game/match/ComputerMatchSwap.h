#pragma once

// The computer player that swaps. Each possible move is scored by the line
// the moved brick would make at its new cell and by what lies around that
// line: puzzled cells (the cells target) and chained bricks in the line
// weigh most, then blockers, puzzled cells and empty cells in the first ring
// around it, then what the second and third rings hold. A move and its
// reverse (the same swap) add up. One move in three fires a bonus brick on
// the board instead; after runs of plain moves (4, 8 with chance 2/3, always
// at 10) the hammer breaks a puzzled or chained cell. Its choices draw on
// the application's global random generator, so a fixed seed replays the
// same moves on the same board.

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "game/match/ComputerMatch.h"
#include "game/match/MatchController.h"

class GameMatch;
class MatchBoard;

struct ComputerMove {
    int32_t fromX = 0;
    int32_t fromY = 0;
    int32_t toX = 0;
    int32_t toY = 0;
    int32_t score = 0;
    // In the line: puzzled cells, chained bricks, bricks.
    int32_t P = 0;
    int32_t Cm = 0;
    int32_t N = 0;
    // First ring: boxed plus locked bricks (both count twice), puzzled
    // cells, chained bricks, empty cells.
    int32_t B1 = 0;
    int32_t Z1 = 0;
    int32_t C1 = 0;
    int32_t E1 = 0;
    // Second and third rings: puzzled cells, chained, locked, empty.
    int32_t Z23 = 0;
    int32_t C23 = 0;
    int32_t L23 = 0;
    int32_t E23 = 0;
};

class ComputerMatchSwap : public ComputerMatch {
public:
    // Cells as (column, row), ordered by column then row.
    using CellSet = std::set<std::pair<int, int>>;

    static constexpr int kHammerBonus = 1;

    // All three are borrowed from the level driver that owns this player.
    ComputerMatchSwap(MatchController& controller, MatchBoard& board, GameMatch& match);

    void MakeMove(std::vector<int>* scoreGrid) override;

    // The best of the listed moves (each: the moving brick's cell, then the
    // cell it moves into); ties among the best are broken at random.
    static ComputerMove ChooseMove(const MatchBoard& board, const std::vector<PossibleMove>& moves,
                                   std::vector<int>* scoreGrid);
    static void ScoreMove(const MatchBoard& board, ComputerMove& move);
    // The open cells around the set (diagonals included), without the set.
    static void ExpandRing(const MatchBoard& board, const CellSet& in, CellSet& out);
    // Fires the hammer at a puzzled plain brick, else a puzzled chained one,
    // else any chained one; false when there is none or the hammer refuses.
    static bool UseHammer(const MatchBoard& board, GameMatch& match);

    int GetPlainMoves() const { return m_plainMoves; }

private:
    bool FireBonusBrick();
    // With no swap left: clicks a bonus brick the player could fire, if any.
    bool FireUsableBonusBrick();

    MatchController& m_controller;
    MatchBoard& m_board;
    GameMatch& m_match;
    // Moves in a row that matched neither a puzzled cell nor a chained brick.
    int m_plainMoves = 0;
};
