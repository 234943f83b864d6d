/*
 * Chooses and plays one move for the computer player. MakeMove first may fire a bonus brick, then
 * has the controller list the swaps, and ChooseMove scores them all against one BoardFacts
 * snapshot. The winner goes back to the controller as two clicks, unless a run of plain moves lets
 * the hammer go instead. Random numbers are drawn only on some paths, so changing the order or the
 * conditions of the draws changes what a fixed seed replays.
 */
#include "game/match/ComputerMatchSwap.h"

#include <algorithm>

#include "engine/math/Random.h"
#include "game/board/MatchBoard.h"
#include "game/kinds/BrickKinds.h"
#include "game/match/GameMatch.h"

namespace {

bool IsPuzzled(const MatchBoard& board, int x, int y)
{
    return board.GetBoardCell(x, y).cell.GetLevel() > 1;
}

bool IsChained(const MatchBoard& board, int x, int y)
{
    return board.GetChainLevel(x, y) > 0;
}

// Higher score first, then the lower to-cell (larger row) first; stable, so
// the controller's listing order settles the rest.
void SortMoves(std::vector<ComputerMove>& moves)
{
    std::stable_sort(moves.begin(), moves.end(), [](const ComputerMove& a, const ComputerMove& b) {
        return a.score != b.score ? a.score > b.score : a.toY > b.toY;
    });
}

// A brick the hammer may break outright: no blocker, not empty, not a bonus
// brick or faller, and no ground over it.
bool IsFreePlainBrick(const MatchBoard& board, int x, int y)
{
    const MatchBrick& b = board.GetBrick(x, y);
    const int32_t kind = b.GetKind(true);
    const int32_t blockers = BrickFlag::Boxes | BrickFlag::Chains | BrickFlag::Lockers | BrickFlag::Ices;
    return (b.GetFlags() & blockers) == 0 && kind != BrickKind::None && !IsBonusKind(kind) &&
           kind != BrickKind::Faller && board.GetGroundLevel(x, y, false) == 0;
}

// Calls fn(x, y) for every open cell around (x, y) that the grid counts as
// a neighbour, diagonals included: the one rule of the rings.
template <typename Fn>
void ForEachRingNeighbour(const MatchBoard& board, int x, int y, Fn&& fn)
{
    // The scan meets at most eight cells, which is exactly what the neighbours array in
    // BoardFacts::Cell can hold.
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx == 0 && dy == 0)
                continue;
            const GridCell c{x + dx, y + dy};
            if (board.IsOpenCell(c.column, c.row, false) && board.AreNeighbours({x, y}, c, true))
                fn(c.column, c.row);
        }
    }
}

// What scoring reads of every cell, read once for all the moves of a choice.
class BoardFacts {
public:
    struct Cell {
        int32_t kind = 0;
        bool open = false;
        bool puzzled = false;
        bool chained = false;
        bool boxed = false;
        bool locked = false;
        uint8_t neighbourCount = 0;
        int16_t neighbours[8] = {};
    };

    // Takes a snapshot of the board as it stands. It does not follow later changes, so it has to
    // be built anew once the board has moved.
    explicit BoardFacts(const MatchBoard& board) : m_columns(board.GetColumns()), m_rows(board.GetRows())
    {
        m_cells.resize(size_t(m_columns) * size_t(m_rows));
        for (int x = 0; x < m_columns; ++x) {
            for (int y = 0; y < m_rows; ++y) {
                Cell& c = m_cells[size_t(Index(x, y))];
                c.open = board.IsOpenCell(x, y, false);
                c.kind = board.GetReportedKind(x, y);
                c.puzzled = IsPuzzled(board, x, y);
                c.chained = IsChained(board, x, y);
                c.boxed = board.GetBoxLevel(x, y) > 0;
                c.locked = board.HasLocker(x, y);
                ForEachRingNeighbour(
                    board, x, y, [&](int nx, int ny) { c.neighbours[c.neighbourCount++] = int16_t(Index(nx, ny)); });
            }
        }
    }

    // Rows follow one another: with 9 columns, cell (4, 2) is 4 + 9 * 2 = 22. The score grid in
    // ChooseMove uses the same layout.
    int Index(int x, int y) const { return x + m_columns * y; }
    bool IsInside(int x, int y) const { return x >= 0 && y >= 0 && x < m_columns && y < m_rows; }
    const Cell& At(int index) const { return m_cells[size_t(index)]; }
    int Count() const { return int(m_cells.size()); }

private:
    int m_columns;
    int m_rows;
    std::vector<Cell> m_cells;
};

