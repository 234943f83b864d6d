// The bonuses that act on one cell or one line: hammer, row and column, the
// no-moves laser and the making of bomb bricks.

#include "engine/math/Random.h"
#include "game/bonuses/GameBonuses.h"
#include "game/effects/GfxLayer.h"
#include "game/kinds/BrickKinds.h"
#include "game/match/GameMatch.h"

bool GameBonusHammer::Preview(int column, int row)
{
    if (!Board().IsOpenCell(column, row, true))
        return false;
    Mark(column, row);
    return true;
}

bool GameBonusHammer::Apply(int column, int row)
{
    if (!Board().IsOpenCell(column, row, true))
        return false;
    Hit(column, row);
    Pyro("GfxTopmost", "hamer_explode", Centre(column, row));
    Sound("BONUS_HAMER");
    return true;
}

// Orientation 0 keeps the row and lets i run over the columns; any other value keeps the column.
// Length gives the matching range for i, so the two must change together.
GridCell GameBonusLine::At(int column, int row, int i) const
{
    return m_orientation == 0 ? GridCell{i, row} : GridCell{column, i};
}

int GameBonusLine::Length() const
{
    return m_orientation == 0 ? Board().GetColumns() : Board().GetRows();
}

bool GameBonusLine::Preview(int column, int row)
{
    if (!Board().IsOpenCell(column, row, true))
        return false;
    for (int i = 0; i < Length(); ++i) {
        const GridCell c = At(column, row, i);
        if (Board().IsOpenCell(c.column, c.row, true))
            Mark(c.column, c.row);
    }
    return true;
}

// Finds the outermost open cells of the line and leaves the sweep between them to one BricksRowCol
// effect.
bool GameBonusLine::Apply(int column, int row)
{
    MatchBoard& board = Board();
    if (!board.IsOpenCell(column, row, true))
        return false;
    int first = -1;
    int last = -1;
    for (int i = 0; i < Length(); ++i) {
        const GridCell c = At(column, row, i);
        if (!board.IsOpenCell(c.column, c.row, true))
            continue;
        // Closed cells do not split the range: with cells 2, 3 and 5 open, first is 2 and last is
        // 5.
        if (first < 0)
            first = i;
        last = i;
    }
    // The bonus cell is open and on the line, so first is set by now. Equal ends mean it is the
    // only open cell, and the bonus refuses.
    if (last - first < 1)
        return false;
    const Opal::Vector2 centre = Centre(column, row);
    Add(Effects().BricksRowCol({column, row}, first, last, m_orientation, m_match, board));
    Pyro("GfxTopmost", "bonus_row_explode", centre);
    Ripple("wave_distortion1", centre);
    Add(Effects().ExplodeBonus(m_orientation == 0 ? BrickKind::Row : BrickKind::Column, centre));
    Sound("BONUS_ROW");
    return true;
}

// The given cell is ignored. With no fitting brick on the board the draw fails and nothing is
// started.
bool GameBonusNoMoves::Apply(int /*column*/, int /*row*/)
{
    int c = -1;
    int r = -1;
    if (!m_match.FindRandomCell(&c, &r, RandomCell::NoBonus | RandomCell::NoFaller))
        return false;
    Add(Effects().MatchLazer({c, r}, m_match, Board()));
    Sound("BONUS_LAZER");
    return true;
}

bool GameBonusMakeBonus::Apply(int column, int row)
{
    // One negative coordinate is enough to ask for a random cell; the draw then overwrites both.
    if (column < 0 || row < 0) {
        const int conditions =
            RandomCell::Plain | RandomCell::NoBonus | RandomCell::NoTargetKind | RandomCell::NoFaller;
        if (!m_match.FindRandomCell(&column, &row, conditions))
            return false;
    }
    // A given cell is not tested beyond lying on the grid.
    if (!Board().IsInside(column, row))
        return false;
    // The brick object stays in its cell and is remade as m_kind. Its position is read after the
    // reset, so the effects appear where the new brick stands.
    MatchBrick& brick = Board().GetBrick(column, row);
    brick.Reset(column, row, m_kind, 0);
    brick.StartAppear(0.0f);
    const Opal::Vector2 p = brick.GetPosition(false);
    Pyro(nullptr, "match_collapse2", p);
    Ripple("match_collapse_distortion", p);
    Sound(Opal::Rand(2) != 0 ? "BONUS_MAKEBONUS2" : "BONUS_MAKEBONUS1");
    return true;
}
