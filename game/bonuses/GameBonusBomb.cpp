/*
 * Breaks the area of cells around one bomb, or around two bombs swapped together, and plays the
 * blast. Apply and ApplySwap gather cells through CollectArea and hand them to ExplodeCells, which
 * turns distance from a pixel centre into a delay and queues one break per cell. The same cells
 * and delays then go to BreakBambooWalls, so walls fall in step with the cells. The lists are lent
 * from members for one call only, so queued callbacks copy what they need.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "game/bonuses/BonusArea.h"
#include "game/bonuses/GameBonuses.h"
#include "game/effects/GfxLayer.h"
#include "game/kinds/BrickKinds.h"
#include "game/match/GameMatch.h"

namespace {

// Bamboo wall bit of a cell for the grid directions 1 to 4 (right, lower
// right, down, lower left).
int32_t BambooBit(int direction)
{
    // Directions 2 and 3 share bit 16; only 1 and 4 have a bit of their own.
    return direction == 1 ? 8 : (direction == 4 ? 32 : 16);
}

std::string Numbered(const char* base, int n)
{
    return base + std::to_string(n);
}

}  // namespace

GameBonusBomb::GameBonusBomb(GameMatch& match, GfxLayer& layer, int size)
    : BoardBonus(match, layer),
      m_size(size),
      m_explodeName(Numbered("bomb_explode", size)),
      m_waveName(Numbered("wave_distortion", size)),
      m_soundName(Numbered("BONUS_BOMB", size))
{
    // Two bombs swapped together reach one cell further.
    ReserveAreas(size + 1);
    // ApplySwap merges both bombs' areas into this list and ExplodeCells keeps one delay per
    // merged cell, so these two lists need room for two areas while m_otherArea holds one.
    m_area.reserve(2 * AreaCellsAtMost(size + 1));
    m_otherArea.reserve(AreaCellsAtMost(size + 1));
    m_delays.reserve(2 * AreaCellsAtMost(size + 1));
}

bool GameBonusBomb::Preview(int column, int row)
{
    if (!Board().IsOpenCell(column, row, true))
        return false;
    Scratch<GridCell> area(m_area);
    CollectArea(Board(), column, row, m_size, area.list);
    for (const GridCell& c : area.list)
        Mark(c.column, c.row);
    return true;
}

bool GameBonusBomb::Apply(int column, int row)
{
    if (!Board().IsOpenCell(column, row, true))
        return false;
    const Opal::Vector2 centre = Centre(column, row);
    Scratch<GridCell> area(m_area);
    CollectArea(Board(), column, row, m_size, area.list);
    if (!ExplodeCells(area.list, centre, 0.0f))
        return false;
    PushBricksAround(m_size, column, row);
    PlayExplosion(centre);
    return true;
}

bool GameBonusBomb::ApplySwap(int column, int row, int otherColumn, int otherRow)
{
    MatchBoard& board = Board();
    if (!board.IsInside(column, row) || !board.IsInside(otherColumn, otherRow))
        return false;
    const Opal::Vector2 a = Centre(column, row);
    const Opal::Vector2 b = Centre(otherColumn, otherRow);
    const Opal::Vector2 mid{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
    Add(Effects().DoubleBombExplode(board.GetBrick(column, row), board.GetBrick(otherColumn, otherRow),
                                    Later([this, mid, otherColumn, otherRow] {
                                        Add(Effects().ExplodeBombDebris(mid, GetDebrisSize()));
                                        // The push takes a cell, not a point, so it is centred on
                                        // the other bomb while the debris and the blast use the
                                        // midpoint.
                                        PushBricksAround(m_size + 1, otherColumn, otherRow);
                                        PlayExplosion(mid);
                                    })));
    Scratch<GridCell> area(m_area);
    Scratch<GridCell> other(m_otherArea);
    std::vector<GridCell>& cells = area.list;
    CollectArea(board, column, row, m_size + 1, cells);
    CollectArea(board, otherColumn, otherRow, m_size + 1, other.list);
    // A cell lying in both areas is kept once; a second entry would queue a second break for it.
    for (const GridCell& c : other.list)
        if (std::find(cells.begin(), cells.end(), c) == cells.end())
            cells.push_back(c);
    const bool ok = ExplodeCells(cells, mid, 0.4f);
    if (ok)
        Sound("BONUS_DOUBLE_SWAP");
    return ok;
}

bool GameBonusBomb::ExplodeCells(const std::vector<GridCell>& cells, Opal::Vector2 centre, float extraDelay)
{
    if (cells.empty())
        return false;
    MatchBoard& board = Board();
    const float width = CellWidth();
    Scratch<float> delayScratch(m_delays);
    std::vector<float>& delays = delayScratch.list;
    for (const GridCell& c : cells) {
        const Opal::Vector2 p = Centre(c.column, c.row);
        const float d = std::hypot(p.x - centre.x, p.y - centre.y) / width;
        // With extraDelay 0 the centre cell waits 0 s, a cell one width away 0.1 + 0.1 = 0.2 s.
        // After a swap, a cell half a width from the midpoint waits 0.05 + 0.1 + 0.4 = 0.55 s.
        const float delay = d * 0.1f + (d > 0.0f ? 0.1f : 0.0f) + extraDelay;
        delays.push_back(delay);
        MatchBrick& brick = board.GetBrick(c.column, c.row);
        // The brick's own delay runs 0.02 s past the queued break. A brick that is not settled, or
        // whose cell breaks at once, gets none.
        if (brick.IsSettled() && delay > 0.0f)
            brick.Delay(delay + 0.02f);
        GameMatch* match = &m_match;
        Add(Effects().Delay(delay, Later([match, c] {
                                match->BreakCell(c, BreakMode::Direct);
                                match->GetBoard().GetCell(c.column, c.row).StartHit(0.0f);
                            })));
    }
    BreakBambooWalls(cells, delays);
    return true;
}

// Entry i of delays must be the wait of cells[i]. A wall breaks only when the cells on both sides
// of it are in the blast, so walls on the rim stay.
void GameBonusBomb::BreakBambooWalls(const std::vector<GridCell>& cells, const std::vector<float>& delays)
{
    MatchBoard& board = Board();
    for (size_t i = 0; i < cells.size(); ++i) {
        const GridCell& c = cells[i];
        for (int d = 1; d <= 4; ++d) {
            GridCell n;
            if (!board.IsValidDirection(d) || !board.Step(c, n, d) || !board.AreNeighbours(c, n, false) ||
                std::find(cells.begin(), cells.end(), n) == cells.end())
                continue;
            const int32_t bit = BambooBit(d);
            if (!(board.GetBoardCell(c.column, c.row).walls & bit))
                continue;
            const Opal::Vector2 a = Centre(c.column, c.row);
            const Opal::Vector2 b = Centre(n.column, n.row);
            const Opal::Vector2 wall{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
            // The wall goes at the time of the cell that holds its bit, and the bit stays set on
            // the board until then.
            Add(Effects().Delay(delays[i], Later([this, c, bit, wall] {
                                    Board().GetBoardCell(c.column, c.row).walls &= ~bit;
                                    Add(Effects().ExplodeBamboo(wall, bit));
                                })));
        }
    }
}

void GameBonusBomb::PlayExplosion(Opal::Vector2 point)
{
    Pyro("GfxTopmost", m_explodeName, point);
    Ripple(m_waveName, point);
    Add(Effects().ExplodeBonus(BrickKind::Hammer + m_size, point));
    Sound(m_soundName.c_str());
}
