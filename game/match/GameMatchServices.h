#pragma once

// What the board's effects and rules ask of the level driver. Implemented by
// GameMatch, the board display object that drives one level; effects call
// BreakCell when they hit a cell, the refill and the targets ask
// IsTargetKind, effects place themselves with GetCellPosition, and the board
// asks IsVisible before it plays anything the player would not see.

#include "engine/math/Vector.h"
#include "game/board/Lifetime.h"
#include "game/grid/Grid.h"

class GameMatchServices {
public:
    virtual ~GameMatchServices() = default;
    // Breaks what lies in the cell: the brick or its overlays, the cell and
    // ground layers, counting statistics and targets. Mode 1 from bonus
    // effects, explosions and the laser; 0 from a collapse for cells whose
    // bricks cannot collapse.
    virtual void BreakCell(const GridCell& cell, int mode) = 0;
    // Whether the level's open targets still collect that kind.
    virtual bool IsTargetKind(int kind) const = 0;
    // The cell's centre on the screen.
    virtual Opal::Vector2 GetCellPosition(int column, int row) const = 0;
    // Whether the board is shown (it and all its ancestors).
    virtual bool IsVisible() const = 0;
    // Ends when the driver begins to die or its level's board is replaced:
    // an effect that calls back later watches it. Unbound (always alive) by
    // default.
    virtual LifeWatch GetLife() const { return {}; }
};
