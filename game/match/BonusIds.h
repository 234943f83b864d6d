#pragma once

// The ids of the level driver's bonus table and their brick kinds. Ids 11 to
// 17 have no brick; the hammer brick (kind 19) maps to no id, so it never
// fires when hit, swapped or clicked.

#include <cstdint>

namespace BonusId {
enum : int {
    None = 0,
    Hammer = 1,
    Bomb1 = 2,
    Bomb2 = 3,
    Bomb3 = 4,
    Bomb4 = 5,
    Magnet = 6,
    Mixer = 7,
    Fluids = 8,
    Row = 9,
    Column = 10,
    ExplodeField = 11,
    NoMoves = 12,
    ExplodeBonuses = 13,
    MakeBonus20 = 14,
    MakeBonus23 = 17,
    Count = 18,
};
}  // namespace BonusId

int BonusIdFromBrickKind(int32_t kind);
int32_t BrickKindFromBonusId(int id);
