/*
 * Fills a match's bonus slots, building one object per id and handing its ownership to the match.
 * Each object is built with the same match and layer, and the match finds it later by the id given
 * here, so a new bonus needs its own line.
 */
#include <memory>

#include "game/bonuses/GameBonuses.h"
#include "game/kinds/BrickKinds.h"
#include "game/match/BonusIds.h"
#include "game/match/GameMatch.h"

void InstallBonuses(GameMatch& match, GfxLayer& layer)
{
    match.SetBonus(BonusId::Hammer, std::make_unique<GameBonusHammer>(match, layer));
    match.SetBonus(BonusId::Bomb1, std::make_unique<GameBonusBomb1>(match, layer));
    match.SetBonus(BonusId::Bomb2, std::make_unique<GameBonusBomb2>(match, layer));
    match.SetBonus(BonusId::Bomb3, std::make_unique<GameBonusBomb3>(match, layer));
    match.SetBonus(BonusId::Bomb4, std::make_unique<GameBonusBomb4>(match, layer));
    match.SetBonus(BonusId::Magnet, std::make_unique<GameBonusMagnet>(match, layer));
    match.SetBonus(BonusId::Mixer, std::make_unique<GameBonusMixer>(match, layer));
    match.SetBonus(BonusId::Fluids, std::make_unique<GameBonusFluids>(match, layer));
    match.SetBonus(BonusId::Row, std::make_unique<GameBonusRow>(match, layer));
    match.SetBonus(BonusId::Column, std::make_unique<GameBonusCol>(match, layer));
    match.SetBonus(BonusId::ExplodeField, std::make_unique<GameBonusExplodeField>(match, layer));
    match.SetBonus(BonusId::NoMoves, std::make_unique<GameBonusNoMoves>(match, layer));
    match.SetBonus(BonusId::ExplodeBonuses, std::make_unique<GameBonusExplodeBonuses>(match, layer));
    // One class serves several ids, told apart by the brick kind passed to it. The id offset
    // equals the kind's distance from Bomb1, so a kind two above Bomb1 goes to MakeBonus20 + 2;
    // both number ranges must keep the same order.
    for (int k = BrickKind::Bomb1; k <= BrickKind::Bomb4; ++k)
        match.SetBonus(BonusId::MakeBonus20 + (k - BrickKind::Bomb1),
                       std::make_unique<GameBonusMakeBonus>(match, layer, k));
}
