// Bonuses used from outside the board's own rules: dropped from the panel at
// a screen point, previewed while dragged, the random cell that bonuses
// without a cell of their own aim at, and a chain put on a random brick.

#include <cstdint>

#include "engine/math/Random.h"
#include "game/board/BoardEffectLayer.h"
#include "game/grid/Grid.h"
#include "game/kinds/BrickKinds.h"
#include "game/match/BonusIds.h"
#include "game/match/GameMatch.h"

namespace {

// Tries are drawn with repeats, so a search can miss. On a 13 by 10 board a single fitting cell is
// found in about 63 of 100 searches.
constexpr int kRandomCellTries = 128;
constexpr int kChainTries = 9;

}  // namespace

// A refusal returns before anything is counted, cleared or reported, so a failed drop leaves the
// driver's own state as it was.
bool GameMatch::ApplyBonusAtPoint(float x, float y, int id)
{
    GameBonus* bonus = GetBonus(id);
    if (!bonus)
        return false;
    int column = -1;
    int row = -1;
    const bool onCell = HitTestScreen(x, y, column, row);
    if (onCell ? !bonus->Apply(column, row) : !bonus->ApplyAnywhere(x, y))
        return false;
    // Listeners tell a drop off the grid by -1, -1, whatever the hit test wrote into the outputs.
    if (!onCell)
        column = row = -1;
    // The bonus may have changed the board, so the listed moves no longer hold. The count of -1
    // means not listed, which also makes ChainRandomBrick refuse until moves are listed again.
    m_possibleMoves.clear();
    m_possibleMoveCount = -1;
    m_stats.CountBonus(id, true);
    Notify([&](GameMatchListener& l) { l.OnBonusFired(column, row, id); });
    return true;
}

bool GameMatch::PreviewBonusAtPoint(float x, float y, int id, bool show)
{
    if (show && id != BonusId::None) {
        int column = -1;
        int row = -1;
        GameBonus* bonus = GetBonus(id);
        // Leaving here clears nothing: marks from an earlier preview stay until a call with show
        // off.
        if (!bonus || !HitTestScreen(x, y, column, row))
            return false;
        return bonus->Preview(column, row);
    }
    for (int c = 0; c < m_board.GetColumns(); ++c) {
        for (int r = 0; r < m_board.GetRows(); ++r) {
            MatchCell& cell = m_board.GetCell(c, r);
            cell.Set(cell.GetLevel(), cell.GetFlags() & ~CellFlag::Highlight);
        }
    }
    return true;
}

// The condition bits combine, so 2 | 4 refuses stone, lava and bonus bricks together. On false the
// outputs are left untouched.
bool GameMatch::FindRandomCell(int* column, int* row, int conditions) const
{
    const int columns = m_board.GetColumns();
    const int rows = m_board.GetRows();
    if (columns <= 0 || rows <= 0)
        return false;
    for (int i = 0; i < kRandomCellTries; ++i) {
        const int c = int(Opal::Rand(uint32_t(columns)));
        const int r = int(Opal::Rand(uint32_t(rows)));
        if (!m_board.CanMoveBrick(c, r, true))
            continue;
        const int32_t kind = m_board.GetReportedKind(c, r);
        if ((conditions & RandomCell::Plain) && !m_board.CanStartMove(c, r))
            continue;
        // This is a range test, so a new kind numbered between Stone1 and Lava would be refused
        // too.
        if ((conditions & RandomCell::NoStoneOrLava) && kind >= BrickKind::Stone1 && kind <= BrickKind::Lava)
            continue;
        if ((conditions & RandomCell::NoBonus) && IsBonusKind(kind))
            continue;
        if ((conditions & RandomCell::NoTargetKind) && IsTargetKind(kind))
            continue;
        if ((conditions & RandomCell::NoFaller) && kind == BrickKind::Faller)
            continue;
        if (column)
            *column = c;
        if (row)
            *row = r;
        return true;
    }
    return false;
}

bool GameMatch::ChainRandomBrick()
{
    const int columns = m_board.GetColumns();
    const int rows = m_board.GetRows();
    if (m_possibleMoveCount <= 1 || columns <= 0 || rows <= 0)
        return false;
    for (int i = 0; i < kChainTries; ++i) {
        const int c = int(Opal::Rand(uint32_t(columns)));
        const int r = int(Opal::Rand(uint32_t(rows)));
        // Levels 0 and 1 pass, so a brick chained once can be picked again.
        if (!m_board.CanMoveBrick(c, r, true) || m_board.GetChainLevel(c, r) >= 2)
            continue;
        if (BoardEffectLayer* fx = GetEffects())
            fx->AddFlyChain(m_board, m_board.GetBrick(c, r));
        return true;
    }
    return false;
}
