/*
 * Translates between bonus ids and brick kinds by scanning one small pair table, giving None for
 * whatever it does not list.
 */
#include "game/match/BonusIds.h"

#include <array>
#include <utility>

#include "game/kinds/BrickKinds.h"

namespace {

constexpr std::array<std::pair<int, int32_t>, 9> kPairs{{
    {BonusId::Bomb1, BrickKind::Bomb1},
    {BonusId::Bomb2, BrickKind::Bomb2},
    {BonusId::Bomb3, BrickKind::Bomb3},
    {BonusId::Bomb4, BrickKind::Bomb4},
    {BonusId::Fluids, BrickKind::Fluids},
    {BonusId::Magnet, BrickKind::Magnet},
    {BonusId::Row, BrickKind::Row},
    {BonusId::Column, BrickKind::Column},
    {BonusId::Hammer, BrickKind::Hammer},
}};

}  // namespace

int BonusIdFromBrickKind(int32_t kind)
{
    // The table needs the hammer for the id-to-kind direction, so this direction has to turn it
    // away before the scan.
    if (kind == BrickKind::Hammer)
        return BonusId::None;
    for (const auto& [id, k] : kPairs)
        if (k == kind)
            return id;
    return BonusId::None;
}

int32_t BrickKindFromBonusId(int id)
{
    for (const auto& [i, k] : kPairs)
        if (i == id)
            return k;
    return BrickKind::None;
}
