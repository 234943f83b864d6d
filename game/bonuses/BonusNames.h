#pragma once

// The names of the bonuses that the player owns and picks from the bonus
// panel (also the player profile's bonus counters and the town's rewards),
// with their bonus ids, their bricks on the board and their panel icons.
// Names compare without regard to ASCII case; an empty or unknown name is
// id 0, kind 0 and no icon. The mixer has no brick and no icon. Ids 11 to
// 17 have no name. Kinds and ids translate in game/match/BonusIds.h.

#include <cstdint>

#include "engine/system/KString.h"
#include "engine/system/SharedItem.h"

namespace Opal {
class Image;
class ImageLibrary;
}  // namespace Opal

namespace BonusName {
inline constexpr const char* Hammer = "BonusHammer";
inline constexpr const char* Bomb1 = "BonusBomb1";
inline constexpr const char* Bomb2 = "BonusBomb2";
inline constexpr const char* Bomb3 = "BonusBomb3";
inline constexpr const char* Bomb4 = "BonusBomb4";
inline constexpr const char* Magnet = "BonusMagnet";
inline constexpr const char* Mixer = "BonusMix";
inline constexpr const char* Fluids = "BonusFluids";
inline constexpr const char* Row = "BonusRow";
inline constexpr const char* Column = "BonusCol";
}  // namespace BonusName

int BonusIdFromName(const char* name);
int32_t BrickKindFromBonusName(const char* name);
// The panel icon, looked up in the library; empty without one.
Opal::SharedItem<Opal::Image> GetBonusImageByName(const char* name, Opal::ImageLibrary& library);
// The icon's image name, null without one.
const char* GetBonusIconName(const char* name);
