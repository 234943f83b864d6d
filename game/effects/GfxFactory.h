#pragma once

// The effect registry: how the board driver, the board's rules, the
// bonuses and the screens make the concrete effects they hand to an effect
// layer, with the arguments each effect needs. The game's factory
// (GameGfxFactory, installed at start-up by RegisterGameEffects) makes the
// board effects; before that the registry holds a factory that makes
// nothing, so callers hand the layer a null effect (dropped on its next
// update) and the board goes on without them. Tests install
// tests/support/game/GfxDoubles.h's recording factory, whose effects end
// after set times and do to the board what the real ones do.
//
// Effects that hit cells call GameMatchServices::BreakCell in its direct
// mode when they arrive or end, and also from their destructor when a layer
// is cleared before that: a cell a bonus aimed at is always hit. Effects
// that hold bricks or call back into the board watch the board's life and
// let go without a touch once it is gone.
//
// Entries with a default body make nothing unless a factory overrides them.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/system/KInplaceFunction.h"
#include "engine/system/KString.h"
#include "engine/system/SharedItem.h"
#include "game/board/BoardEffectLayer.h"
#include "game/effects/GfxBase.h"
#include "game/grid/Grid.h"
#include "sources/opal/graphics/Image.h"

class GameMatchServices;
class MatchBoard;
class MatchBrick;

namespace Opal {
class ObjectLibrary;
}  // namespace Opal

namespace OpalAnimation {
class DisplayObject;
}

using GfxPtr = std::unique_ptr<GfxBase>;
// Effects are made every frame and carry their callbacks: kept inside the
// object, a callback costs no allocation to make, copy or move. 128 bytes
// hold a guard (a life watch or weak reference) around a GfxCallback.
using GfxFunction = KInplaceFunction<void(), 128>;
// A callback that another callback wraps (TopPanel::Guard, BoardBonus::Later).
using GfxCallback = KInplaceFunction<void(), 64>;
using GfxImage = Opal::SharedItem<Opal::Image>;

// A picture flying across the screen (a coin, a target's dot, a collected
// brick, a bonus icon, a butterfly) in the coordinates of the layer that
// runs it. The flight effect keeps its own copy of everything here.
struct GfxFlight {
    Opal::SharedItem<Opal::Image> image;
    Opal::Vector2 from;
    // The fixed destination, used when there is no target object.
    Opal::Vector2 to;
    // Followed: its global position plus the offset is read on every update.
    // Borrowed; it must outlive the flight.
    OpalAnimation::DisplayObject* target = nullptr;
    Opal::Vector2 targetOffset;
    // Below 0: the effect's own value.
    float startScale = -1.0f;
    float endScale = -1.0f;
    float duration = -1.0f;
    bool shadow = false;
    // Run when the item leaves (fluid dots only) and when it arrives (or is
    // deleted early, for the kinds that promise it).
    GfxFunction onStart;
    GfxFunction onArrival;
};

class GfxFactory {
public:
    virtual ~GfxFactory() = default;

    // Readies the storage of the effects a board of that many cells can have
    // running at once (the layer asks at a level's start), so that play takes
    // none from the heap. Storage only: nothing is made or shown.
    virtual void ReserveForBoard(std::size_t /*cells*/) {}

    // --- timing and sound
    // After the delay calls the function.
    virtual GfxPtr Delay(float delay, GfxFunction function) = 0;
    // After the delay plays the sound; pitch steps other than 0 play it on a
    // new instance at that pitch, else with the minimum interval (0.1 s when
    // negative).
    virtual GfxPtr PlaySample(const char* sound, int pitchSteps, float delay, float minimumInterval) = 0;
    // Plays the sound now unless it started less than the interval ago.
    virtual void PlaySound(const char* sound, float minimumInterval) = 0;

    // --- effects that hit cells
    // Hits the cell when the delay has run out.
    virtual GfxPtr ExplodeDelay(GameMatchServices& match, GridCell cell, float delay) = 0;
    // Sweeps the line through `cell` (orientation 0 its row, 1 its column)
    // and hits every cell from first to last, each after 0.1 s plus 0.06 s
    // per cell of distance from `cell`.
    virtual GfxPtr BricksRowCol(GridCell cell, int first, int last, int orientation, GameMatchServices& match,
                                MatchBoard& board) = 0;
    // A fluid flight from `from` to the brick of `cell`, which it hits on
    // arrival; writes when the flight starts (seconds from now).
    virtual GfxPtr BricksFluid(GridCell cell, MatchBrick& brick, GameMatchServices& match, Opal::Vector2 from,
                               Opal::Vector2 to, float* startDelay) = 0;
    // Holds the brick of `cell` from `start` and hits the cell at `end`.
    virtual GfxPtr BricksMagnet(GridCell cell, MatchBrick& brick, float start, float end, GameMatchServices& match) = 0;
    // Flies the magnet brick onto the target brick, then calls the function.
    virtual GfxPtr BricksMagnetFly(MatchBrick& magnet, MatchBrick& target, GfxFunction onArrival) = 0;
    // A laser onto the cell that hits it when it ends.
    virtual GfxPtr MatchLazer(GridCell cell, GameMatchServices& match, MatchBoard& board) = 0;
    // Two bonus bricks swapped together go off: 0.4 s (two bombs) or 1 s
    // (the whole-field explosion), then the function.
    virtual GfxPtr DoubleBombExplode(MatchBrick& a, MatchBrick& b, GfxFunction function) = 0;
    virtual GfxPtr DoubleExplode(MatchBrick& a, MatchBrick& b, GfxFunction function) = 0;
    // A group of four or more (or of skulls) collapses into `target`: made
    // at once, it hits the group's cells whose bricks cannot match (match
    // mode) and holds the others; when it ends the target becomes the bomb
    // of the group's size (none for skulls) and the others are removed.
    virtual GfxPtr MatchCollapse(MatchBoard& /*board*/, GameMatchServices& /*match*/,
                                 const std::vector<GridCell>& /*group*/, GridCell /*target*/)
    {
        return nullptr;
    }

