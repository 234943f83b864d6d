/*
 * Reads continue and bonus prices from the application's properties by building the property name,
 * with a fixed default to fall back on, also when there are no properties at all.
 */
#include "game/gameplay/GameplayPrices.h"

#include <cstdio>

#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/LayoutServices.h"

namespace {

int Property(const std::string& name, int def)
{
    const Opal::Properties* properties = Opal::GetAppProperties();
    return properties != nullptr ? properties->GetIntegerOr(name.c_str(), def) : def;
}

std::string ByCount(const char* prefix, int continuesBought)
{
    // Counts 0, 1 and 2 use slots 1, 2 and 3; anything else, negative included, uses 4. One
    // continue bought thus reads "Continue_Price2".
    const int slot = continuesBought >= 0 && continuesBought <= 2 ? continuesBought + 1 : 4;
    char name[48];
    std::snprintf(name, sizeof name, "%s%d", prefix, slot);
    return name;
}

}  // namespace

int GetContinuePrice(int continuesBought)
{
    return Property(ByCount("Continue_Price", continuesBought), 100);
}

int GetContinueMoves(int continuesBought)
{
    return Property(ByCount("Continue_Moves", continuesBought), 10);
}

int GetContinueSeconds(int continuesBought)
{
    return Property(ByCount("Continue_Seconds", continuesBought), 10);
}

int GetBonusPrice(const std::string& bonusName)
{
    return Property(bonusName + "_Price", 1000);
}
