/*
 * Builds each town's profile keys from one shared prefix: town 3 gives "Town3_Current" or
 * "Town3_Lock". Saved profiles are looked up by these spellings, so changing one loses access to
 * stored values.
 */
#include "game/profile/ProfileKeys.h"

namespace ProfileKeys {

namespace {

std::string TownKey(int town, const char* suffix)
{
    return "Town" + std::to_string(town) + suffix;
}

}  // namespace

std::string TownData(int town)
{
    return TownKey(town, "");
}

std::string TownCurrent(int town)
{
    return TownKey(town, "_Current");
}

std::string TownTotal(int town)
{
    return TownKey(town, "_Total");
}

std::string TownBonus(int town)
{
    return TownKey(town, "_Bonus");
}

std::string TownLock(int town)
{
    return TownKey(town, "_Lock");
}

}  // namespace ProfileKeys
