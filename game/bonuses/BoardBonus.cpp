/*
 * Gives bonuses their common access to the board, the effect layer and sounds, and pushes bricks
 * away from a blast. The layer can go away before the bonus does, so each use asks Layer() again
 * and effects are dropped once it is gone. The board is reached through the match on each call.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "game/bonuses/BonusArea.h"
#include "game/bonuses/GameBonuses.h"
#include "game/effects/GfxLayer.h"
#include "game/kinds/BrickKinds.h"
#include "game/match/GameMatch.h"

namespace {

constexpr float kSoundInterval = 0.1f;

}  // namespace

BoardBonus::BoardBonus(GameMatch& match, GfxLayer& layer)
    : m_match(match), m_layer(&layer), m_layerLife(layer.GetLife())
{}

GfxLayer* BoardBonus::Layer() const
{
    return m_layerLife.IsAlive() ? m_layer : nullptr;
}

GfxFunction BoardBonus::Later(GfxCallback function) const
{
    // Captures the board's life token rather than this, so a delayed function is skipped once the
    // board is gone. The token is taken when Later is called, not when the effect fires.
    return [life = Board().GetLife(), function = std::move(function)] {
        if (life.IsAlive() && function)
            function();
    };
}

MatchBoard& BoardBonus::Board() const
{
    return m_match.GetBoard();
}

GfxFactory& BoardBonus::Effects() const
{
    const GfxLayer* layer = Layer();
    // Falls back to the global factory, so Sound still works without a layer.
    return layer ? layer->GetFactory() : GetGfxFactory();
}

Opal::Vector2 BoardBonus::Centre(int column, int row) const
{
    return Board().GetCellCenter(column, row);
}

float BoardBonus::CellWidth() const
{
    const Grid* grid = Board().GetGrid();
    const int w = grid ? grid->GetCellWidth() : 0;
    // PushBricksAround divides by this, so it is never zero.
    return w > 0 ? float(w) : 1.0f;
}

void BoardBonus::Mark(int column, int row)
{
    if (!Board().IsInside(column, row))
        return;
    MatchCell& cell = Board().GetCell(column, row);
    // The level is passed back unchanged and the flag is OR-ed in, so the cell's other flags
    // survive.
    cell.Set(cell.GetLevel(), cell.GetFlags() | CellFlag::Highlight);
}

void BoardBonus::Add(GfxPtr effect)
{
    if (GfxLayer* layer = Layer())
        layer->AddGfx(std::move(effect));
}

void BoardBonus::Pyro(const char* layerName, const KString& effect, Opal::Vector2 point)
{
    GfxLayer* layer = Layer();
    if (!layer)
        return;
    if (layerName)
        layer->AddPyroToLayer(layerName, effect, point.x, point.y);
    else
        layer->AddPyro(effect, point.x, point.y);
}

void BoardBonus::Ripple(const KString& effect, Opal::Vector2 point)
{
    if (GfxLayer* layer = Layer())
        layer->AddRipple(effect, point.x, point.y);
}

void BoardBonus::Sound(const char* name)
{
    Effects().PlaySound(name, kSoundInterval);
}

void BoardBonus::SoundLater(const char* name, float delay, int pitchSteps)
{
    Add(Effects().PlaySample(name, pitchSteps, delay, kSoundInterval));
}

void BoardBonus::ReserveAreas(int radius)
{
    m_area.reserve(AreaCellsAtMost(radius));
    m_pushInner.reserve(AreaCellsAtMost(radius));
    // PushBricksAround collects out to 2 * radius + 1, so its list needs more room: for radius 2
    // the lists reserve 19, 19 and 91 cells.
    m_pushArea.reserve(AreaCellsAtMost(2 * radius + 1));
}

void BoardBonus::Hit(int column, int row)
{
    m_match.BreakCell({column, row}, BreakMode::Direct);
}

void BoardBonus::PushBricksAround(int radius, int column, int row)
{
    MatchBoard& board = Board();
    if (!board.IsInside(column, row))
        return;
    const Opal::Vector2 centre = Centre(column, row);
    const float width = CellWidth();
    // Both areas are needed at the same time, so each has its own list.
    Scratch<GridCell> innerScratch(m_pushInner);
    Scratch<GridCell> area(m_pushArea);
    const std::vector<GridCell>& inner = innerScratch.list;
    CollectArea(board, column, row, radius, innerScratch.list);
    CollectArea(board, column, row, 2 * radius + 1, area.list);
    for (const GridCell& c : area.list) {
        if (c.column == column && c.row == row)
            continue;
        MatchBrick& brick = board.GetBrick(c.column, c.row);
        // Fallers and chained bricks move at half strength even inside the inner area; other
        // bricks there are skipped, and those beyond it get full strength.
        const bool light = brick.GetKind(true) == BrickKind::Faller || GetChainLevel(brick.GetFlags()) > 0;
        float strength = 0.5f;
        if (!light) {
            if (std::find(inner.begin(), inner.end(), c) != inner.end())
                continue;
            strength = 1.0f;
        }
        const Opal::Vector2 p = Centre(c.column, c.row);
        const float dx = (p.x - centre.x) / width;
        const float dy = (p.y - centre.y) / width;
        const float h = dx * dx + dy * dy;
        if (h <= 0.0f)
            continue;
        // Dividing by the squared distance makes the push fade as 1 / distance. With radius 2, a
        // full-strength brick 3 cell widths to the right gets 3 / 9 * 2 = 0.67 along x, and 0.24
        // as the first argument.
        brick.StartPulse(std::sqrt(h) * 0.08f, dx / h * float(radius) * strength, dy / h * float(radius) * strength);
    }
}