// Cells passed walking from `start` in direction d, at most two steps: each
// must be open, not the moving brick's own cell, and report `kind`.
void Walk(const MatchBoard& board, const BoardFacts& facts, const GridCell& start, const GridCell& from, int d,
          int32_t kind, std::vector<int>& cells)
{
    GridCell at = start;
    for (int step = 0; step < 2; ++step) {
        GridCell next;
        // The snapshot predates the swap, so the from cell still reports the moving brick's kind.
        // Without the check against it, the brick could be counted as its own partner in the line.
        if (!board.Step(at, next, d) || next == from || !facts.IsInside(next.column, next.row))
            return;
        const int i = facts.Index(next.column, next.row);
        if (!facts.At(i).open || facts.At(i).kind != kind)
            return;
        cells.push_back(i);
        at = next;
    }
}

// The cells around `ring` that carry no label yet get `label`.
void GrowRing(const BoardFacts& facts, const std::vector<int>& ring, uint8_t label, std::vector<uint8_t>& labels,
              std::vector<int>& out)
{
    out.clear();
    for (int i : ring) {
        const BoardFacts::Cell& c = facts.At(i);
        for (int k = 0; k < c.neighbourCount; ++k) {
            const int n = c.neighbours[k];
            // Label 0 means not reached yet. Labelling a cell as it is added keeps one that
            // touches several ring cells from being listed twice, and keeps inner rings out of
            // outer ones.
            if (labels[size_t(n)] == 0) {
                labels[size_t(n)] = label;
                out.push_back(n);
            }
        }
    }
}

// Imagines the moved brick at its target, collects the lines it would complete there, grows three
// rings around them and weighs the counts. A move with an end outside the board returns early with
// its score untouched.
void ScoreWithFacts(const MatchBoard& board, const BoardFacts& facts, ComputerMove& move)
{
    const GridCell from{move.fromX, move.fromY};
    const GridCell to{move.toX, move.toY};
    if (!facts.IsInside(from.column, from.row) || !facts.IsInside(to.column, to.row))
        return;
    // The kind comes from the from cell, since the snapshot still shows another brick at the
    // target.
    const int32_t kind = facts.At(facts.Index(from.column, from.row)).kind;
    const int target = facts.Index(to.column, to.row);
    std::vector<uint8_t> labels(size_t(facts.Count()), 0);
    std::vector<int> matched{target};
    labels[size_t(target)] = 1;
    move.P = facts.At(target).puzzled ? 1 : 0;
    move.Cm = facts.At(target).chained ? 1 : 0;
    move.N = 1;
    std::vector<int> line;
    for (int d = 1; d <= 4; ++d) {
        if (!board.IsValidDirection(d))
            continue;
        // Directions d + 4 and d are walked into one list, so one partner on each side counts the
        // same as two on one side. Together with the target, two partners make the shortest line
        // of three.
        line.clear();
        Walk(board, facts, to, from, d + 4, kind, line);
        Walk(board, facts, to, from, d, kind, line);
        if (line.size() < 2)
            continue;
        for (int i : line) {
            // A cell already taken through another axis must not raise N, P or Cm a second time.
            if (labels[size_t(i)] != 0)
                continue;
            labels[size_t(i)] = 1;
            matched.push_back(i);
            ++move.N;
            move.P += facts.At(i).puzzled;
            move.Cm += facts.At(i).chained;
        }
    }

    std::vector<int> ring1;
    std::vector<int> ring2;
    std::vector<int> ring3;
    // The order matters: each call sees the labels left by the one before, so a cell belongs to
    // the nearest ring that reaches it.
    GrowRing(facts, matched, 2, labels, ring1);
    GrowRing(facts, ring1, 3, labels, ring2);
    GrowRing(facts, ring2, 4, labels, ring3);

    move.B1 = move.Z1 = move.C1 = move.E1 = 0;
    for (int i : ring1) {
        const BoardFacts::Cell& c = facts.At(i);
        move.B1 += c.boxed + c.locked;
        move.Z1 += c.puzzled;
        move.C1 += c.chained;
        move.E1 += c.kind == BrickKind::None;
    }
    move.Z23 = move.C23 = move.L23 = move.E23 = 0;
    for (const std::vector<int>* ring : {&ring2, &ring3}) {
        for (int i : *ring) {
            const BoardFacts::Cell& c = facts.At(i);
            move.Z23 += c.puzzled;
            move.C23 += c.chained;
            move.L23 += c.locked;
            move.E23 += c.kind == BrickKind::None;
        }
    }

    // An empty cell in the first ring halves the weight of puzzled cells there, but lifts each
    // chained brick in the line from 60 to 500.
    const bool roomAround = move.E1 > 0;
    // Example: P 1, N 3, Z1 2, B1 1, outer rings 4 in sum, target row 5, the rest 0. That gives
    // 100 + 20 + 10 + 90 + 4 - 50 = 174.
    int32_t score = 100 * move.P;
    score += (roomAround ? 5 : 10) * move.Z1;
    score += 5 * (move.E1 + 2 * move.B1 + 4 * move.C1);
    score += (roomAround ? 500 : 60) * move.Cm;
    score += (move.P > 0 ? 30 : 10) * move.N;
    score += move.E23 + move.L23 + move.Z23 + move.C23;
    // Only moves that hit a puzzled cell pay for their row, so among those a smaller target row
    // scores higher. SortMoves prefers the larger row, but only between equal scores.
    if (move.P > 0)
        score -= 10 * to.row;
    move.score = score;
}

}  // namespace

