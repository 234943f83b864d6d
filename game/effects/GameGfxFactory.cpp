/*
 * Turns requests from the game into effect objects and hands each to the caller, who owns it;
 * nothing is started here. Most entries only pass their arguments to one effect class. The flights
 * do more: they first check that the flight can run at all, then choose between a followed target
 * and a fixed point, and last let Configured replace the effect's own scales and duration where
 * the creator gave usable ones. A null result means there is no effect to run, so callers must
 * check for it. The factory itself keeps no state between calls.
 */
#include "game/effects/GameGfxFactory.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include "engine/system/KBlockPool.h"
#include "game/effects/GfxBonusEffects.h"
#include "game/effects/GfxBrickMoves.h"
#include "game/effects/GfxExplosions.h"
#include "game/effects/GfxFlyBezier.h"
#include "game/effects/GfxFlyItems.h"
#include "game/effects/GfxLightning.h"
#include "game/effects/GfxLimits.h"
#include "game/effects/GfxMatchEffects.h"
#include "game/effects/GfxUtility.h"
#include "game/kinds/BrickKinds.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/sound/GameSound.h"

namespace {

// Upper limit for scales that come from outside, shared by the flights and ExposeItem.
constexpr float kMaxImageScale = 16.0f;
// Half of pi, a quarter turn in radians.
constexpr float kHalfPi = 1.5707964f;

// A flight time of 0 or not a number: nothing flies (below 0: the effect's
// own time).
bool Flies(const GfxFlight& flight)
{
    // Not a number fails both comparisons and is refused together with 0; a plain test against 0
    // would let it through.
    return flight.duration < 0.0f || flight.duration > 0.0f;
}

// A flight that shows its picture flies only with one: a coin without it
// would never arrive, and its creator's reward would be lost.
bool FliesPicture(const GfxFlight& flight)
{
    // The time is checked first, then the picture; either one missing means no flight.
    return Flies(flight) && flight.image.Get() != nullptr;
}

// A scale from the creator when it is a number of at least 0, capped.
void Scale(float given, float& scale)
{
    // Below 0 or not a number fails this test and leaves the effect's own scale in place. So -1
    // changes nothing, 0 and 0.5 are taken as they are, and 40 becomes 16.
    if (given >= 0.0f)
        scale = std::min(given, kMaxImageScale);
}

// The last step of building a flight. It takes the concrete effect type, since it writes the
// startScale, endScale and duration members of that class, and gives the effect back as a plain
// GfxPtr. Callers must have passed Flies or FliesPicture before, because a duration of 0 is not
// refused here: it would just leave the effect's own time.
template <typename Flight>
GfxPtr Configured(std::unique_ptr<Flight> effect, const GfxFlight& flight)
{
    Scale(flight.startScale, effect->startScale);
    Scale(flight.endScale, effect->endScale);
    if (flight.duration > 0.0f)
        effect->duration = GfxLimits::Seconds(flight.duration);
    return effect;
}

// The Bézier family: the target object is followed, else the fixed point.
template <typename Flight>
GfxPtr Curve(const GfxFlight& flight)
{
    if (!FliesPicture(flight))
        return nullptr;
    // The two constructors differ in their third argument, the object to follow or a fixed point,
    // so the choice has to be made when the effect is built.
    std::unique_ptr<Flight> effect =
        flight.target ? std::make_unique<Flight>(flight.image, flight.from, flight.target, flight.onArrival)
                      : std::make_unique<Flight>(flight.image, flight.from, flight.to, flight.onArrival);
    effect->shadow = flight.shadow;
    // Set for a fixed point as well; the choice of what to do with it lies with the effect.
    effect->targetOffset = flight.targetOffset;
    return Configured(std::move(effect), flight);
}

// Where a flight that cannot follow its target goes: the target's place
// now, else the fixed point.
Opal::Vector2 Destination(const GfxFlight& flight)
{
    // Read once, when the effect is made: a target that moves later is not followed. The offset
    // counts only with a target, so a target at (100, 50) with offset (0, -10) gives (100, 40),
    // while a fixed point is used unchanged.
    return flight.target ? flight.target->GetPosition(true) + flight.targetOffset : flight.to;
}

}  // namespace

