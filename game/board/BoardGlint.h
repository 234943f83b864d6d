#pragma once

// The glint that sweeps over the board's bricks. Implemented by the glint
// effect of the game's controls (GlintEffect); the board creates one at each
// set-up through the factory it is given, advances it every logic step and,
// in its drawing pass, frames the brick bodies with it. A board without a
// factory has no glint.

#include <functional>
#include <memory>

class Grid;

class BoardGlint {
public:
    virtual ~BoardGlint() = default;
    virtual void Update(float dt) = 0;
};

// Makes the glint for a board of this grid (3 s sweeps, the first after 10 s,
// then every 30 s, across the grid's width).
using BoardGlintFactory = std::function<std::unique_ptr<BoardGlint>(const Grid& grid)>;
