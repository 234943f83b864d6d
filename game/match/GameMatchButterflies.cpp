// Butterflies appear in the spawn cells at the bottom after the player's
// moves, climb one cell per move and leave the board at its top. Every
// random choice here comes from the board's generator, so a seed and a
// sequence of moves repeat the same butterflies.

#include <algorithm>
#include <array>

#include "game/board/BoardEffectLayer.h"
#include "game/board/BoardRandom.h"
#include "game/kinds/BrickKinds.h"
#include "game/match/GameMatch.h"

namespace {

constexpr int kSpawnTries = 63;
// Seconds a butterfly in its top cell lets a busy board hold it back.
constexpr float kTopWait = 0.1f;

}  // namespace

// Walks each column up from its last row and judges only the first open cell it meets, so a column
// gives one spawn cell or none. Row 0 is left out.
void GameMatch::FindBottomCells()
{
    m_bottomCells.clear();
    for (int c = 0; c < m_board.GetColumns(); ++c) {
        for (int r = m_board.GetRows() - 1; r >= 1; --r) {
            if (!m_board.IsOpenCell(c, r, true))
                continue;
            bool openBelow = false;
            // An open cell diagonally below disqualifies as well as one straight below. The loop
            // relies on the down directions being numbered in a row from GridDownRight to
            // GridDownLeft.
            for (int d = GridDownRight; d <= GridDownLeft && !openBelow; ++d) {
                GridCell next;
                openBelow = m_board.IsValidDirection(d) && m_board.Step({c, r}, next, d) &&
                            m_board.IsOpenCell(next.column, next.row, true);
            }
            const MatchCell& cell = m_board.GetBoardCell(c, r).cell;
            if (!openBelow && cell.GetTeleportIn() == 0 && cell.GetTeleportOut() == 0)
                m_bottomCells.push_back({c, r});
            // The search ends here even when the cell was refused; a higher cell of the column is
            // not tried instead.
            break;
        }
    }
}

// Any one of the three level parameters turns butterflies on. Once the targets are done or the
// limit is reached it returns before queueing, so the butterflies on the board get no new climb
// either.
void GameMatch::SpawnButterfly()
{
    if (!m_level)
        return;
    const int collect = m_level->GetParam(LevelParam::CollectButterfly);
    const int generate = m_level->GetParam(LevelParam::GenerateButterfly);
    const int field = m_level->GetParam(LevelParam::FieldButterfly);
    if ((collect < 1 && generate < 1 && field < 1) || AreTargetsDone() || IsLimitReached())
        return;

    const int32_t covers = BrickFlag::Chains | BrickFlag::Lockers | BrickFlag::Boxes | BrickFlag::Ices;
    for (int c = 0; c < m_board.GetColumns(); ++c) {
        for (int r = 0; r < m_board.GetRows(); ++r) {
            const MatchBrick& b = m_board.GetBrick(c, r);
            const int32_t kind = b.GetKind(true);
            // A covered, held or vanishing butterfly, or one on ground, is not queued and stays
            // where it is for this move.
            if (IsButterflyKind(kind) && !(b.GetFlags() & covers) && !b.IsBeingRemoved() && !b.IsHeld() &&
                m_board.GetGroundLevel(c, r, true) == 0)
                m_butterflies.push_back({{kind, c, r}, 0.0f});
        }
    }
    // The queue may still hold waiting entries from an earlier move, so a butterfly can now be
    // listed twice. std::unique drops only adjacent repeats, hence the sort first. The stable sort
    // keeps the older of two equally ranked entries in front, so that one survives with the time
    // it has waited.
    std::stable_sort(
        m_butterflies.begin(), m_butterflies.end(),
        [](const QueuedButterfly& x, const QueuedButterfly& y) { return ButterflyBefore(x.info, y.info); });
    auto last =
        std::unique(m_butterflies.begin(), m_butterflies.end(), [](const QueuedButterfly& x, const QueuedButterfly& y) {
            return ButterflyEqual(x.info, y.info) && x.info.a == y.info.a;
        });
    m_butterflies.erase(last, m_butterflies.end());

    bool make = false;
    if (collect < 1) {
        // The index runs from 0 to 6, so generate 3 passes for 3 of the 7 values, and 7 or more
        // always passes.
        make = generate >= 1 && BoardRandomIndex(7) < generate;
    } else {
        const int onBoard = m_board.CountButterflies();
        const bool full = field > 0 && onBoard >= field;
        // Butterflies on the board count as if already collected: with collect 10, 7 collected and
        // 3 on the board, no more appear.
        const bool enough = onBoard + m_stats.GetParam(BoardStat::Butterflies) >= collect;
        // The comparison includes equality, so generate 0 still passes for 1 of 5 values and 4 or
        // more always passes. No number is drawn when the board is full or has enough; reordering
        // the tests would change the random sequence.
        make = !full && !enough && BoardRandomIndex(5) <= generate;
    }
    if (!make || m_bottomCells.empty() || m_board.GetColours().empty())
        return;
    // Spawn cells are drawn with repeats, so all tries may fail and the move then brings no
    // butterfly.
    for (int i = 0; i < kSpawnTries; ++i) {
        const GridCell cell = m_bottomCells[size_t(BoardRandomIndex(int(m_bottomCells.size())))];
        MatchBrick& b = m_board.GetBrick(cell.column, cell.row);
        const int32_t kind = b.GetKind(true);
        if (!m_board.CanSwapBrick(cell.column, cell.row, true) || !m_board.CanMoveBrick(cell.column, cell.row, true) ||
            !b.IsSettled() || IsButterflyKind(kind) || kind == BrickKind::Lava || kind == BrickKind::Faller)
            continue;
        const std::vector<int32_t>& colours = m_board.GetColours();
        const int32_t colour = colours[size_t(BoardRandomIndex(int(colours.size())))];
        // Colours count from 1: colour 1 gives ButterflyFirst and colour 3 gives ButterflyFirst +
        // 2.
        const int32_t butterfly = colour + BrickKind::ButterflyFirst - 1;
        BoardEffectLayer* fx = GetEffects();
        // When an effect takes the change, the kind is not set here; without a layer, or when it
        // declines, the brick changes at once.
        if (!fx || !fx->AddButterflyChange(m_board, b, butterfly))
            b.SetKind(butterfly);
        return;
    }
}

