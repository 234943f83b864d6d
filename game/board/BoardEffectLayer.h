#pragma once

// What the board's rules ask of the board's effect layer. Implemented by the
// effect layer "GfxBoard" that the level driver (GameMatch) owns, which runs a
// brick swap effect (GfxBricksSwap) for every swap and a teleport effect
// (GfxBricksTeleport) for every brick that passes a teleport. The effect holds
// both bricks (MatchBrick::SetSettled(true)) while it runs and releases them
// at its end; a finished exchange (mode 0) raises the board's landed flag,
// which starts the next match search.

#include "engine/math/Vector.h"
#include "game/grid/Grid.h"

class MatchBoard;
class MatchBrick;

enum class SwapEffectMode : int {
    // The bricks trade places (they are already exchanged on the board).
    Exchange = 0,
    // Refused: each moves towards the other's cell and back.
    ThereAndBack = 1,
    // A wall in the way: a short push towards the neighbour and back.
    Push = 2,
};

class BoardEffectLayer {
public:
    virtual ~BoardEffectLayer() = default;
    // from / to: centres of the selected and of the target cell; selected /
    // target: their bricks as they were before anything moved.
    virtual void AddSwap(MatchBoard& board, Opal::Vector2 from, Opal::Vector2 to, MatchBrick& selected,
                         MatchBrick& target, SwapEffectMode mode) = 0;
    // A brick went from an entrance cell to an exit cell.
    virtual void AddTeleport(MatchBoard& board, GridCell from, GridCell to) = 0;
    // A chain flies onto the brick and chains it (one level more) on arrival.
    virtual void AddFlyChain(MatchBoard& /*board*/, MatchBrick& /*brick*/) {}
    // No effect is running on any effect layer of the screen.
    virtual bool IsIdle() const = 0;
    // A new level: every effect of this layer goes (those that hit cells hit
    // them as they go) and its particles stop.
    virtual void ClearEffects() {}
    // The board is hidden: every effect of every layer of the screen goes.
    virtual void ClearScreenEffects() {}
};
