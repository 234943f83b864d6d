/*
 * Shuffles the field by swapping random pairs of plain bricks of different kinds. The board
 * changes at once, pair by pair, so later rounds draw from the already mixed field, and
 * BricksExchange is given the old and new points to show each move.
 */
#include "game/bonuses/GameBonuses.h"
#include "game/effects/GfxLayer.h"
#include "game/match/GameMatch.h"

namespace {

constexpr int kPartnerTries = 10;

}  // namespace

bool GameBonusMixer::Preview(int column, int row)
{
    Mark(column, row);
    return true;
}

bool GameBonusMixer::Apply(int column, int row)
{
    MatchBoard& board = Board();
    if (!board.IsOpenCell(column, row, false))
        return false;
    // Whole-number division: a 9 x 9 board gives 81 / 4 = 20 rounds. A round that finds no brick,
    // or no partner within kPartnerTries, is dropped, so fewer swaps may happen.
    const int rounds = board.GetColumns() * board.GetRows() / 4;
    const Grid* grid = board.GetGrid();
    const Opal::Vector2 half{float(grid->GetWidth()) * 0.5f, float(grid->GetHeight()) * 0.5f};
    for (int round = 0; round < rounds; ++round) {
        GridCell a;
        if (!m_match.FindRandomCell(&a.column, &a.row, RandomCell::Plain))
            continue;
        for (int t = 0; t < kPartnerTries; ++t) {
            GridCell b;
            if (!m_match.FindRandomCell(&b.column, &b.row, RandomCell::Plain))
                continue;
            if (a == b ||
                m_match.GetBrickKind(a.column, a.row, nullptr) == m_match.GetBrickKind(b.column, b.row, nullptr))
                continue;
            // Both points must be read before SwapBricks, since afterwards each cell returns the
            // other brick.
            const Opal::Vector2 oldA = board.GetBrick(a.column, a.row).GetPosition(false);
            const Opal::Vector2 oldB = board.GetBrick(b.column, b.row).GetPosition(false);
            board.SwapBricks(a, b, true);
            // The brick that was in a now rests in b, and the other way round.
            MatchBrick& movedToB = board.GetBrick(b.column, b.row);
            MatchBrick& movedToA = board.GetBrick(a.column, a.row);
            movedToB.PlaceAt(b.column, b.row);
            movedToA.PlaceAt(a.column, a.row);
            Add(Effects().BricksExchange(movedToB, oldA, Centre(b.column, b.row), movedToA, oldB,
                                         Centre(a.column, a.row), half));
            break;
        }
    }
    Pyro("GfxTopmost", "shuffle_field", half);
    Pyro("GfxTopmost", "bonus_mix_explode", Centre(column, row));
    return true;
}

bool GameBonusMixer::ApplyAnywhere(float /*x*/, float /*y*/)
{
    // The drop point is not needed for a shuffle of the whole field; cell (0, 0) only has to pass
    // Apply's test and place the bonus effect.
    return Apply(0, 0);
}
