// The whole-field explosion and the end-of-level firing of the bonus bricks
// left on the board.

#include <cmath>
#include <vector>

#include "engine/math/Random.h"
#include "game/bonuses/GameBonuses.h"
#include "game/effects/GfxLayer.h"
#include "game/kinds/BrickKinds.h"
#include "game/match/BonusIds.h"
#include "game/match/GameMatch.h"

namespace {

constexpr float kFieldDelay = 1.0f;
// Cells per second at which the field explosion spreads from the first brick.
constexpr float kFieldSpread = 15.0f;
constexpr float kHitAnimationLag = 0.3f;

}  // namespace

bool GameBonusExplodeField::ApplySwap(int column, int row, int otherColumn, int otherRow)
{
    MatchBoard& board = Board();
    if (!board.IsInside(column, row) || !board.IsInside(otherColumn, otherRow))
        return false;
    const Opal::Vector2 a = Centre(column, row);
    const Opal::Vector2 b = Centre(otherColumn, otherRow);
    const Opal::Vector2 mid{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
    Add(Effects().DoubleExplode(board.GetBrick(column, row), board.GetBrick(otherColumn, otherRow), Later([this, mid] {
                                    Pyro("GfxTopmost", "bomb_explode5", mid);
                                    Ripple("wave_distortion5", mid);
                                })));
    for (int i = 0; i < board.GetColumns(); ++i) {
        for (int j = 0; j < board.GetRows(); ++j) {
            if (!board.IsOpenCell(i, j, true))
                continue;
            const float di = float(i - column);
            const float dj = float(j - row);
            const float delay = std::sqrt(di * di + dj * dj) / kFieldSpread + kFieldDelay;
            Add(Effects().ExplodeDelay(m_match, {i, j}, delay));
            MatchBoard* bd = &board;
            Add(Effects().Delay(delay + kHitAnimationLag, Later([bd, i, j] { bd->GetCell(i, j).StartHit(0.0f); })));
        }
    }
    Sound("BONUS_EXPLOSION");
    return true;
}

bool GameBonusExplodeBonuses::Apply(int /*column*/, int /*row*/)
{
    MatchBoard& board = Board();
    // Whether the board was busy before this firing: the brick removed
    // below makes it busy in any case.
    const bool busy = m_match.IsBusy(false);
    // Only bricks with the finale's mark are fired. The falls that firing
    // causes make new bonus bricks, and on some boards they make them as
    // fast as they are fired: firing those too would never end.
    std::vector<GridCell> candidates;
    int waiting = 0;
    int elsewhere = 0;
    for (int c = 0; c < board.GetColumns(); ++c) {
        for (int r = 0; r < board.GetRows(); ++r) {
            if (!board.IsBonusBrick(c, r) || !board.GetBrick(c, r).HasFinaleMark())
                continue;
            if (board.CanMoveBrick(c, r, true))
                candidates.push_back({c, r});
            else if (board.CanMoveBrick(c, r, false))
                ++waiting;
            else
                ++elsewhere;
        }
    }
    if (!candidates.empty()) {
        const GridCell pick = candidates[Opal::Rand(uint32_t(candidates.size()))];
        const int id = BonusIdFromBrickKind(board.GetReportedKind(pick.column, pick.row));
        board.RemoveBrick(pick.column, pick.row, 0.0f);
        if (id != BonusId::None)
            m_match.ApplyBonus(pick.column, pick.row, id, 0.0f);
    }
    // A busy board may still free a marked brick that is held or blocked
    // now; with none left there is nothing to wait for.
    if (candidates.size() >= 2 || waiting > 0 || (busy && elsewhere > 0))
        m_match.ApplyBonus(-1, -1, BonusId::ExplodeBonuses, GameBonusExplodeBonuses::kRerunDelay);
    return false;
}