// GfxBase takes its storage from the block pool by size, so the exact sizes of the concrete
// classes matter here. With 80 cells, each listed size is asked for 80 times over. An effect class
// that every cell may show at once belongs in this list too.
void GameGfxFactory::ReserveForBoard(std::size_t cells)
{
    // What one cell can show at once: its brick exploding or flying to a
    // target (a collected brick, a fluid dot), a sound, one blocker layer
    // breaking (the blockers' bursts may share a size: asking for each keeps
    // this right if they part); and the collapses of its groups.
    for (const std::size_t size :
         {sizeof(GfxExplodeBrick), sizeof(GfxFlyItem), sizeof(GfxFlyBonusFluid), sizeof(GfxPlaySample),
          sizeof(GfxExplodeGround), sizeof(GfxExplodeCell), sizeof(GfxExplodeIce), sizeof(GfxExplodeBox),
          sizeof(GfxExplodeLocker), sizeof(GfxExplodeChain), sizeof(GfxExplodeBrickStone)})
        KBlockPool::reserve(size, cells);
    // The collapse effect works out its own reserve from the cell count, which is why its size is
    // not in the list above.
    GfxMatchCollapse::ReserveForBoard(cells);
}

GfxPtr GameGfxFactory::Delay(float delay, GfxFunction function)
{
    return std::make_unique<GfxDelay>(delay, std::move(function));
}

GfxPtr GameGfxFactory::PlaySample(const char* sound, int pitchSteps, float delay, float minimumInterval)
{
    return std::make_unique<GfxPlaySample>(sound, float(pitchSteps), delay, minimumInterval);
}

// Plays at once and makes no effect, unlike PlaySample, which can wait for a delay and needs a
// layer to run it.
void GameGfxFactory::PlaySound(const char* sound, float minimumInterval)
{
    Opal::PlaySound(sound, minimumInterval);
}

GfxPtr GameGfxFactory::ExplodeDelay(GameMatchServices& match, GridCell cell, float delay)
{
    return std::make_unique<GfxExplodeDelay>(match, cell, delay);
}

// Only an `orientation` of exactly 1 sets the effect's flag; every other value clears it.
GfxPtr GameGfxFactory::BricksRowCol(GridCell cell, int first, int last, int orientation, GameMatchServices& match,
                                    MatchBoard& board)
{
    return std::make_unique<GfxBricksRowCol>(cell, first, last, orientation == 1, match, board);
}

GfxPtr GameGfxFactory::BricksFluid(GridCell cell, MatchBrick& brick, GameMatchServices& match, Opal::Vector2 from,
                                   Opal::Vector2 to, float* startDelay)
{
    auto effect = std::make_unique<GfxBricksFluid>(cell, brick, match, from, to);
    // The delay is known only once the effect exists, so it is read before ownership goes to the
    // caller. Pass null when it is not wanted.
    if (startDelay)
        *startDelay = effect->GetStartDelay();
    return effect;
}

GfxPtr GameGfxFactory::BricksMagnet(GridCell cell, MatchBrick& brick, float start, float end, GameMatchServices& match)
{
    return std::make_unique<GfxBricksMagnet>(cell, brick, start, end, match);
}

GfxPtr GameGfxFactory::BricksMagnetFly(MatchBrick& magnet, MatchBrick& target, GfxFunction onArrival)
{
    return std::make_unique<GfxBricksMagnetFly>(magnet, target, std::move(onArrival));
}

GfxPtr GameGfxFactory::MatchLazer(GridCell cell, GameMatchServices& match, MatchBoard& board)
{
    return std::make_unique<GfxMatchLazer>(cell, match, board);
}

GfxPtr GameGfxFactory::DoubleBombExplode(MatchBrick& a, MatchBrick& b, GfxFunction function)
{
    return std::make_unique<GfxDoubleBombExplode>(a, b, std::move(function));
}

GfxPtr GameGfxFactory::DoubleExplode(MatchBrick& a, MatchBrick& b, GfxFunction function)
{
    return std::make_unique<GfxDoubleExplode>(a, b, std::move(function));
}

// `group` and `target` go straight to the effect; an empty group is not filtered out here.
GfxPtr GameGfxFactory::MatchCollapse(MatchBoard& board, GameMatchServices& match, const std::vector<GridCell>& group,
                                     GridCell target)
{
    return std::make_unique<GfxMatchCollapse>(board, match, group, target);
}

GfxPtr GameGfxFactory::BricksSwap(MatchBoard& board, Opal::Vector2 from, Opal::Vector2 to, MatchBrick& selected,
                                  MatchBrick& target, SwapEffectMode mode)
{
    return std::make_unique<GfxBricksSwap>(board, from, to, selected, target, mode);
}

GfxPtr GameGfxFactory::BricksTeleport(MatchBoard& board, GridCell from, GridCell to)
{
    return std::make_unique<GfxBricksTeleport>(board, from, to);
}

GfxPtr GameGfxFactory::FlyChain(MatchBrick& brick, MatchBoard& board)
{
    return std::make_unique<GfxFlyChain>(brick, board);
}

