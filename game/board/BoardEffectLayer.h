#pragma once

// What the board's rules ask of the board's effect layer. Implemented by the
// effect layer "GfxBoard" that the level driver (GameMatch) owns, which turns
// each call into an effect made by the registered effect factory
// (game/effects/GfxFactory.h). An effect that shows a brick holds it
// (MatchBrick::SetSettled(true)) while it runs and releases it at its end; a
// finished exchange (mode 0) raises the board's landed flag, which starts
// the next match search.
//
// Two kinds of calls: those that only show what the driver has already done
// to the board (a blocker bursting, a hint), which may show nothing; and
// those that hand a change over to an effect which makes it when it ends (a
// collapse, a sack opening, a kind change). These answer whether an effect
// took the change; on false the caller makes the change at once itself.
//
// The layer may die before the driver (a screen taken down in any order):
// borrowers watch GetLife and stop using the layer once it is dead.

#include <cstddef>
#include <vector>

#include "engine/math/Vector.h"
#include "game/board/Lifetime.h"
#include "game/grid/Grid.h"

class BrickPainter;
class GameMatchServices;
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
    BoardEffectLayer() = default;
    // A copy has a life of its own; assigning keeps each its own.
    BoardEffectLayer(const BoardEffectLayer& /*other*/) {}
    BoardEffectLayer& operator=(const BoardEffectLayer& /*other*/) { return *this; }
    virtual ~BoardEffectLayer() = default;

    // --- movement -------------------------------------------------------------
    // from / to: centres of the selected and of the target cell; selected /
    // target: their bricks as they were before anything moved.
    virtual void AddSwap(MatchBoard& board, Opal::Vector2 from, Opal::Vector2 to, MatchBrick& selected,
                         MatchBrick& target, SwapEffectMode mode) = 0;
    // A brick went from an entrance cell to an exit cell.
    virtual void AddTeleport(MatchBoard& board, GridCell from, GridCell to) = 0;
    // A chain flies onto the brick and chains it (one level more) on arrival.
    virtual void AddFlyChain(MatchBoard& /*board*/, MatchBrick& /*brick*/) {}
    // The last step of a conveyor path moved a brick from `from` to `to`
    // (the board has moved it): a jump leaves a fading copy behind and the
    // brick appears at `to`, a step to a neighbour slides.
    virtual void AddPathStep(MatchBoard& /*board*/, GridCell /*from*/, GridCell /*to*/, bool /*jump*/) {}

    // --- changes handed to an effect (false: make the change at once) -----------
    // The brick turns into a butterfly of `kind`.
    virtual bool AddButterflyChange(MatchBoard& /*board*/, MatchBrick& /*brick*/, int /*kind*/) { return false; }
    // A group of four or more (or of skulls) collapses into `target`: the
    // cells whose bricks cannot match are hit in match mode at once, the
    // others are drawn into the target, which becomes the bomb of the
    // group's size (none for skulls) while the others are removed.
    virtual bool AddCollapse(MatchBoard& /*board*/, GameMatchServices& /*match*/,
                             const std::vector<GridCell>& /*group*/, GridCell /*target*/)
    {
        return false;
    }

    // --- what a hit shows (the driver has already changed the board) ------------
    // Positions are the bricks' current drawing positions in board pixels.
    virtual void AddGroundBreak(Opal::Vector2 /*position*/, int /*level*/, int /*groundFlags*/) {}
    virtual void AddLockerBreak(Opal::Vector2 /*position*/, int /*lockerFlag*/) {}
    virtual void AddBoxBreak(Opal::Vector2 /*position*/, int /*boxFlag*/, bool /*bonusBrick*/) {}
    virtual void AddIceBreak(Opal::Vector2 /*position*/, int /*iceFlag*/) {}
    virtual void AddChainBreak(Opal::Vector2 /*position*/, int /*chainFlag*/) {}
    // A stone or statue part losing a level, or a stone or lava brick going.
    virtual void AddStoneBreak(Opal::Vector2 /*position*/, int /*kind*/) {}
    // A brick going; `direct` when a bonus or an explosion struck it.
    virtual void AddBrickBreak(Opal::Vector2 /*position*/, int /*kind*/, bool /*direct*/) {}
    // A puzzled cell lost a layer; `cellType` is its type before the hit.
    virtual void AddCellBreak(Opal::Vector2 /*position*/, int /*cellType*/) {}
    virtual void AddStatueBreak(Opal::Vector2 /*position*/, float /*delay*/) {}
    // The sack around the brick opens (made before the driver takes the sack
    // off, whose colour it shows); the brick is held while it does.
    virtual void AddSackBreak(MatchBrick& /*brick*/) {}
    // A locked cell opened.
    virtual void AddAreaUnlocked(Opal::Vector2 /*position*/) {}
    // A brick of the hinted move.
    virtual void AddHint(Opal::Vector2 /*position*/) {}

    // --- state ------------------------------------------------------------------
    // No effect is running on any effect layer of the screen.
    virtual bool IsIdle() const = 0;
    // A new level: every effect of this layer goes (those that hit cells hit
    // them as they go) and its particles stop.
    virtual void ClearEffects() {}
    // A new level on a board of that many cells: the layer readies the
    // storage of what such a board can show at once, so that play takes
    // none from the heap.
    virtual void ReserveForBoard(std::size_t /*cells*/) {}
    // The board is hidden: every effect of every layer of the screen goes.
    virtual void ClearScreenEffects() {}
    // Borrowed; how effects draw the bricks they hold. Null takes it back.
    virtual void SetBrickPainter(const BrickPainter* /*painter*/) {}

    // Ends when the layer begins to die.
    LifeWatch GetLife() const { return m_life.Watch(); }

protected:
    // Called first thing by the implementation's destructor.
    void EndLife() { m_life.End(); }

private:
    LifeToken m_life;
};
