/*
 * Decides, from plain values, what the town's slots hold and what its timed hints do, and keeps no
 * state between calls. Numbers read from names or from a saved record are checked against the list
 * sizes before they index anything, and unusable ones are logged and passed over. The tick
 * functions belong together: the caller asks whether a tick matters before it gathers the values
 * for the decision.
 */
#include "game/townscreen/TownRules.h"

#include <cstdio>
#include <set>

#include "game/town/PreviewControl.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/core/Log.h"

namespace {

constexpr std::size_t kNamePrefix = 9;

}  // namespace

std::vector<OpalAnimation::DisplayObject*> IndexByNameNumber(const std::vector<OpalAnimation::DisplayObject*>& objects,
                                                             const char* kind)
{
    // There are as many slots as objects, so a gap in the numbering costs an object: of numbers 1,
    // 2 and 4, the 4 is out of range and slot 3 stays null.
    std::vector<OpalAnimation::DisplayObject*> slots(objects.size(), nullptr);
    for (OpalAnimation::DisplayObject* object : objects) {
        const KString name = object->GetName();
        int number = 0;
        const bool read = name.size() > kNamePrefix && ReadStageNumber(KString(name.substr(kNamePrefix)), number);
        if (!read || number < 1 || number > static_cast<int>(slots.size())) {
            Opal::LogPrintf("GAME: TownScreen: %s '%s' has no number from 1 to %d; skipped", kind, name.c_str(),
                            static_cast<int>(slots.size()));
            continue;
        }
        if (slots[number - 1] != nullptr) {
            Opal::LogPrintf("GAME: TownScreen: %s '%s' repeats number %d; skipped", kind, name.c_str(), number);
            continue;
        }
        slots[number - 1] = object;
    }
    return slots;
}

std::vector<int> ResolveDockOrder(int items, int buildings, const std::vector<int>& saved)
{
    // Must differ from -1, which is a valid saved entry for an empty slot and is not filled by the
    // second pass.
    constexpr int kUnset = -2;
    std::vector<int> order(items > 0 ? items : 0, kUnset);
    std::set<int> used;
    for (int k = 0; k < static_cast<int>(order.size()); ++k) {
        int index = k < buildings ? k : -1;
        if (k < static_cast<int>(saved.size())) {
            const int entry = saved[k];
            if (entry < -1 || entry >= buildings || (entry >= 0 && used.count(entry) != 0)) {
                Opal::LogPrintf("GAME: TownScreen: saved dock slot %d names building %d; skipped", k, entry);
                continue;
            }
            index = entry;
        }
        if (index >= 0 && used.count(index) != 0)
            continue;
        order[k] = index;
        if (index >= 0)
            used.insert(index);
    }
    // `next` never needs to go back, because `used` only grows. For 3 slots, 4 buildings and a
    // saved order of 2, 2, the first pass leaves 2, unset, unset and this one makes it 2, 0, 1.
    int next = 0;
    for (int& slot : order) {
        if (slot != kUnset)
            continue;
        while (next < buildings && used.count(next) != 0)
            ++next;
        slot = next < buildings ? next : -1;
        if (slot >= 0)
            used.insert(slot);
    }
    return order;
}

bool IsTownTickOfInterest(int tick)
{
    return tick == 100 || tick == 1000 || (tick > 1000 && (tick - 1000) % 2500 == 0);
}

TownTickAction DecideTownTick(int tick, bool hint3Shown, bool hint4Shown, int affordable)
{
    // `affordable` is a slot number here, so 0 means the first slot, not \"none\".
    if (tick == 100) {
        if (affordable != 0)
            return TownTickAction::None;
        if (!hint3Shown)
            return TownTickAction::HintBuilding;
        if (!hint4Shown)
            return TownTickAction::HintBuilding2;
        return TownTickAction::None;
    }
    if (IsTownTickOfInterest(tick) && affordable < 0)
        return TownTickAction::ArrowPlay;
    return TownTickAction::None;
}

KString IslandNameKey(int island)
{
    char key[32];
    std::snprintf(key, sizeof key, "island%d_name", island);
    return KString(key);
}

KString TownContentPath(int town)
{
    char path[48];
    std::snprintf(path, sizeof path, "screens/town/%02d/town", town);
    return KString(path);
}

int FindCheapestOffer(const std::vector<TownPriceEntry>& offers, int stars)
{
    int best = -1;
    for (std::size_t k = 0; k < offers.size(); ++k) {
        const TownPriceEntry& offer = offers[k];
        if (offer.building < 0 || offer.stars > stars)
            continue;
        // The strict comparison keeps the earlier of two equal prices.
        if (best < 0 || offer.stars < offers[static_cast<std::size_t>(best)].stars)
            best = static_cast<int>(k);
    }
    return best;
}