ComputerMatchSwap::ComputerMatchSwap(MatchController& controller, MatchBoard& board, GameMatch& match)
    : m_controller(controller), m_board(board), m_match(match)
{}

bool ComputerMatchSwap::FireBonusBrick()
{
    std::vector<GridCell> bonuses;
    for (int x = 0; x < m_board.GetColumns(); ++x) {
        for (int y = 0; y < m_board.GetRows(); ++y) {
            if (IsBonusKind(m_board.GetBrick(x, y).GetKind(true)) && m_board.GetBoxLevel(x, y) == 0)
                bonuses.push_back({x, y});
        }
    }
    // The empty test comes first, so a board without bonus bricks uses up no random number here.
    if (bonuses.empty() || Opal::RandRange(0, 2) != 0)
        return false;
    const GridCell c = bonuses[Opal::Rand(uint32_t(bonuses.size()))];
    // Clicking the same cell twice addresses the bonus brick itself, where a swap clicks two
    // different cells.
    m_controller.OnCellDown(c.column, c.row);
    m_controller.OnCellDown(c.column, c.row);
    return true;
}

bool ComputerMatchSwap::FireUsableBonusBrick()
{
    std::vector<GridCell> usable;
    for (int x = 0; x < m_board.GetColumns(); ++x)
        for (int y = 0; y < m_board.GetRows(); ++y)
            if (m_board.IsUsableBonusBrick(x, y))
                usable.push_back({x, y});
    // Unlike FireBonusBrick this rolls no dice on whether to fire, because no swap is left to fall
    // back on.
    if (usable.empty())
        return false;
    const GridCell c = usable[Opal::Rand(uint32_t(usable.size()))];
    m_controller.OnCellDown(c.column, c.row);
    m_controller.OnCellDown(c.column, c.row);
    return true;
}

void ComputerMatchSwap::MakeMove(std::vector<int>* scoreGrid)
{
    if (FireBonusBrick())
        return;
    std::vector<PossibleMove> moves;
    if (m_controller.ListPossibleMoves(moves) <= 0 || moves.empty()) {
        FireUsableBonusBrick();
        return;
    }
    // The move is chosen before the hammer is considered, because its P and Cm decide whether the
    // run of plain moves goes on.
    const ComputerMove best = ChooseMove(m_board, moves, scoreGrid);
    m_plainMoves = best.P == 0 && best.Cm == 0 ? m_plainMoves + 1 : 0;
    const bool hammerTime =
        (m_plainMoves > 0 && m_plainMoves % 4 == 0 && Opal::RandRange(0, 2) != 0) || m_plainMoves == 10;
    // When the hammer fails the swap is played after all and the count stands. After a failure at
    // 10 the next chances therefore come at 12 and 16.
    if (hammerTime && UseHammer(m_board, m_match)) {
        m_plainMoves = 0;
        return;
    }
    m_controller.OnCellDown(best.fromX, best.fromY);
    m_controller.OnCellDown(best.toX, best.toY);
}

