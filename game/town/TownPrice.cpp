#include "game/town/TownPrice.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "engine/system/StringUtils.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/library/AppLibrary.h"
#include "sources/opal/library/LibraryObjectRegistry.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCaseAscii(name.c_str(), expected) == 0;
}

// The words of a bonusTool value: the tool name, then the text of its count
// (empty when no count follows).
struct BonusToolWords {
    KString tool;
    std::string count;
};

BonusToolWords SplitBonusTool(const KString& value)
{
    std::vector<std::string> pieces;
    Opal::SplitString(value, pieces, " ,;-");
    std::vector<std::string> words;
    for (const std::string& p : pieces) {
        if (!p.empty())
            words.push_back(p);
    }
    BonusToolWords split;
    if (!words.empty())
        split.tool = KString(words[0].c_str());
    if (words.size() > 1)
        split.count = words[1];
    return split;
}

// The count of a bonus tool: 1 when none follows the tool name.
Opal::DecimalRead ReadCount(const BonusToolWords& words, int& count)
{
    if (!words.count.empty())
        return Opal::ReadDecimalInt(words.count, count);
    count = 1;
    return Opal::DecimalRead::Exact;
}

// An element as read: its entry, the texts of its values as written, which
// a line quotes, and why it cannot be a price, or nullptr.
struct ReadElement {
    TownPriceEntry entry;
    KString id;
    KString stage;
    KString stars;
    KString coins;
    KString count;
    const char* fault = nullptr;
};

// The entry with its values' texts as numbers: a value the element does not
// write is quoted as its default.
ReadElement WithValueTexts(const TownPriceEntry& entry)
{
    return ReadElement{entry,
                       KString::fromInt(entry.building + 1),
                       KString::fromInt(entry.stage),
                       KString::fromInt(entry.stars),
                       KString::fromInt(entry.bonusCoins),
                       KString::fromInt(entry.bonusCount)};
}

// Why a value's text states no number: text that is no whole decimal number,
// or one past the int range; nullptr when it states one.
const char* NumberFault(Opal::DecimalRead read, const char* unreadable, const char* pastRange)
{
    if (read == Opal::DecimalRead::NotDecimal)
        return unreadable;
    return read == Opal::DecimalRead::PastRange ? pastRange : nullptr;
}

// Why the values read cannot be an offer, after the faults of their texts:
// every element names a building and a stage from 1 up, and a tool given is
// given at least once.
const char* RangeFault(const ReadElement& read)
{
    if (read.entry.building < 0)
        return "an id below 1";
    if (read.entry.stage < 1)
        return "a stage below 1";
    if (!read.entry.bonusTool.empty() && read.entry.bonusCount == 0)
        return "a tool count of 0";
    return nullptr;
}

ReadElement ReadEntry(const Opal::DOMNodeIterator& element)
{
    ReadElement read = WithValueTexts(TownPriceEntry());
    TownPriceEntry& entry = read.entry;
    // The faults of the values' texts, in the order the line gives the values.
    const char* faults[5] = {};
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(element)) {
        const KString name = a.GetName();
        if (NameIs(name, "id")) {
            read.id = a.GetString();
            int id = 0;
            faults[0] = NumberFault(Opal::ReadDecimalInt(read.id, id), "an id the reader cannot read",
                                    "an id past the largest count");
            entry.building = id >= 1 ? id - 1 : -1;
        } else if (NameIs(name, "stage")) {
            read.stage = a.GetString();
            faults[1] = NumberFault(Opal::ReadDecimalInt(read.stage, entry.stage), "a stage the reader cannot read",
                                    "a stage past the largest count");
        } else if (NameIs(name, "stars")) {
            read.stars = a.GetString();
            faults[2] = NumberFault(Opal::ReadDecimalInt(read.stars, entry.stars), "stars the reader cannot read",
                                    "stars past the largest count");
        } else if (NameIs(name, "bonusCoins")) {
            read.coins = a.GetString();
            faults[3] = NumberFault(Opal::ReadDecimalInt(read.coins, entry.bonusCoins), "coins the reader cannot read",
                                    "coins past the largest count");
        } else if (NameIs(name, "bonusTool")) {
            const BonusToolWords words = SplitBonusTool(a.GetString());
            entry.bonusTool = words.tool;
            read.count = words.count.empty() ? KString::fromInt(1) : KString(words.count.c_str());
            faults[4] = NumberFault(ReadCount(words, entry.bonusCount), "a tool count the reader cannot read",
                                    "a tool count past the largest count");
        }
    }
    for (const char* fault : faults) {
        if (fault != nullptr && read.fault == nullptr)
            read.fault = fault;
    }
    if (read.fault == nullptr)
        read.fault = RangeFault(read);
    return read;
}

bool SameOffer(const TownPriceEntry& a, const TownPriceEntry& b)
{
    return a.building == b.building && a.stage == b.stage;
}

KString ExportName(const Opal::DOMNodeIterator& node)
{
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node))
        if (NameIs(a.GetName(), "export"))
            return a.GetString();
    return KString();
}

