/*
 * Turns presses and drags into brick swaps and finds the lines that swapped or fallen bricks make.
 * TrySwap judges a swap before anything moves; one that makes a line is exchanged and kept in
 * m_pending, and FindMatches later credits the groups it finds to those records or reports them as
 * matches of their own. Swaps that involve a bonus brick also go to m_bonusSwaps and wait there
 * for TakeBonusSwaps. The swap test, the line search and the listing of moves share the same run
 * counting, and the working lists are members so that their storage is reused.
 */
#include "game/match/MatchControllerSwap.h"

#include <algorithm>

#include "game/board/BoardEffectLayer.h"
#include "game/board/MatchBoard.h"
#include "game/kinds/BrickKinds.h"

namespace {

bool Contains(const MatchGroup& group, const GridCell& cell)
{
    return std::find(group.begin(), group.end(), cell) != group.end();
}

}  // namespace

MatchControllerSwap::MatchControllerSwap(MatchBoard& board, BoardEffectLayer* effects,
                                         MatchControllerListener* listener, bool touchMode)
    : m_board(board),
      m_listener(listener),
      m_effects(effects),
      m_effectsLife(effects ? effects->GetLife() : LifeWatch()),
      m_touchMode(touchMode)
{}

void MatchControllerSwap::ReserveForBoard(std::size_t cells)
{
    m_labels.reserve(cells);
    m_line.reserve(cells);
    m_pending.reserve(cells);
    m_matchedScratch.reserve(cells);
    m_bonusSwaps.reserve(cells);
    // A line has at least three cells, hence one spare group per three cells: a board of 81 gets
    // 27 groups, each with room for all 81 cells.
    m_spareGroups.reserve(cells / 3);
    while (m_spareGroups.size() < cells / 3) {
        m_spareGroups.emplace_back();
        m_spareGroups.back().reserve(cells);
    }
}

// --- input ---------------------------------------------------------------------

void MatchControllerSwap::OnCellDown(int column, int row)
{
    if (m_board.CanMoveBrick(column, row, true))
        TrySwap({column, row});
    else
        m_board.ClearSelection();
}

void MatchControllerSwap::OnCellDrag(int fromColumn, int fromRow, int toColumn, int toRow)
{
    // The starting cell serves only for the neighbour test. TrySwap takes the selected cell as the
    // other half of the swap, so a drag without a selection does nothing.
    if (!m_board.AreNeighbours({fromColumn, fromRow}, {toColumn, toRow}, false) || !m_board.HasSelection())
        return;
    if (m_board.CanMoveBrick(toColumn, toRow, true))
        TrySwap({toColumn, toRow});
    else
        m_board.ClearSelection();
}

void MatchControllerSwap::OnCellUp(int column, int row)
{
    int c = 0;
    int r = 0;
    // In touch mode TrySwap selects with a false last argument and reports nothing; the release
    // completes this by selecting the same cell again with true and reporting action 1.
    if (!m_touchMode || !m_board.GetSelected(c, r))
        return;
    m_board.Select(c, r, true);
    if (m_listener)
        m_listener->OnCellAction({column, row}, 1);
}

void MatchControllerSwap::Update(float)
{
    int c = 0;
    int r = 0;
    // A selected brick can stop being movable between two clicks; dropping the selection here
    // keeps it from lingering on such a cell.
    if (m_board.GetSelected(c, r) && !m_board.CanMoveBrick(c, r, true))
        m_board.ClearSelection();
}

void MatchControllerSwap::AddEffect(const GridCell& selected, const GridCell& target, MatchBrick& b1, MatchBrick& b2,
                                    int mode)
{
    // The pointer alone does not show whether the layer still exists, so its life is checked
    // before each use.
    if (m_effects && m_effectsLife.IsAlive())
        m_effects->AddSwap(m_board, m_board.GetCellCenter(selected.column, selected.row),
                           m_board.GetCellCenter(target.column, target.row), b1, b2, SwapEffectMode(mode));
}