// Scores the moves, adds up the two directions of a swap, picks a winner and optionally writes the
// score grid. An empty result list gives a default move with all fields 0.
ComputerMove ComputerMatchSwap::ChooseMove(const MatchBoard& board, const std::vector<PossibleMove>& moves,
                                           std::vector<int>* scoreGrid)
{
    const BoardFacts facts(board);
    std::vector<ComputerMove> scored;
    scored.reserve(moves.size());
    for (const PossibleMove& m : moves) {
        if (m.size() < 2)
            continue;
        ComputerMove c;
        c.fromX = m[0].column;
        c.fromY = m[0].row;
        c.toX = m[1].column;
        c.toY = m[1].row;
        ScoreWithFacts(board, facts, c);
        scored.push_back(c);
    }
    if (scored.empty())
        return ComputerMove();
    SortMoves(scored);

    // A swap listed in both directions counts once with both scores; the
    // later direction keeps its own score.
    bool merged = false;
    for (ComputerMove& m : scored) {
        // Only the direction starting at the smaller column, or the smaller row within a column,
        // takes the sum. With 120 one way and 80 back, the first becomes 200 and the second stays
        // 80, so no score is added twice.
        if (m.fromX > m.toX || (m.fromX == m.toX && m.fromY >= m.toY))
            continue;
        for (const ComputerMove& r : scored) {
            if (r.fromX == m.toX && r.fromY == m.toY && r.toX == m.fromX && r.toY == m.fromY) {
                m.score += r.score;
                merged = true;
                break;
            }
        }
    }
    ComputerMove best;
    if (merged) {
        // The sums have upset the order, so it is sorted again. On this path equal scores are
        // settled by the sort and no random number is drawn.
        SortMoves(scored);
        best = scored.front();
    } else {
        int ties = 1;
        // The list is sorted, so the moves that share the best score stand together at the front.
        while (ties < int(scored.size()) && scored[size_t(ties)].score == scored.front().score)
            ++ties;
        best = ties > 1 ? scored[size_t(Opal::RandRangeExclusive(0, ties))] : scored.front();
    }

    if (scoreGrid) {
        const int columns = board.GetColumns();
        scoreGrid->assign(size_t(columns) * size_t(board.GetRows()), 0);
        // Walking from worst to best lets the higher score overwrite the lower one where moves
        // share a cell.
        for (auto it = scored.rbegin(); it != scored.rend(); ++it) {
            (*scoreGrid)[size_t(it->fromX + columns * it->fromY)] = it->score;
            (*scoreGrid)[size_t(it->toX + columns * it->toY)] = it->score;
        }
    }
    return best;
}

void ComputerMatchSwap::ScoreMove(const MatchBoard& board, ComputerMove& move)
{
    // Builds a whole snapshot for a single move, which is why ChooseMove shares one instead of
    // calling this in its loop.
    ScoreWithFacts(board, BoardFacts(board), move);
}

void ComputerMatchSwap::ExpandRing(const MatchBoard& board, const CellSet& in, CellSet& out)
{
    // The result is cleared before the input is read, so the two must be different sets.
    out.clear();
    for (const auto& [x, y] : in)
        ForEachRingNeighbour(board, x, y, [&](int nx, int ny) { out.insert({nx, ny}); });
    // Members of the input are each other's neighbours, so they are taken out only after all have
    // been expanded.
    for (const auto& c : in)
        out.erase(c);
}

bool ComputerMatchSwap::UseHammer(const MatchBoard& board, GameMatch& match)
{
    std::vector<GridCell> lists[3];
    for (int x = 0; x < board.GetColumns(); ++x) {
        for (int y = 0; y < board.GetRows(); ++y) {
            const bool puzzled = IsPuzzled(board, x, y);
            const bool chained = IsChained(board, x, y);
            if (puzzled && IsFreePlainBrick(board, x, y))
                lists[0].push_back({x, y});
            if (puzzled && chained)
                lists[1].push_back({x, y});
            if (chained)
                lists[2].push_back({x, y});
        }
    }
    // Only the first list that holds anything is used. If the hammer refuses the cell picked from
    // it, the later lists are not tried.
    for (const std::vector<GridCell>& list : lists) {
        if (list.empty())
            continue;
        const GridCell c = list[Opal::Rand(uint32_t(list.size()))];
        return match.ApplyBonus(c.column, c.row, kHammerBonus, 0.0f);
    }
    return false;
}