// The constructor wants both old places first, then both new ones, and the bricks after them, so
// the arguments are regrouped. All four places have the same type, so the compiler would not
// notice a mix-up.
GfxPtr GameGfxFactory::BricksExchange(MatchBrick& a, Opal::Vector2 oldA, Opal::Vector2 newA, MatchBrick& b,
                                      Opal::Vector2 oldB, Opal::Vector2 newB, Opal::Vector2 half)
{
    return std::make_unique<GfxBricksExchange>(oldA, oldB, newA, newB, a, b, half);
}

// The effect is built even when it is not shown, because its constructor does the work on the
// board; returning before that would lose the move. The null result then tells the caller that
// there is nothing to run.
GfxPtr GameGfxFactory::BricksPath(MatchBoard& board, GridCell from, GridCell to, bool shown)
{
    auto effect = std::make_unique<GfxBricksPath>(board, from, to, shown);
    // Not shown, it did its work when it was made.
    if (!shown)
        return nullptr;
    return effect;
}

GfxPtr GameGfxFactory::ChangeBrick(MatchBrick& brick, int kind)
{
    return std::make_unique<GfxChangeBrick>(brick, kind);
}

GfxPtr GameGfxFactory::ChangeButterfly(MatchBrick& brick, int kind)
{
    return std::make_unique<GfxChangeButterfly>(brick, kind);
}

GfxPtr GameGfxFactory::ExplodeSack(MatchBrick& brick)
{
    return std::make_unique<GfxExplodeSack>(brick);
}

GfxPtr GameGfxFactory::LightningLine(Opal::Vector2 from, Opal::Vector2 to, float drawTime, float startDelay,
                                     float remaining)
{
    // `remaining` covers the whole span, so the wait and the drawing come off it and the rest is
    // how long the finished line stays. With 1.0 remaining, a delay of 0.25 and a draw time of
    // 0.5, it holds for 0.25; with only 0.5 remaining the result would be -0.25 and is raised to
    // 0.
    const float hold = std::max(remaining - startDelay - drawTime, 0.0f);
    return std::make_unique<GfxLightningLine>(from, to, drawTime, startDelay, hold);
}

GfxPtr GameGfxFactory::ExplodeBonus(int kind, Opal::Vector2 point)
{
    return std::make_unique<GfxExplodeBonus>(kind, point);
}

GfxPtr GameGfxFactory::ExplodeBombDebris(Opal::Vector2 point, int size)
{
    return std::make_unique<GfxExplodeBombDebris>(point, size);
}

// `wallBit` is compared as a whole, not tested as a mask, so pass one wall per call: a combined
// value such as 9 would get the angle 0.
GfxPtr GameGfxFactory::ExplodeBamboo(Opal::Vector2 point, int wallBit)
{
    // The wall to the right neighbour stands upright; the others lie across.
    return std::make_unique<GfxExplodeBamboo>(point, wallBit == 8 ? kHalfPi : 0.0f);
}

GfxPtr GameGfxFactory::ExplodeGround(Opal::Vector2 point, int level, int groundFlags)
{
    return std::make_unique<GfxExplodeGround>(point, level, groundFlags);
}

GfxPtr GameGfxFactory::ExplodeLocker(Opal::Vector2 point, int lockerFlag)
{
    return std::make_unique<GfxExplodeLocker>(point, lockerFlag);
}

GfxPtr GameGfxFactory::ExplodeBox(Opal::Vector2 point, int boxFlag, bool bonusBrick)
{
    return std::make_unique<GfxExplodeBox>(point, boxFlag, bonusBrick);
}

GfxPtr GameGfxFactory::ExplodeIce(Opal::Vector2 point, int iceFlag)
{
    return std::make_unique<GfxExplodeIce>(point, iceFlag);
}

GfxPtr GameGfxFactory::ExplodeChain(Opal::Vector2 point, int chainFlag)
{
    return std::make_unique<GfxExplodeChain>(point, chainFlag);
}

GfxPtr GameGfxFactory::ExplodeBrickStone(Opal::Vector2 point, int kind)
{
    return std::make_unique<GfxExplodeBrickStone>(point, kind);
}

GfxPtr GameGfxFactory::ExplodeBrick(Opal::Vector2 point, int kind, bool direct)
{
    // A brick a bonus struck is quiet: the bonus has its own sound.
    return std::make_unique<GfxExplodeBrick>(point, kind, direct);
}

GfxPtr GameGfxFactory::ExplodeCell(Opal::Vector2 point, int cellType)
{
    return std::make_unique<GfxExplodeCell>(point, cellType);
}

