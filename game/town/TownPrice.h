#pragma once

// The price table of one town: for every building and stage, the stars it
// costs and the coins and bonus tool it gives. A library object of the
// application library, one per town, named "TownPrice%02d" with the town
// number and registered as "TownPrice". Its element holds one "building"
// child (any case) per offer:
//
//   <TownPrice export="TownPrice01">
//     <building id="1" stage="1" stars="2" bonusCoins="20" bonusTool="BonusBomb2;3"/>
//   </TownPrice>
//
// `id` is 1-based; `bonusTool` is a tool name optionally followed by a count,
// separated by any of " ,;-". Attribute names ignore case; every number is a
// whole decimal number (the rule of sources/opal/properties/
// PropertyNumbers.h). A later element for the same building and stage
// overwrites the earlier one's values and keeps its place.
//
// An element is damaged data, and left out as it is read, when a value is no
// whole decimal number or past the int range (a text that states no value,
// never read as 0), when its id or stage is below 1, when it gives a tool 0
// times, or when a price (stars or coins) is below 0, which would pay the
// player for a purchase. A table whose stars, coins or tool counts add up
// past the largest int would overflow the player's counts: the sums are
// checked once the whole table is read, so the order of the elements does
// not matter: while a sum passes the largest int, the entry with the largest
// such value is left out (stars, then coins, then tool counts). Each entry
// left out gets one log line naming the document and the entry and quoting
// its values as the element writes them, and its stage sells as a missing
// one does (the default entry).
//
// Update thread only (built while the application library loads, then read).

#include <memory>
#include <vector>

#include "engine/system/KString.h"
#include "engine/system/StringUtils.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/library/LibraryObjectRegistry.h"

namespace Opal {
class Library;
}

// One offer of a price table, also what a dock item carries.
struct TownPriceEntry {
    int building = -1;  // 0-based building index
    int stage = -1;     // the stage sold (1 is the first upgrade)
    int stars = 1;
    int bonusCoins = 10;
    KString bonusTool;  // a bonus name, or empty for none
    int bonusCount = 1;

    bool operator==(const TownPriceEntry& other) const = default;
};

class TownPrice : public Opal::LibraryObject {
public:
    static constexpr const char* kTypeName = "TownPrice";

    TownPrice() = default;
    TownPrice(const TownPrice&) = default;

    KString GetTypeName() const override { return kTypeName; }
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    std::unique_ptr<Opal::LibraryObject> CloneObject(bool deep) const override;

    // The first entry for that building and stage, else the default entry
    // (building and stage -1, 1 star, 10 coins, no tool).
    TownPriceEntry Lookup(int building, int stage) const;
    // Adds or overwrites by the rules above; false (nothing kept) for an
    // entry without a building or stage.
    bool Put(const TownPriceEntry& entry);
    const std::vector<TownPriceEntry>& GetEntries() const { return m_entries; }

    // The application library's object of that name when it is a TownPrice;
    // else none, after one log line (the library's for a missing name, ours
    // for an object of another type).
    static TownPrice* Find(const KString& name);
    // The same in a given library and its parents; none for a null library.
    static TownPrice* Find(Opal::Library* library, const KString& name);

private:
    std::vector<TownPriceEntry> m_entries;
};

// Documents create TownPrice by the name TownPrice::kTypeName.
static const Opal::CLibraryObjectConcreteCreator<TownPrice> kTownPriceLibraryCreator(TownPrice::kTypeName);

// "TownPrice%02d" of the town number.
KString TownPriceName(int town);

// Splits a bonusTool value into the tool name and its count (1 when no count
// follows), and answers how the count reads: one that is no whole decimal
// number reads as 0, one past the int range as the end of the range.
[[nodiscard]] Opal::DecimalRead ParseBonusTool(const KString& value, KString& tool, int& count);
