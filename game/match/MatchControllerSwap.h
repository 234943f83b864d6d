#pragma once

// The rule that two neighbouring bricks are swapped. A swap is accepted when
// it makes a line of three or more, or when a bonus brick takes part (a
// magnet against stone or lava is refused but still handed on as a bonus
// swap); a wall between the cells refuses it with a push and keeps the
// selection.
//
// Lines are found only when every brick of the line is settled. A swap that
// made a line waits in the pending list until its group is found; one whose
// bricks have settled without its line (another effect broke the line
// first) is dropped at the next search, so that it is never credited with a
// later cascade that happens to cross its cells.

#include <vector>

#include "game/board/Lifetime.h"
#include "game/match/MatchController.h"

class BoardEffectLayer;
class MatchBoard;
class MatchBrick;

class MatchControllerSwap : public MatchController {
public:
    // The layer and the listener are borrowed and may be null (no effects,
    // no notifications). In touch mode a selection is shown on release.
    MatchControllerSwap(MatchBoard& board, BoardEffectLayer* effects, MatchControllerListener* listener,
                        bool touchMode = false);

    void OnCellUp(int column, int row) override;
    void OnCellDown(int column, int row) override;
    void OnCellDrag(int fromColumn, int fromRow, int toColumn, int toRow) override;
    void Update(float dt) override;
    // Also makes the groups FindMatches lends: one per three cells (a group
    // starts with a line of three cells no other group had), each with room
    // for every cell.
    void ReserveForBoard(std::size_t cells) override;
    bool FindMatches(std::vector<MatchGroup>& groups, std::vector<GridCell>& cells) override;
    bool TakeBonusSwaps(std::vector<SwapRecord>& out) override;
    int ListPossibleMoves(std::vector<PossibleMove>& out) override;

    // 1: the brick of a makes a line at b; 2: the brick of b makes one at a;
    // 0: no line.
    int SwapMakesMatch(const GridCell& a, const GridCell& b, bool settledOnly) const;
    // Cells after `start` in direction d that continue a line of `kind`.
    int CountRun(int32_t kind, const GridCell& start, const GridCell& excluded, int d, bool settledOnly) const;

    const std::vector<SwapRecord>& GetPendingSwaps() const { return m_pending; }
    const std::vector<SwapRecord>& GetBonusSwaps() const { return m_bonusSwaps; }

private:
    void TrySwap(const GridCell& target);
    void AddEffect(const GridCell& selected, const GridCell& target, MatchBrick& b1, MatchBrick& b2, int mode);
    // Whether a run of `kind` may start at the cell: a brick that can be
    // matched and not a bonus, faller or statue kind.
    bool CanStartRun(int32_t kind, const GridCell& start, bool settledOnly) const;
    // CountRun from a cell that can start one.
    int CountFollowing(int32_t kind, const GridCell& start, const GridCell& excluded, int d, bool settledOnly) const;
    int LabelLines(std::vector<int>& labels) const;
    void CreditGroups(const std::vector<MatchGroup>& groups, std::vector<GridCell>& cells);
    void DropSettledSwaps();

    MatchBoard& m_board;
    MatchControllerListener* m_listener;
    std::vector<SwapRecord> m_pending;
    // Scratch storage of FindMatches and LabelLines, kept between passes.
    std::vector<int> m_labels;
    // Groups a caller's list of FindMatches no longer needed, with their storage.
    std::vector<MatchGroup> m_spareGroups;
    mutable std::vector<GridCell> m_line;
    // Scratch storage of CreditGroups: the swaps a pass matched.
    std::vector<SwapRecord> m_matchedScratch;
    // Scratch storage of ListPossibleMoves.
    std::vector<SwapRecord> m_moveScratch;
    std::vector<SwapRecord> m_bonusSwaps;
    BoardEffectLayer* m_effects;
    LifeWatch m_effectsLife;
    bool m_touchMode;
};