GfxPtr GameGfxFactory::ExplodeStatue(Opal::Vector2 point, float delay)
{
    return std::make_unique<GfxExplodeStatue>(point, delay);
}

GfxPtr GameGfxFactory::ExplodeLocked(Opal::Vector2 point)
{
    return std::make_unique<GfxExplodeLocked>(point);
}

GfxPtr GameGfxFactory::HintsBrick(Opal::Vector2 point)
{
    return std::make_unique<GfxHintsBrick>(point);
}

// Takes the same steps as Curve but sets no targetOffset on the effect.
GfxPtr GameGfxFactory::FlyItem(const GfxFlight& flight)
{
    if (!FliesPicture(flight))
        return nullptr;
    std::unique_ptr<GfxFlyItem> effect =
        flight.target ? std::make_unique<GfxFlyItem>(flight.image, flight.from, flight.target, flight.onArrival)
                      : std::make_unique<GfxFlyItem>(flight.image, flight.from, flight.to, flight.onArrival);
    effect->shadow = flight.shadow;
    return Configured(std::move(effect), flight);
}

// The flight is const and its callback is not moved out, so a creator can use the same settings
// for several coins.
GfxPtr GameGfxFactory::FlyCoin(const GfxFlight& flight)
{
    return Curve<GfxFlyCoin>(flight);
}

GfxPtr GameGfxFactory::FlyBonusBrick(const GfxFlight& flight)
{
    return Curve<GfxFlyBonusBrick>(flight);
}

// Built here rather than through Curve because its constructors take a start callback as well as
// the arrival one.
GfxPtr GameGfxFactory::FlyBonusFluid(const GfxFlight& flight)
{
    if (!FliesPicture(flight))
        return nullptr;
    std::unique_ptr<GfxFlyBonusFluid> effect =
        flight.target ? std::make_unique<GfxFlyBonusFluid>(flight.image, flight.from, flight.target, flight.onArrival,
                                                           flight.onStart)
                      : std::make_unique<GfxFlyBonusFluid>(flight.image, flight.from, flight.to, flight.onStart,
                                                           flight.onArrival);
    effect->shadow = flight.shadow;
    effect->targetOffset = flight.targetOffset;
    return Configured(std::move(effect), flight);
}

// Needs no picture in the flight, since the effect is given `kind` instead; only the time is
// checked. Its goal is fixed when it is made, even with a target.
GfxPtr GameGfxFactory::FlyButterfly(int kind, float wingClock, const GfxFlight& flight)
{
    if (!Flies(flight))
        return nullptr;
    return Configured(
        std::make_unique<GfxFlyButterfly>(kind, flight.from, Destination(flight), flight.onArrival, wingClock), flight);
}

// The effect gets a point and not the target object, so the star flies to where the target is now.
GfxPtr GameGfxFactory::FlyOneStar(const GfxFlight& flight)
{
    if (!FliesPicture(flight))
        return nullptr;
    auto effect = std::make_unique<GfxFlyOneStar>(flight.image, flight.from, Destination(flight), flight.onArrival);
    effect->shadow = flight.shadow;
    return Configured(std::move(effect), flight);
}

GfxPtr GameGfxFactory::FlyWave(const GfxFlight& flight)
{
    if (!Flies(flight))
        return nullptr;
    auto effect = std::make_unique<GfxFlyWave>(flight.image, flight.from, Destination(flight), flight.onArrival);
    // Set here instead of through Configured, so the flight's scales have no effect on a wave. A
    // negative time keeps the effect's own.
    if (flight.duration > 0.0f)
        effect->duration = GfxLimits::Seconds(flight.duration);
    return effect;
}

// The negated comparison also refuses a scale that is not a number, which a test for `<= 0` would
// let pass. So 0.5 is kept, 20 becomes 16 and, unlike in a flight, 0 gives no effect.
GfxPtr GameGfxFactory::ExposeItem(const Opal::SharedItem<Opal::Image>& image, Opal::Vector2 point, float imageScale)
{
    // A size from data that is no positive number shows nothing; a huge one
    // is capped.
    if (!(imageScale > 0.0f))
        return nullptr;
    auto effect = std::make_unique<GfxExposeItem>(image, point.x, point.y);
    effect->SetExtraScale(std::min(imageScale, kMaxImageScale));
    return effect;
}

// The effect receives the library's address, not a copy of it. An unknown object name is not
// checked here, so the result is never null.
GfxPtr GameGfxFactory::Object(Opal::ObjectLibrary& library, const KString& objectName, const KString& mutatorList,
                              Opal::Vector2 point)
{
    auto effect = std::make_unique<GfxObject>(&library, objectName, mutatorList);
    effect->SetPosition(point);
    return effect;
}
