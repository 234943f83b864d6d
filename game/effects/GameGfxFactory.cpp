#include "game/effects/GameGfxFactory.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "game/effects/GfxBonusEffects.h"
#include "game/effects/GfxBrickMoves.h"
#include "game/effects/GfxLightning.h"
#include "game/effects/GfxStandIns.h"
#include "game/effects/GfxUtility.h"
#include "sources/opal/sound/GameSound.h"

namespace {

// How long the flying items' stand-ins take: about their flights.
constexpr float kFlight = 1.0f;
constexpr float kFluidDot = 0.5f;
constexpr float kMaxImageScale = 16.0f;

// `promised`: the kind calls its arrival also when it is deleted early.
GfxPtr Flight(const GfxFlight& flight, float duration, bool promised)
{
    return std::make_unique<GfxArrivalStandIn>(flight.duration > 0.0f ? flight.duration : duration, flight.onStart,
                                               flight.onArrival, promised);
}

}  // namespace

GfxPtr GameGfxFactory::Delay(float delay, GfxFunction function)
{
    return std::make_unique<GfxDelay>(delay, std::move(function));
}

GfxPtr GameGfxFactory::PlaySample(const char* sound, int pitchSteps, float delay, float minimumInterval)
{
    return std::make_unique<GfxPlaySample>(sound, float(pitchSteps), delay, minimumInterval);
}

void GameGfxFactory::PlaySound(const char* sound, float minimumInterval)
{
    Opal::PlaySound(sound, minimumInterval);
}

GfxPtr GameGfxFactory::ExplodeDelay(GameMatchServices& match, GridCell cell, float delay)
{
    return std::make_unique<GfxExplodeDelay>(match, cell, delay);
}

GfxPtr GameGfxFactory::BricksRowCol(GridCell cell, int first, int last, int orientation, GameMatchServices& match,
                                    MatchBoard& board)
{
    return std::make_unique<GfxBricksRowCol>(cell, first, last, orientation == 1, match, board);
}

GfxPtr GameGfxFactory::BricksFluid(GridCell cell, MatchBrick& brick, GameMatchServices& match, Opal::Vector2 from,
                                   Opal::Vector2 to, float* startDelay)
{
    auto effect = std::make_unique<GfxBricksFluid>(cell, brick, match, from, to);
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
    return std::make_unique<GfxLazerStandIn>(cell, match, board);
}

GfxPtr GameGfxFactory::DoubleBombExplode(MatchBrick& a, MatchBrick& b, GfxFunction function)
{
    return std::make_unique<GfxDoubleBombExplode>(a, b, std::move(function));
}

GfxPtr GameGfxFactory::DoubleExplode(MatchBrick& a, MatchBrick& b, GfxFunction function)
{
    return std::make_unique<GfxDoubleExplode>(a, b, std::move(function));
}

GfxPtr GameGfxFactory::MatchCollapse(MatchBoard& board, GameMatchServices& match, const std::vector<GridCell>& group,
                                     GridCell target)
{
    return std::make_unique<GfxCollapseStandIn>(board, match, group, target);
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

GfxPtr GameGfxFactory::FlyChain(MatchBrick& brick, MatchBoard& /*board*/)
{
    return std::make_unique<GfxFlyChainStandIn>(brick);
}

GfxPtr GameGfxFactory::BricksExchange(MatchBrick& a, Opal::Vector2 oldA, Opal::Vector2 newA, MatchBrick& b,
                                      Opal::Vector2 oldB, Opal::Vector2 newB, Opal::Vector2 half)
{
    return std::make_unique<GfxBricksExchange>(oldA, oldB, newA, newB, a, b, half);
}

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
    return std::make_unique<GfxSackStandIn>(brick);
}

GfxPtr GameGfxFactory::LightningLine(Opal::Vector2 from, Opal::Vector2 to, float drawTime, float startDelay,
                                     float remaining)
{
    const float hold = std::max(remaining - startDelay - drawTime, 0.0f);
    return std::make_unique<GfxLightningLine>(from, to, drawTime, startDelay, hold);
}

GfxPtr GameGfxFactory::ExplodeBonus(int /*kind*/, Opal::Vector2 /*point*/)
{
    return nullptr;
}

GfxPtr GameGfxFactory::ExplodeBombDebris(Opal::Vector2 /*point*/, int /*size*/)
{
    return nullptr;
}

GfxPtr GameGfxFactory::ExplodeBamboo(Opal::Vector2 /*point*/, int /*wallBit*/)
{
    return nullptr;
}

GfxPtr GameGfxFactory::HintsBrick(Opal::Vector2 point)
{
    return std::make_unique<GfxPyroSystem>("brick_hint", point.x, point.y);
}

GfxPtr GameGfxFactory::FlyItem(const GfxFlight& flight)
{
    return Flight(flight, kFlight, true);
}

GfxPtr GameGfxFactory::FlyCoin(const GfxFlight& flight)
{
    return Flight(flight, kFlight, false);
}

GfxPtr GameGfxFactory::FlyBonusBrick(const GfxFlight& flight)
{
    return Flight(flight, kFlight, false);
}

GfxPtr GameGfxFactory::FlyBonusFluid(const GfxFlight& flight)
{
    return Flight(flight, kFluidDot, true);
}

GfxPtr GameGfxFactory::FlyButterfly(int /*kind*/, int /*rendererTime*/, const GfxFlight& flight)
{
    return Flight(flight, kFlight, true);
}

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

GfxPtr GameGfxFactory::Object(Opal::ObjectLibrary& library, const KString& objectName, const KString& mutatorList,
                              Opal::Vector2 point)
{
    auto effect = std::make_unique<GfxObject>(&library, objectName, mutatorList);
    effect->SetPosition(point);
    return effect;
}
