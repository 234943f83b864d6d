#pragma once

// The glint that sweeps over the board's bricks. Implemented by the glint
// effect of the game's controls (GlintEffect); the board creates one at each
// set-up through the factory it is given, advances it every logic step and,
// in its drawing pass, frames the brick bodies with it. A board without a
// factory has no glint.

#include <functional>
#include <memory>

class Grid;

namespace Opal {
class Graphics;
}

class BoardGlint {
public:
    virtual ~BoardGlint() = default;
    virtual void Update(float dt) = 0;
    // Bracket the drawing the glint sweeps over (the brick bodies); each
    // Begin is paired with one End.
    virtual void Begin(Opal::Graphics* graphics) { (void)graphics; }
    virtual void End(Opal::Graphics* graphics) { (void)graphics; }
};

// Makes the glint for a board of this grid (3 s sweeps, the first after 10 s,
// then every 30 s, across the grid's width).
using BoardGlintFactory = std::function<std::unique_ptr<BoardGlint>(const Grid& grid)>;