// Why the entry's values cannot be a price; nullptr when they can.
const char* NegativeValue(const TownPriceEntry& entry)
{
    if (entry.stars < 0)
        return "stars below 0";
    if (entry.bonusCoins < 0)
        return "coins below 0";
    return nullptr;
}

// The values of a table that add up in the player's counts when every stage
// is bought.
constexpr int TownPriceEntry::*kSummedValues[] = {&TownPriceEntry::stars, &TownPriceEntry::bonusCoins,
                                                  &TownPriceEntry::bonusCount};

// Takes out of `entries`, for stars, then coins, then tool counts, the entry
// with the largest value while the table's sum of it passes the largest int
// (among equal values the later one); answers them in the order taken.
std::vector<TownPriceEntry> TakePastLargestSums(std::vector<TownPriceEntry>& entries)
{
    std::vector<TownPriceEntry> taken;
    for (const auto value : kSummedValues) {
        long long sum = 0;
        for (const TownPriceEntry& e : entries)
            sum += e.*value;
        while (sum > INT_MAX) {
            auto largest = entries.begin();
            for (auto e = entries.begin(); e != entries.end(); ++e)
                if ((*e).*value >= (*largest).*value)
                    largest = e;
            sum -= (*largest).*value;
            taken.push_back(*largest);
            entries.erase(largest);
        }
    }
    return taken;
}

}  // namespace

void TownPrice::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    auto leaveOut = [&node, library](const ReadElement& read, const char* reason) {
        const auto* from = dynamic_cast<const Opal::Library*>(library);
        const KString document = from != nullptr ? from->GetDocumentBeingRead() : KString();
        const KString table = ExportName(node);
        Opal::LogPrintf(
            "ERROR: TownPrice: %s, %s, building %s stage %s (stars %s, coins %s, tool count %s): "
            "%s; the entry is left out",
            document.empty() ? "a document being read" : document.c_str(),
            table.empty() ? "a table without a name" : table.c_str(), read.id.c_str(), read.stage.c_str(),
            read.stars.c_str(), read.coins.c_str(), read.count.c_str(), reason);
    };
    // The elements of the entries kept, so that an entry the sums leave out
    // is quoted as its element writes it.
    std::vector<ReadElement> kept;
    for (const Opal::DOMNodeIterator& e : Opal::Children(node)) {
        if (e.GetType() != Opal::DOMNODE_ELEMENT || !NameIs(e.GetName(), "building"))
            continue;
        const ReadElement read = ReadEntry(e);
        if (const char* fault = read.fault != nullptr ? read.fault : NegativeValue(read.entry)) {
            leaveOut(read, fault);
            continue;
        }
        if (!Put(read.entry))
            continue;
        auto same = std::find_if(kept.begin(), kept.end(),
                                 [&read](const ReadElement& k) { return SameOffer(k.entry, read.entry); });
        if (same != kept.end())
            *same = read;
        else
            kept.push_back(read);
    }
    // The sums are checked on the whole table, so the entries left out are
    // the same whatever their order in the document.
    for (const TownPriceEntry& entry : TakePastLargestSums(m_entries)) {
        auto element = std::find_if(kept.begin(), kept.end(),
                                    [&entry](const ReadElement& k) { return SameOffer(k.entry, entry); });
        leaveOut(element != kept.end() ? *element : WithValueTexts(entry),
                 "a sum of the table's stars, coins or tool counts past the largest count");
    }
}

std::unique_ptr<Opal::LibraryObject> TownPrice::CloneObject(bool) const
{
    return std::make_unique<TownPrice>(*this);
}

bool TownPrice::Put(const TownPriceEntry& entry)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "town prices are used on the update thread only");
    if (entry.building < 0 || entry.stage < 1)
        return false;
    for (TownPriceEntry& e : m_entries) {
        if (e.building == entry.building && e.stage == entry.stage) {
            e = entry;
            return true;
        }
    }
    m_entries.push_back(entry);
    return true;
}

TownPriceEntry TownPrice::Lookup(int building, int stage) const
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "town prices are used on the update thread only");
    for (const TownPriceEntry& e : m_entries) {
        if (e.building == building && e.stage == stage)
            return e;
    }
    return TownPriceEntry();
}

TownPrice* TownPrice::Find(const KString& name)
{
    return Find(dynamic_cast<Opal::Library*>(Opal::GetAppObjectLibrary()), name);
}

TownPrice* TownPrice::Find(Opal::Library* library, const KString& name)
{
    if (library == nullptr)
        return nullptr;
    Opal::LibraryObject* object = library->GetLibObject(name);
    if (object == nullptr)
        return nullptr;
    if (object->GetTypeName() != KString(kTypeName)) {
        Opal::LogPrintf("ERROR: TownPrice::Find: '%s' is a %s, not a TownPrice", name.c_str(),
                        object->GetTypeName().c_str());
        return nullptr;
    }
    return static_cast<TownPrice*>(object);
}

KString TownPriceName(int town)
{
    char name[32];
    std::snprintf(name, sizeof name, "TownPrice%02d", town);
    return KString(name);
}

Opal::DecimalRead ParseBonusTool(const KString& value, KString& tool, int& count)
{
    const BonusToolWords words = SplitBonusTool(value);
    tool = words.tool;
    return ReadCount(words, count);
}
