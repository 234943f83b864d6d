#pragma once

// A brick that an effect shows: the effect may hold it (the board then
// neither moves, matches nor draws it) and draws it itself through the brick
// painter of the layer that runs it. The brick belongs to its board, which
// may be replaced or die before the effect does (a new level, a screen
// taken down in any order): every touch first asks the board's life, so an
// effect lets go of a brick that is gone without touching it.

#include "engine/math/Vector.h"
#include "game/board/Lifetime.h"

class GfxLayer;
class MatchBrick;

namespace Opal {
class Graphics;
}

class GfxBrickRef {
public:
    GfxBrickRef() = default;
    explicit GfxBrickRef(MatchBrick& brick);

    // The brick while its board still holds it, else null.
    MatchBrick* Get() const { return m_brick && m_life.IsAlive() ? m_brick : nullptr; }
    // Whether a brick was given and its board let it go since.
    bool IsGone() const { return m_brick && !m_life.IsAlive(); }
    // SetSettled(true / false) while the brick is there.
    void Hold() const;
    void Release() const;
    // Both layers (overlays and body) at the place, angle and scale, with the
    // graphics' colour made white at `alpha` and images colourised; nothing
    // without the brick or without the layer's painter.
    void Draw(const GfxLayer* layer, Opal::Graphics* g, Opal::Vector2 position, float angle, float scaleX, float scaleY,
              float alpha) const;

private:
    MatchBrick* m_brick = nullptr;
    LifeWatch m_life;
};
