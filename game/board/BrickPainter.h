#pragma once

// How an effect draws a brick it holds: the board's own drawing of a brick
// (overlays, body, chains and ice, with the brick's short animations) at a
// place, angle and scale the effect chooses. Implemented by the board's
// painter (game/boardview/BoardPainter), which the board's view lends to the
// board's effect layer for as long as both live; effects reach it through
// the layer that runs them.

#include "engine/math/Vector.h"

namespace Opal {
class Graphics;
}

class MatchBrick;

class BrickPainter {
public:
    virtual ~BrickPainter() = default;
    // Layer 1: the overlays (lockers, boxes); 0: the body; negative: both.
    virtual void PaintBrick(Opal::Graphics& g, const MatchBrick& brick, Opal::Vector2 position, float angle,
                            float scaleX, float scaleY, int layer) const = 0;
};