    // --- movement
    virtual GfxPtr BricksSwap(MatchBoard& board, Opal::Vector2 from, Opal::Vector2 to, MatchBrick& selected,
                              MatchBrick& target, SwapEffectMode mode) = 0;
    virtual GfxPtr BricksTeleport(MatchBoard& board, GridCell from, GridCell to) = 0;
    // A chain flies onto the brick and chains it (one level more) on arrival.
    virtual GfxPtr FlyChain(MatchBrick& brick, MatchBoard& board) = 0;
    // Two bricks trade places on screen from their old to their new
    // positions; `half` is half the board's width and height.
    virtual GfxPtr BricksExchange(MatchBrick& a, Opal::Vector2 oldA, Opal::Vector2 newA, MatchBrick& b,
                                  Opal::Vector2 oldB, Opal::Vector2 newB, Opal::Vector2 half) = 0;
    // The board moved the brick of `from` along a conveyor into `to`: shown,
    // a fading copy stays at `from` and the brick appears at `to`; not shown,
    // the brick is sent sliding from `from` (made at once: no effect).
    virtual GfxPtr BricksPath(MatchBoard& /*board*/, GridCell /*from*/, GridCell /*to*/, bool /*shown*/)
    {
        return nullptr;
    }
    // The brick shrinks away and comes back as `kind` (set half-way, and at
    // the latest when the effect goes).
    virtual GfxPtr ChangeBrick(MatchBrick& /*brick*/, int /*kind*/) { return nullptr; }
    // The same, into a butterfly, with its sparkle and sound.
    virtual GfxPtr ChangeButterfly(MatchBrick& /*brick*/, int /*kind*/) { return nullptr; }
    // The sack around the brick opens; holds the brick meanwhile. Made
    // before the sack is taken off (it shows the sack's colour).
    virtual GfxPtr ExplodeSack(MatchBrick& /*brick*/) { return nullptr; }

    // --- display only
    // A lightning strip that grows over drawTime after startDelay and stays
    // until `remaining` seconds from now.
    virtual GfxPtr LightningLine(Opal::Vector2 from, Opal::Vector2 to, float drawTime, float startDelay,
                                 float remaining) = 0;
    // The image of a bonus brick kind at the point for 0.25 s.
    virtual GfxPtr ExplodeBonus(int kind, Opal::Vector2 point) = 0;
    // Debris of "gfx_bomb1".."gfx_bomb4" for sizes 2..5.
    virtual GfxPtr ExplodeBombDebris(Opal::Vector2 point, int size) = 0;
    // Debris of the bamboo wall piece (its wall bit).
    virtual GfxPtr ExplodeBamboo(Opal::Vector2 point, int wallBit) = 0;
    // Blockers bursting where a hit peeled them (positions in board pixels).
    virtual GfxPtr ExplodeGround(Opal::Vector2 /*point*/, int /*level*/, int /*groundFlags*/) { return nullptr; }
    virtual GfxPtr ExplodeLocker(Opal::Vector2 /*point*/, int /*lockerFlag*/) { return nullptr; }
    virtual GfxPtr ExplodeBox(Opal::Vector2 /*point*/, int /*boxFlag*/, bool /*bonusBrick*/) { return nullptr; }
    virtual GfxPtr ExplodeIce(Opal::Vector2 /*point*/, int /*iceFlag*/) { return nullptr; }
    virtual GfxPtr ExplodeChain(Opal::Vector2 /*point*/, int /*chainFlag*/) { return nullptr; }
    virtual GfxPtr ExplodeBrickStone(Opal::Vector2 /*point*/, int /*kind*/) { return nullptr; }
    virtual GfxPtr ExplodeBrick(Opal::Vector2 /*point*/, int /*kind*/, bool /*direct*/) { return nullptr; }
    virtual GfxPtr ExplodeCell(Opal::Vector2 /*point*/, int /*cellType*/) { return nullptr; }
    virtual GfxPtr ExplodeStatue(Opal::Vector2 /*point*/, float /*delay*/) { return nullptr; }
    virtual GfxPtr ExplodeLocked(Opal::Vector2 /*point*/) { return nullptr; }
    // A sparkle on a brick of the hinted move.
    virtual GfxPtr HintsBrick(Opal::Vector2 /*point*/) { return nullptr; }