void MatchControllerSwap::TrySwap(const GridCell& t)
{
    GridCell s{-1, -1};
    const bool hasSelection = m_board.GetSelected(s.column, s.row);
    const bool selectedUsable =
        hasSelection && m_board.CanMoveBrick(s.column, s.row, true) && m_board.CanSwapBrick(s.column, s.row, true);
    const bool targetUsable =
        m_board.CanMoveBrick(t.column, t.row, true) && m_board.CanSwapBrick(t.column, t.row, true);
    // Only two usable neighbouring bricks are treated as a swap. Any other press falls through and
    // changes the selection instead.
    if (selectedUsable && targetUsable && m_board.AreNeighbours(s, t, false)) {
        MatchBrick& b1 = m_board.GetBrick(s.column, s.row);
        MatchBrick& b2 = m_board.GetBrick(t.column, t.row);
        // A wall stops the swap before any match is looked for. This return leaves the selection
        // as it is, unlike the end of the swap branch.
        if (m_board.GetWallBetween(s, t) != 0) {
            AddEffect(s, t, b1, b2, int(SwapEffectMode::Push));
            if (m_listener)
                m_listener->OnWrongSwap(s);
            return;
        }
        // Read before any exchange, because the bonus test at the end of this branch needs the
        // kinds as they were when the player chose them.
        const int32_t k1 = b1.GetKind(false);
        const int32_t k2 = b2.GetKind(false);
        // Asked while both bricks are still in their old cells; SwapMakesMatch works out the
        // result as if they had changed places.
        const int match = SwapMakesMatch(s, t, true);
        if (match == 1 || match == 2) {
            m_board.SwapBricks(s, t, true);
            AddEffect(s, t, b1, b2, int(SwapEffectMode::Exchange));
            // Kept until a line search finds a group at either cell, or both cells have settled
            // without one.
            m_pending.push_back({t.column, t.row, s.column, s.row});
        } else {
            const bool anyBonus = IsBonusKind(k1) || IsBonusKind(k2);
            const bool magnetOnStone = (k1 == BrickKind::Magnet || k2 == BrickKind::Magnet) &&
                                       ((k1 >= BrickKind::Stone1 && k1 <= BrickKind::Lava) ||
                                        (k2 >= BrickKind::Stone1 && k2 <= BrickKind::Lava));
            // Without a line, two plain bricks go there and back and count as a wrong swap. A
            // bonus brick beside a plain one is exchanged all the same, but gets no pending record
            // since no line is expected.
            if (!anyBonus || magnetOnStone) {
                AddEffect(s, t, b1, b2, int(SwapEffectMode::ThereAndBack));
                if (m_listener)
                    m_listener->OnWrongSwap(s);
            } else {
                m_board.SwapBricks(s, t, true);
                AddEffect(s, t, b1, b2, int(SwapEffectMode::Exchange));
            }
        }
        // A magnet refused against stone or lava is still fired on that kind.
        if (IsBonusKind(k1) || IsBonusKind(k2))
            m_bonusSwaps.push_back({t.column, t.row, s.column, s.row});
        m_board.ClearSelection();
        return;
    }
    // A second press on the selected cell takes the selection back.
    if (hasSelection && s == t) {
        m_board.ClearSelection();
        if (m_listener)
            m_listener->OnCellAction(t, 2);
        return;
    }
    // Reached when nothing was selected, the pressed cell is not a neighbour, or one of the bricks
    // cannot be swapped: the selection moves to the pressed cell.
    m_board.ClearSelection();
    if (m_board.CanMoveBrick(t.column, t.row, true))
        m_board.Select(t.column, t.row, !m_touchMode);
    if (!m_touchMode && m_listener)
        m_listener->OnCellAction(t, 1);
}

// --- lines -----------------------------------------------------------------------

