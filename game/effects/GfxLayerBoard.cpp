// The effect layer as the board's BoardEffectLayer: each call of the board's
// rules becomes the factory's effect on this layer. What the factory does
// not make leaves no entry behind (an empty entry would keep the screen's
// layers busy for a frame).

#include "game/effects/GfxLayer.h"

#include "game/board/MatchBoard.h"
#include "game/effects/GfxExplosions.h"

namespace {

// Copies of each debris picture readied at a level's start: a burst or two
// of each kind comes without the heap; a larger crowd grows the shelves once.
constexpr std::size_t kReadyDebris = 2;

}  // namespace

void GfxLayer::ReserveForBoard(std::size_t cells)
{
    GetFactory().ReserveForBoard(cells);
    GfxExplodeObject::ReadyPictures(m_clonePool, kReadyDebris);
}

void GfxLayer::AddSwap(MatchBoard& board, Opal::Vector2 from, Opal::Vector2 to, MatchBrick& selected,
                       MatchBrick& target, SwapEffectMode mode)
{
    GfxPtr effect = GetFactory().BricksSwap(board, from, to, selected, target, mode);
    if (effect)
        AddGfx(std::move(effect));
    else if (mode == SwapEffectMode::Exchange)
        // Nothing shows the exchange: it has landed at once (the board has
        // placed both bricks).
        board.SetLanded();
}

void GfxLayer::AddTeleport(MatchBoard& board, GridCell from, GridCell to)
{
    AddIfMade(GetFactory().BricksTeleport(board, from, to));
}

void GfxLayer::AddPathStep(MatchBoard& board, GridCell from, GridCell to, bool jump)
{
    AddIfMade(GetFactory().BricksPath(board, from, to, jump));
}

bool GfxLayer::AddButterflyChange(MatchBoard& /*board*/, MatchBrick& brick, int kind)
{
    GfxPtr effect = GetFactory().ChangeButterfly(brick, kind);
    if (!effect)
        return false;
    // A disabled layer deletes it at once, which sets the kind.
    AddGfx(std::move(effect));
    return true;
}

bool GfxLayer::AddCollapse(MatchBoard& board, GameMatchServices& match, const std::vector<GridCell>& group,
                           GridCell target)
{
    GfxPtr effect = GetFactory().MatchCollapse(board, match, group, target);
    if (!effect)
        return false;
    AddGfx(std::move(effect));
    return true;
}

void GfxLayer::AddGroundBreak(Opal::Vector2 position, int level, int groundFlags)
{
    AddIfMade(GetFactory().ExplodeGround(position, level, groundFlags));
}

void GfxLayer::AddLockerBreak(Opal::Vector2 position, int lockerFlag)
{
    AddIfMade(GetFactory().ExplodeLocker(position, lockerFlag));
}

void GfxLayer::AddBoxBreak(Opal::Vector2 position, int boxFlag, bool bonusBrick)
{
    AddIfMade(GetFactory().ExplodeBox(position, boxFlag, bonusBrick));
}

void GfxLayer::AddIceBreak(Opal::Vector2 position, int iceFlag)
{
    AddIfMade(GetFactory().ExplodeIce(position, iceFlag));
}

void GfxLayer::AddChainBreak(Opal::Vector2 position, int chainFlag)
{
    AddIfMade(GetFactory().ExplodeChain(position, chainFlag));
}

void GfxLayer::AddStoneBreak(Opal::Vector2 position, int kind)
{
    AddIfMade(GetFactory().ExplodeBrickStone(position, kind));
}

void GfxLayer::AddBrickBreak(Opal::Vector2 position, int kind, bool direct)
{
    AddIfMade(GetFactory().ExplodeBrick(position, kind, direct));
}

void GfxLayer::AddCellBreak(Opal::Vector2 position, int cellType)
{
    AddIfMade(GetFactory().ExplodeCell(position, cellType));
}

void GfxLayer::AddStatueBreak(Opal::Vector2 position, float delay)
{
    AddIfMade(GetFactory().ExplodeStatue(position, delay));
}

void GfxLayer::AddSackBreak(MatchBrick& brick)
{
    AddIfMade(GetFactory().ExplodeSack(brick));
}

void GfxLayer::AddAreaUnlocked(Opal::Vector2 position)
{
    AddIfMade(GetFactory().ExplodeLocked(position));
}

void GfxLayer::AddHint(Opal::Vector2 position)
{
    AddIfMade(GetFactory().HintsBrick(position));
}