    // --- flights and screen items (the heads-up display, the screens). A
    // caller that gets no effect runs its callbacks itself, at once.
    // Swings out and sweeps into the target, growing (callback on arrival
    // and on early deletion).
    virtual GfxPtr FlyItem(const GfxFlight& /*flight*/) { return nullptr; }
    // A coin with a trail (callback on arrival only).
    virtual GfxPtr FlyCoin(const GfxFlight& /*flight*/) { return nullptr; }
    // A bonus icon flying into the bonus panel (callback on arrival only).
    virtual GfxPtr FlyBonusBrick(const GfxFlight& /*flight*/) { return nullptr; }
    // A glowing dot bowing out sideways (start callback as it leaves,
    // arrival callback on arrival and on early deletion).
    virtual GfxPtr FlyBonusFluid(const GfxFlight& /*flight*/) { return nullptr; }
    // A butterfly of kind 10..18 rising and curving to the target; its wings
    // go on from `wingClock`, the clock of the brick it leaves (callback on
    // arrival and on early deletion).
    virtual GfxPtr FlyButterfly(int /*kind*/, float /*wingClock*/, const GfxFlight& /*flight*/) { return nullptr; }
    // The won star flying from its window into the star counter (callback on
    // arrival and on early deletion).
    virtual GfxPtr FlyOneStar(const GfxFlight& /*flight*/) { return nullptr; }
    // A marker on a straight line in a quarter second with a trail (callback
    // on arrival only).
    virtual GfxPtr FlyWave(const GfxFlight& /*flight*/) { return nullptr; }
    // An image that pops up at the point and vanishes.
    virtual GfxPtr ExposeItem(const Opal::SharedItem<Opal::Image>& /*image*/, Opal::Vector2 /*point*/,
                              float /*imageScale*/)
    {
        return nullptr;
    }
    // A copy of the library's display object at the point, run by the
    // library's mutator list of that name until its mutators end.
    virtual GfxPtr Object(Opal::ObjectLibrary& /*library*/, const KString& /*objectName*/,
                          const KString& /*mutatorList*/, Opal::Vector2 /*point*/)
    {
        return nullptr;
    }
};

// Makes nothing; sounds are silent.
class NullGfxFactory : public GfxFactory {
public:
    GfxPtr Delay(float, GfxFunction) override { return nullptr; }
    GfxPtr PlaySample(const char*, int, float, float) override { return nullptr; }
    void PlaySound(const char*, float) override {}
    GfxPtr ExplodeDelay(GameMatchServices&, GridCell, float) override { return nullptr; }
    GfxPtr BricksRowCol(GridCell, int, int, int, GameMatchServices&, MatchBoard&) override { return nullptr; }
    GfxPtr BricksFluid(GridCell, MatchBrick&, GameMatchServices&, Opal::Vector2, Opal::Vector2, float* s) override
    {
        if (s)
            *s = 0.0f;
        return nullptr;
    }
    GfxPtr BricksMagnet(GridCell, MatchBrick&, float, float, GameMatchServices&) override { return nullptr; }
    GfxPtr BricksMagnetFly(MatchBrick&, MatchBrick&, GfxFunction) override { return nullptr; }
    GfxPtr MatchLazer(GridCell, GameMatchServices&, MatchBoard&) override { return nullptr; }
    GfxPtr DoubleBombExplode(MatchBrick&, MatchBrick&, GfxFunction) override { return nullptr; }
    GfxPtr DoubleExplode(MatchBrick&, MatchBrick&, GfxFunction) override { return nullptr; }
    GfxPtr BricksSwap(MatchBoard&, Opal::Vector2, Opal::Vector2, MatchBrick&, MatchBrick&, SwapEffectMode) override
    {
        return nullptr;
    }
    GfxPtr BricksTeleport(MatchBoard&, GridCell, GridCell) override { return nullptr; }
    GfxPtr FlyChain(MatchBrick&, MatchBoard&) override { return nullptr; }
    GfxPtr BricksExchange(MatchBrick&, Opal::Vector2, Opal::Vector2, MatchBrick&, Opal::Vector2, Opal::Vector2,
                          Opal::Vector2) override
    {
        return nullptr;
    }
    GfxPtr LightningLine(Opal::Vector2, Opal::Vector2, float, float, float) override { return nullptr; }
    GfxPtr ExplodeBonus(int, Opal::Vector2) override { return nullptr; }
    GfxPtr ExplodeBombDebris(Opal::Vector2, int) override { return nullptr; }
    GfxPtr ExplodeBamboo(Opal::Vector2, int) override { return nullptr; }
};

// Seconds until a flight made by a factory arrives (its wait and its
// flight), for a sound that is to sound with the arrival; 0 for any other
// effect and for none.
float GetFlightTime(const GfxBase* effect);

// The process-wide factory (borrowed; it must outlive every layer that uses
// it). Null restores the factory that makes nothing.
void RegisterGfxFactory(GfxFactory* factory);
GfxFactory& GetGfxFactory();
