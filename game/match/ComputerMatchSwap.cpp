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

// Cells passed walking from `start` in direction d, at most two steps: each
// must be open, not the moving brick's own cell, and report `kind`.
void Walk(const MatchBoard& board, const GridCell& start, const GridCell& from, int d, int32_t kind,
          ComputerMatchSwap::CellSet& cells)
{
    GridCell at = start;
    for (int step = 0; step < 2; ++step) {
        GridCell next;
        if (!board.Step(at, next, d) || next == from || !board.IsOpenCell(next.column, next.row, false) ||
            board.GetReportedKind(next.column, next.row) != kind)
            return;
        cells.insert({next.column, next.row});
        at = next;
    }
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
    if (bonuses.empty() || Opal::RandRange(0, 2) != 0)
        return false;
    const GridCell c = bonuses[Opal::Rand(uint32_t(bonuses.size()))];
    m_controller.OnCellDown(c.column, c.row);
    m_controller.OnCellDown(c.column, c.row);
    return true;
}

void ComputerMatchSwap::MakeMove(std::vector<int>* scoreGrid)
{
    if (FireBonusBrick())
        return;
    std::vector<PossibleMove> moves;
    if (m_controller.ListPossibleMoves(moves) <= 0 || moves.empty())
        return;
    const ComputerMove best = ChooseMove(m_board, moves, scoreGrid);
    m_plainMoves = best.P == 0 && best.Cm == 0 ? m_plainMoves + 1 : 0;
    const bool hammerTime =
        (m_plainMoves > 0 && m_plainMoves % 4 == 0 && Opal::RandRange(0, 2) != 0) || m_plainMoves == 10;
    if (hammerTime && UseHammer(m_board, m_match)) {
        m_plainMoves = 0;
        return;
    }
    m_controller.OnCellDown(best.fromX, best.fromY);
    m_controller.OnCellDown(best.toX, best.toY);
}

ComputerMove ComputerMatchSwap::ChooseMove(const MatchBoard& board, const std::vector<PossibleMove>& moves,
                                           std::vector<int>* scoreGrid)
{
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
        ScoreMove(board, c);
        scored.push_back(c);
    }
    if (scored.empty())
        return ComputerMove();
    SortMoves(scored);

    // A swap listed in both directions counts once with both scores; the
    // later direction keeps its own score.
    bool merged = false;
    for (ComputerMove& m : scored) {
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
        SortMoves(scored);
        best = scored.front();
    } else {
        int ties = 1;
        while (ties < int(scored.size()) && scored[size_t(ties)].score == scored.front().score)
            ++ties;
        best = ties > 1 ? scored[size_t(Opal::RandRangeExclusive(0, ties))] : scored.front();
    }

    if (scoreGrid) {
        const int columns = board.GetColumns();
        scoreGrid->assign(size_t(columns) * size_t(board.GetRows()), 0);
        for (auto it = scored.rbegin(); it != scored.rend(); ++it) {
            (*scoreGrid)[size_t(it->fromX + columns * it->fromY)] = it->score;
            (*scoreGrid)[size_t(it->toX + columns * it->toY)] = it->score;
        }
    }
    return best;
}

void ComputerMatchSwap::ScoreMove(const MatchBoard& board, ComputerMove& move)
{
    const GridCell from{move.fromX, move.fromY};
    const GridCell to{move.toX, move.toY};
    const int32_t kind = board.GetReportedKind(from.column, from.row);
    CellSet matched{{to.column, to.row}};
    move.P = IsPuzzled(board, to.column, to.row) ? 1 : 0;
    move.Cm = IsChained(board, to.column, to.row) ? 1 : 0;
    move.N = 1;
    for (int d = 1; d <= 4; ++d) {
        if (!board.IsValidDirection(d))
            continue;
        CellSet line;
        Walk(board, to, from, d + 4, kind, line);
        Walk(board, to, from, d, kind, line);
        if (line.size() < 2)
            continue;
        for (const auto& [x, y] : line) {
            if (!matched.insert({x, y}).second)
                continue;
            ++move.N;
            move.P += IsPuzzled(board, x, y);
            move.Cm += IsChained(board, x, y);
        }
    }

    CellSet ring1;
    CellSet ring2;
    CellSet ring3;
    ExpandRing(board, matched, ring1);
    ExpandRing(board, ring1, ring2);
    for (const auto& c : matched)
        ring2.erase(c);
    ExpandRing(board, ring2, ring3);
    for (const CellSet* s : {&matched, &ring1})
        for (const auto& c : *s)
            ring3.erase(c);

    move.B1 = move.Z1 = move.C1 = move.E1 = 0;
    for (const auto& [x, y] : ring1) {
        move.B1 += (board.GetBoxLevel(x, y) > 0) + board.HasLocker(x, y);
        move.Z1 += IsPuzzled(board, x, y);
        move.C1 += IsChained(board, x, y);
        move.E1 += board.GetReportedKind(x, y) == BrickKind::None;
    }
    move.Z23 = move.C23 = move.L23 = move.E23 = 0;
    for (const CellSet* s : {&ring2, &ring3}) {
        for (const auto& [x, y] : *s) {
            move.Z23 += IsPuzzled(board, x, y);
            move.C23 += IsChained(board, x, y);
            move.L23 += board.HasLocker(x, y);
            move.E23 += board.GetReportedKind(x, y) == BrickKind::None;
        }
    }

    const bool roomAround = move.E1 > 0;
    int32_t score = 100 * move.P;
    score += (roomAround ? 5 : 10) * move.Z1;
    score += 5 * (move.E1 + 2 * move.B1 + 4 * move.C1);
    score += (roomAround ? 500 : 60) * move.Cm;
    score += (move.P > 0 ? 30 : 10) * move.N;
    score += move.E23 + move.L23 + move.Z23 + move.C23;
    if (move.P > 0)
        score -= 10 * to.row;
    move.score = score;
}

void ComputerMatchSwap::ExpandRing(const MatchBoard& board, const CellSet& in, CellSet& out)
{
    out.clear();
    for (const auto& [x, y] : in) {
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                if (dx == 0 && dy == 0)
                    continue;
                const GridCell c{x + dx, y + dy};
                if (board.IsOpenCell(c.column, c.row, false) && board.AreNeighbours({x, y}, c, true))
                    out.insert({c.column, c.row});
            }
        }
    }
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
    for (const std::vector<GridCell>& list : lists) {
        if (list.empty())
            continue;
        const GridCell c = list[Opal::Rand(uint32_t(list.size()))];
        return match.ApplyBonus(c.column, c.row, kHammerBonus, 0.0f);
    }
    return false;
}
