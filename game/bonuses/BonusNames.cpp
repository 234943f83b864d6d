/*
 * Answers lookups by bonus name from one constant table. The public functions go through Find and
 * turn a missing entry into their own neutral result, so callers may pass null or unknown names.
 */
#include "game/bonuses/BonusNames.h"

#include <array>

#include "game/kinds/BrickKinds.h"
#include "game/match/BonusIds.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/shell/AppServices.h"

namespace {

struct Entry {
    const char* name;
    int id;
    int32_t kind;
    const char* icon;
};

// The size must match the number of rows: a larger one would add entries with a null name, which
// Find would then compare.
constexpr std::array<Entry, 10> kBonuses{{
    {BonusName::Hammer, BonusId::Hammer, BrickKind::Hammer, "UI_BONUS_HAMMER"},
    {BonusName::Bomb1, BonusId::Bomb1, BrickKind::Bomb1, "UI_BONUS_BOMB1"},
    {BonusName::Bomb2, BonusId::Bomb2, BrickKind::Bomb2, "UI_BONUS_BOMB2"},
    {BonusName::Bomb3, BonusId::Bomb3, BrickKind::Bomb3, "UI_BONUS_BOMB3"},
    {BonusName::Bomb4, BonusId::Bomb4, BrickKind::Bomb4, "UI_BONUS_BOMB4"},
    {BonusName::Magnet, BonusId::Magnet, BrickKind::Magnet, "UI_BONUS_MAGNET"},
    {BonusName::Mixer, BonusId::Mixer, BrickKind::None, nullptr},
    {BonusName::Fluids, BonusId::Fluids, BrickKind::Fluids, "UI_BONUS_FLUIDS"},
    {BonusName::Row, BonusId::Row, BrickKind::Row, "UI_BONUS_ARROW"},
    {BonusName::Column, BonusId::Column, BrickKind::Column, "UI_BONUS_ARROW2"},
}};

const Entry* Find(const char* name)
{
    // Null and empty names are turned away before the comparison reads them.
    if (!name || !*name)
        return nullptr;
    for (const Entry& e : kBonuses)
        if (KString::compareNoCaseAscii(name, e.name) == 0)
            return &e;
    return nullptr;
}

}  // namespace

int BonusIdFromName(const char* name)
{
    const Entry* e = Find(name);
    return e ? e->id : BonusId::None;
}

int32_t BrickKindFromBonusName(const char* name)
{
    const Entry* e = Find(name);
    return e ? e->kind : BrickKind::None;
}

const char* GetBonusIconName(const char* name)
{
    const Entry* e = Find(name);
    return e ? e->icon : nullptr;
}

Opal::SharedItem<Opal::Image> GetBonusImageByName(const char* name, Opal::ImageLibrary& library)
{
    const char* icon = GetBonusIconName(name);
    // The library is asked only when there is an icon name; the mixer's null icon gives an empty
    // item.
    return icon ? library.GetImage(icon) : Opal::SharedItem<Opal::Image>();
}
