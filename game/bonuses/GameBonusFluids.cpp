/*
 * Strikes the bonus cell and a random scatter of cells away from it with lightning. Apply first
 * draws the whole set of cells, favouring those with layers left, and only then starts the
 * effects, so the draws all see the board before any hit.
 */
#include <cstdlib>
#include <set>

#include "engine/math/Random.h"
#include "game/bonuses/GameBonuses.h"
#include "game/effects/GfxLayer.h"
#include "game/match/GameMatch.h"

namespace {

// The bonus cell is counted, so at most 14 random cells join it.
constexpr int kMaxCells = 15;
constexpr int kAttempts = 499;
// While the budget lasts and more than this many attempts remain, a plain
// cell (nothing left to clear) is kept only one time in ten.
constexpr int kPickyAttempts = 50;
// Each chosen cell above level 1 uses up one; after ten of them plain cells are taken freely.
constexpr int kBudget = 10;
constexpr float kBonusCellWait = 1.2f;

}  // namespace

bool GameBonusFluids::Preview(int column, int row)
{
    if (!Board().IsBonusTarget(column, row, true))
        return false;
    Mark(column, row);
    return true;
}

bool GameBonusFluids::Apply(int column, int row)
{
    MatchBoard& board = Board();
    if (!board.IsOpenCell(column, row, false))
        return false;
    // Ordered by column, then row.
    std::set<GridCell> cells{{column, row}};
    int budget = kBudget;
    // A failed or rejected draw also costs an attempt, so a crowded board ends with fewer cells
    // instead of looping on. Attempts 0 to 448 are picky; the last 50 are not.
    for (int attempt = 0; attempt < kAttempts && int(cells.size()) < kMaxCells; ++attempt) {
        const int remaining = kAttempts - attempt;
        int c = -1;
        int r = -1;
        if (!m_match.FindRandomCell(&c, &r, RandomCell::NoFaller))
            continue;
        if (cells.count({c, r}) || (std::abs(c - column) <= 1 && std::abs(r - row) <= 1))
            continue;
        const int type = board.GetCell(c, r).GetLevel();
        if (budget > 0 && remaining > kPickyAttempts && type == 1 && Opal::Rand(10) != 0)
            continue;
        cells.insert({c, r});
        if (type > 1)
            --budget;
    }
    const Opal::Vector2 from = Centre(column, row);
    for (const GridCell& c : cells) {
        MatchBrick& brick = board.GetBrick(c.column, c.row);
        if (c.column == column && c.row == row) {
            Hit(column, row);
            brick.Delay(kBonusCellWait);
            continue;
        }
        float start = 0.0f;
        // The effect receives the address of start, so it must be made before the sound reads that
        // time.
        Add(Effects().BricksFluid(c, brick, m_match, from, brick.GetPosition(false), &start));
        SoundLater("BONUS_LIGHTNING_START", start);
    }
    Pyro("GfxTopmost", "fluid_explode", from);
    Sound("BONUS_LIGHTNING");
    return true;
}