bool MatchControllerSwap::CanStartRun(int32_t kind, const GridCell& start, bool settledOnly) const
{
    // Tests the cell and the kind separately, because for a planned swap the kind belongs to the
    // brick that would arrive, not to the one lying there.
    if (kind == 0 || !m_board.IsBonusTarget(start.column, start.row, settledOnly))
        return false;
    return !(kind >= BrickKind::BonusFirst && kind <= BrickKind::Faller) && !IsStatueKind(kind);
}

int MatchControllerSwap::CountRun(int32_t kind, const GridCell& start, const GridCell& excluded, int d,
                                  bool settledOnly) const
{
    return CanStartRun(kind, start, settledOnly) ? CountFollowing(kind, start, excluded, d, settledOnly) : 0;
}

int MatchControllerSwap::CountFollowing(int32_t kind, const GridCell& start, const GridCell& excluded, int d,
                                        bool settledOnly) const
{
    // Counts the cells after `start` and not `start` itself, so 2 means a line of three. It does
    // not check whether a run may start; that is left to CountRun or the caller.
    GridCell at;
    if (!m_board.Step(start, at, d))
        return 0;
    int n = 0;
    // `excluded` is the cell the moving brick comes from. That brick still lies there during the
    // test and would otherwise be counted twice.
    while (at != excluded && m_board.ExtendsLine(at.column, at.row, kind, settledOnly)) {
        ++n;
        GridCell next;
        if (!m_board.Step(at, next, d))
            break;
        at = next;
    }
    return n;
}

int MatchControllerSwap::SwapMakesMatch(const GridCell& a, const GridCell& b, bool settledOnly) const
{
    const int32_t k1 = m_board.GetReportedKind(a.column, a.row);
    const int32_t k2 = m_board.GetReportedKind(b.column, b.row);
    // Each of the four directions is joined with its opposite, which covers both sides of the
    // landing cell.
    for (int d = 1; d <= 4; ++d) {
        if (!m_board.IsValidDirection(d))
            continue;
        const int back = OppositeDirection(d);
        // The brick of `a` is tried in cell `b`. One equal brick on each side gives 1 + 1 = 2, a
        // line of three with the moved brick in the middle. The result 1 names the brick of `a`, 2
        // that of `b`.
        const int n = CountRun(k1, b, a, d, settledOnly);
        if (n >= 2 || n + CountRun(k1, b, a, back, settledOnly) >= 2)
            return 1;
        const int m = CountRun(k2, a, b, d, settledOnly);
        if (m >= 2 || m + CountRun(k2, a, b, back, settledOnly) >= 2)
            return 2;
    }
    return 0;
}

// Gives every cell of a line a positive label, stored by row * columns + column; 0 means no line.
// Lines that cross share a label and so become one group. Returns the highest label given.
int MatchControllerSwap::LabelLines(std::vector<int>& labels) const
{
    const int columns = m_board.GetColumns();
    const int rows = m_board.GetRows();
    const GridCell none{-1, -1};
    labels.assign(size_t(columns) * size_t(rows), 0);
    if (columns <= 0 || rows <= 0)
        return 0;
    // The grid's directions never change: the backward ones it steps are
    // asked once per search, not once per cell.
    int directions[4] = {};
    int directionCount = 0;
    for (int d = 5; d <= 8; ++d)
        if (m_board.IsValidDirection(d))
            directions[directionCount++] = d;
    int counter = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const GridCell cell{c, r};
            const int32_t kind = m_board.GetReportedKind(c, r);
            // No line starts at a cell that cannot start a settled run; one
            // that can also starts a run of bricks that need not be settled.
            if (!CanStartRun(kind, cell, true))
                continue;
            for (int i = 0; i < directionCount; ++i) {
                const int d = directions[i];
                const int settled = CountFollowing(kind, cell, none, d, true);
                // A line with a brick still falling waits until it lands.
                if (settled < 2 || settled != CountFollowing(kind, cell, none, d, false))
                    continue;
                std::vector<GridCell>& line = m_line;
                line.clear();
                int label = 0;
                for (GridCell at = cell; m_board.ExtendsLine(at.column, at.row, kind, true);) {
                    line.push_back(at);
                    const int l = labels[size_t(at.row) * size_t(columns) + size_t(at.column)];
                    // The first label met on the line wins. In a line of four, both the cell with
                    // two followers and the one with three get this far; the later of them finds
                    // the other's label and reuses it, so the line stays one group.
                    if (label == 0 && l != 0)
                        label = l;
                    GridCell next;
                    if (!m_board.Step(at, next, d))
                        break;
                    at = next;
                }
                if (label == 0)
                    label = ++counter;
                // Written only after the whole line has been walked, since the label to reuse may
                // first turn up at its last cell.
                for (const GridCell& at : line)
                    labels[size_t(at.row) * size_t(columns) + size_t(at.column)] = label;
            }
        }
    }
    return counter;
}

