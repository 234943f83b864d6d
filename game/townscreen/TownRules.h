#pragma once

// The town screen's rules that need no screen: which object fills which
// building slot, which building each dock slot offers, and what the timed
// hints do at a tick. Names and indices come from data (layouts, the saved
// record of an older content version), so every one outside its range is
// skipped with a log line, never used as an index.

#include <string>
#include <vector>

#include "engine/system/KString.h"
#include "game/town/TownPrice.h"

namespace OpalAnimation {
class DisplayObject;
}

// The objects by the number their name reads as after its first nine
// characters ("Building_3" is number 3): slot n - 1 holds number n, for n
// from 1 to the number of objects. A name that reads as no number in that
// range, or a number met twice (the first one stays), is skipped with a log
// line naming `kind`; its slot stays empty.
std::vector<OpalAnimation::DisplayObject*> IndexByNameNumber(const std::vector<OpalAnimation::DisplayObject*>& objects,
                                                             const char* kind);

// The building each of `items` dock slots offers: slot k offers building k
// (-1, an empty slot, past the last building) unless the saved order names
// another for it. A saved entry that is no building index from -1 to
// buildings - 1, or names a building an earlier slot shows, is skipped with
// a log line; a slot left without a building (so skipped, or whose own
// building an earlier slot took) gets the first building no slot shows, or
// -1.
std::vector<int> ResolveDockOrder(int items, int buildings, const std::vector<int>& saved);

enum class TownTickAction {
    None,
    // "WindowHint_Building" (hint 3) or "WindowHint_Building2" (hint 4).
    HintBuilding,
    HintBuilding2,
    // The "ArrowPlay_Show" list: nothing is affordable, go and play.
    ArrowPlay,
};
// At tick 100: hint 3 unless shown, else hint 4 unless shown, only when the
// first dock slot is affordable (`affordable` 0). At 1000 and every 2500
// after: the arrow while nothing is affordable (`affordable` below 0).
TownTickAction DecideTownTick(int tick, bool hint3Shown, bool hint4Shown, int affordable);
// Whether DecideTownTick can answer anything at that tick (the affordable
// item is only looked for then).
bool IsTownTickOfInterest(int tick);

// "island%d_name".
KString IslandNameKey(int island);
// "screens/town/%02d/town".
KString TownContentPath(int town);

// The offer a computer player buys: the index of the cheapest of `offers`
// (an entry of building -1 offers nothing: an empty slot or a finished
// building) that `stars` pay, the first among equals; -1 when none is paid.
int FindCheapestOffer(const std::vector<TownPriceEntry>& offers, int stars);