void GameMatch::SetClimbedWings(MatchBrick& climber, const GridCell& at)
{
    // Board still above the new cell: a short flutter (from calm only);
    // none: the butterfly has reached the top and beats trapped until it
    // leaves.
    const bool square = m_board.GetGridType() == Grid::kSquare;
    bool above = false;
    for (int d : {GridUpLeft, GridUp, GridUpRight}) {
        GridCell next;
        // On a square grid the diagonals are tried even where IsValidDirection would refuse them,
        // as in TryClimb.
        if ((square || m_board.IsValidDirection(d)) && m_board.Step(at, next, d) &&
            m_board.IsOpenCell(next.column, next.row, false))
            above = true;
    }
    ButterflyWings& wings = climber.GetWings();
    if (!above)
        wings.requestedMode = ButterflyMode::Trapped;
    else if (wings.requestedMode == ButterflyMode::Calm)
        wings.requestedMode = ButterflyMode::Flutter;
}

// Tries straight up, then the three upward directions in random order, and swaps with the first
// brick that can give way. On false, boardAbove tells the caller whether the butterfly is merely
// blocked (true) or has no open cell above it (false).
bool GameMatch::TryClimb(const QueuedButterfly& q, bool& boardAbove)
{
    const GridCell from{q.info.b, q.info.c};
    std::array<int, 3> diagonals{GridUpLeft, GridUp, GridUpRight};
    // A shuffle with two draws, made even when straight up will succeed, so each call uses the
    // same number of random values. GridUp comes round again in the order, which is harmless as
    // nothing has changed since it failed.
    for (int i = 2; i > 0; --i)
        std::swap(diagonals[size_t(i)], diagonals[size_t(BoardRandomIndex(i + 1))]);
    std::array<int, 4> order{GridUp, diagonals[0], diagonals[1], diagonals[2]};
    const bool square = m_board.GetGridType() == Grid::kSquare;
    for (int d : order) {
        GridCell to;
        if ((!square && !m_board.IsValidDirection(d)) || !m_board.Step(from, to, d) ||
            !m_board.IsOpenCell(to.column, to.row, true))
            continue;
        boardAbove = true;
        const bool movable =
            m_board.CanMoveBrick(from.column, from.row, true) && m_board.CanSwapBrick(from.column, from.row, true) &&
            m_board.CanMoveBrick(to.column, to.row, true) && m_board.CanSwapBrick(to.column, to.row, true);
        // Two butterflies never trade places, since that would carry the upper one down.
        if (!movable || IsButterflyKind(m_board.GetBrick(to.column, to.row).GetKind(true)))
            continue;
        // Both references are taken before the swap and still used after it as the climber and the
        // other brick, so this relies on SwapBricks leaving each reference with its brick.
        MatchBrick& climber = m_board.GetBrick(from.column, from.row);
        MatchBrick& other = m_board.GetBrick(to.column, to.row);
        // Both end on their new cells whether an effect shows the move or
        // not; an effect draws them on the way and lands them.
        m_board.SwapBricks(from, to, true);
        if (BoardEffectLayer* fx = GetEffects())
            fx->AddSwap(m_board, m_board.GetCellCenter(from.column, from.row), m_board.GetCellCenter(to.column, to.row),
                        climber, other, SwapEffectMode::Exchange);
        SetClimbedWings(climber, to);
        return true;
    }
    return false;
}

// Handles each queued butterfly once and keeps only those that must wait; one that climbed is out
// of the queue until SpawnButterfly lists it again. The queue is replaced at the end, so nothing
// may be added to it during the loop, not even by a listener.
void GameMatch::MoveButterflies(float dt)
{
    std::vector<QueuedButterfly> waiting;
    for (QueuedButterfly& q : m_butterflies) {
        const int column = q.info.b;
        const int row = q.info.c;
        // The entry is stale when its cell no longer shows the queued kind, for instance after the
        // brick was broken or moved.
        if (!m_board.IsInside(column, row) || m_board.GetBrick(column, row).GetKind(true) != q.info.a)
            continue;
        bool boardAbove = false;
        if (TryClimb(q, boardAbove))
            continue;
        if (boardAbove) {
            waiting.push_back(q);
            continue;
        }
        if (!m_board.CanSwapBrick(column, row, false))
            continue;
        // A quiet board lets it leave at once. On a busy one with dt 0.04 the wait grows to 0.04,
        // 0.08 and 0.12, so it leaves on the fourth call.
        if (!m_board.IsBusy() || q.waiting > kTopWait) {
            m_board.RemoveBrick(column, row, 0.0f);
            const int32_t kind = q.info.a;
            Notify([&](GameMatchListener& l) { l.OnBrickRemoved(column, row, kind); });
        } else {
            q.waiting += dt;
            waiting.push_back(q);
        }
    }
    m_butterflies = std::move(waiting);
}