bool MatchControllerSwap::FindMatches(std::vector<MatchGroup>& groups, std::vector<GridCell>& cells)
{
    std::vector<int>& labels = m_labels;
    const int counter = LabelLines(labels);
    // Returns with `groups` and `cells` untouched, so the caller must not read them after false.
    if (counter == 0) {
        DropSettledSwaps();
        return false;
    }
    cells.clear();
    // Each label's cells, in board order, make one group of the caller's
    // list, whose inner lists keep their storage: the ones it no longer
    // needs wait among the spare groups for the next pass, rather than being
    // freed and made anew. A label whose cells were all taken over by
    // another line makes none.
    const int columns = m_board.GetColumns();
    size_t used = 0;
    for (int label = 1; label <= counter; ++label) {
        if (groups.size() <= used) {
            if (m_spareGroups.empty()) {
                groups.emplace_back();
            } else {
                groups.push_back(std::move(m_spareGroups.back()));
                m_spareGroups.pop_back();
            }
        }
        MatchGroup& g = groups[used];
        // An empty result does not advance `used`, so the next label fills the same list again.
        g.clear();
        for (size_t i = 0; i < labels.size(); ++i)
            if (labels[i] == label)
                g.push_back({int(i) % columns, int(i) / columns});
        if (!g.empty())
            ++used;
    }
    while (groups.size() > used) {
        m_spareGroups.push_back(std::move(groups.back()));
        groups.pop_back();
    }
    // With no swap waiting, each group is a match of its own and `cells` stays empty.
    if (m_pending.empty()) {
        for (const MatchGroup& g : groups) {
            if (m_listener)
                m_listener->OnMatch(m_board.GetGroupCentre(g), int(g.size()));
        }
        return true;
    }
    CreditGroups(groups, cells);
    return true;
}

void MatchControllerSwap::CreditGroups(const std::vector<MatchGroup>& groups, std::vector<GridCell>& cells)
{
    // The cell {-1, -1} means that no swap has been credited yet.
    GridCell reported{-1, -1};
    int total = 0;
    std::vector<SwapRecord>& matched = m_matchedScratch;
    matched.clear();
    for (const MatchGroup& g : groups) {
        bool found = false;
        // A group is credited to the first pending swap that touches it and to no other, which
        // keeps its size from being added twice.
        for (const SwapRecord& rec : m_pending) {
            if (Contains(g, rec.Target())) {
                // The target cell takes precedence: it replaces a selected cell reported earlier,
                // while a selected cell is reported only when nothing else has been.
                reported = rec.Target();
                cells.push_back(rec.Target());
            } else if (Contains(g, rec.Selected())) {
                if (reported == GridCell{-1, -1})
                    reported = rec.Selected();
                cells.push_back(rec.Selected());
            } else {
                continue;
            }
            // One swap can make a group at both ends: 3 cells at the target and 4 at the selected
            // cell are reported once, as 7 at the target.
            total += int(g.size());
            matched.push_back(rec);
            found = true;
            break;
        }
        if (!found && m_listener)
            m_listener->OnMatch(m_board.GetGroupCentre(g), int(g.size()));
    }
    // Removed only after all groups have been looked at, because the same record may also account
    // for a later group.
    std::erase_if(m_pending, [&](const SwapRecord& rec) {
        return std::find(matched.begin(), matched.end(), rec) != matched.end();
    });
    DropSettledSwaps();
    if (total != 0 && m_listener)
        m_listener->OnSwapMatched(reported, total);
}

void MatchControllerSwap::DropSettledSwaps()
{
    // Once both bricks are at rest and the search has credited nothing to the swap, keeping it
    // would let it claim a later, unrelated group at the same cells.
    std::erase_if(m_pending, [this](const SwapRecord& rec) {
        return m_board.GetBrick(rec.targetColumn, rec.targetRow).IsSettled() &&
               m_board.GetBrick(rec.selectedColumn, rec.selectedRow).IsSettled();
    });
}

bool MatchControllerSwap::TakeBonusSwaps(std::vector<SwapRecord>& out)
{
    // One swappable end is enough; a record with neither waits for a later call.
    const auto ready = [this](const SwapRecord& rec) {
        return m_board.CanSwapBrick(rec.targetColumn, rec.targetRow, true) ||
               m_board.CanSwapBrick(rec.selectedColumn, rec.selectedRow, true);
    };
    // Copied out before the erase below removes the same records. `out` is not cleared first, and
    // the result tells whether it holds anything, so it should be passed in empty.
    for (const SwapRecord& rec : m_bonusSwaps)
        if (ready(rec))
            out.push_back(rec);
    std::erase_if(m_bonusSwaps, ready);
    return !out.empty();
}

int MatchControllerSwap::ListPossibleMoves(std::vector<PossibleMove>& out)
{
    out.clear();
    std::vector<SwapRecord>& moves = m_moveScratch;
    moves.clear();
    // Each cell swaps with at most its eight neighbours: room for that many
    // from the first listing on, so a later board with more moves than any
    // before does not grow the lists in the middle of play.
    const size_t most = size_t(std::max(0, m_board.GetRows() * m_board.GetColumns())) * 8;
    moves.reserve(most);
    out.reserve(most);
    for (int r = 0; r < m_board.GetRows(); ++r) {
        for (int c = 0; c < m_board.GetColumns(); ++c) {
            if (!m_board.CanStartMove(c, r))
                continue;
            // Only the brick that would move is ruled out by these kinds; the neighbour is not
            // tested for them.
            const int32_t kind = m_board.GetReportedKind(c, r);
            if (kind == BrickKind::Skull || kind == BrickKind::Placeholder)
                continue;
            const GridCell cell{c, r};
            // The block runs off the board at its edges, for example to column -1 beside column 0,
            // so the open-cell test has to come before the calls that look at the neighbour's
            // brick.
            for (int nc = c - 1; nc <= c + 1; ++nc) {
                for (int nr = r - 1; nr <= r + 1; ++nr) {
                    const GridCell n{nc, nr};
                    // Equal kinds are skipped because exchanging them changes nothing. Only result
                    // 1 counts, where this cell's own brick makes the line; a line made by the
                    // neighbour's brick is looked for when the loop starts from that neighbour.
                    // Passing false also accepts bricks that are not settled.
                    if (!m_board.IsOpenCell(nc, nr, false) || !m_board.AreNeighbours(cell, n, false) ||
                        m_board.GetWallBetween(cell, n) != 0 || !m_board.CanMoveBrick(nc, nr, true) ||
                        !m_board.CanSwapBrick(nc, nr, true) ||
                        BrickKindsMatch(kind, m_board.GetReportedKind(nc, nr), false) ||
                        SwapMakesMatch(cell, n, false) != 1)
                        continue;
                    // Here the target fields hold the brick that would move and the selected
                    // fields the neighbour it moves into.
                    moves.push_back({c, r, nc, nr});
                }
            }
        }
    }
    // In swap order, each once.
    std::sort(moves.begin(), moves.end());
    moves.erase(std::unique(moves.begin(), moves.end()), moves.end());
    for (const SwapRecord& m : moves)
        out.push_back({m.Target(), m.Selected()});
    return int(out.size());
}
