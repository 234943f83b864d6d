#include "game/town/TownPrice.h"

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

// A whole decimal integer (optional sign); 0 for anything else, as the
// documents' integers read.
int DecimalOrZero(const std::string& text)
{
    if (text.empty())
        return 0;
    std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size())
        return 0;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        value = value * 10 + (text[i] - '0');
        if (value > 0x7FFFFFFF)
            return 0;
    }
    return static_cast<int>(text[0] == '-' ? -value : value);
}

TownPriceEntry ReadEntry(const Opal::DOMNodeIterator& element)
{
    TownPriceEntry entry;
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(element)) {
        const KString name = a.GetName();
        if (NameIs(name, "id"))
            entry.building = a.AsInt(0) - 1;
        else if (NameIs(name, "stage"))
            entry.stage = a.AsInt(0);
        else if (NameIs(name, "stars"))
            entry.stars = a.AsInt(0);
        else if (NameIs(name, "bonusCoins"))
            entry.bonusCoins = a.AsInt(0);
        else if (NameIs(name, "bonusTool"))
            ParseBonusTool(a.GetString(), entry.bonusTool, entry.bonusCount);
    }
    return entry;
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
    auto leaveOut = [&node, library](const TownPriceEntry& entry, const char* reason) {
        const auto* from = dynamic_cast<const Opal::Library*>(library);
        const KString document = from != nullptr ? from->GetDocumentBeingRead() : KString();
        const KString table = ExportName(node);
        Opal::LogPrintf(
            "ERROR: TownPrice: %s, %s, building %d stage %d (stars %d, coins %d, tool count %d): "
            "%s; the entry is left out",
            document.empty() ? "a document being read" : document.c_str(),
            table.empty() ? "a table without a name" : table.c_str(), entry.building + 1, entry.stage, entry.stars,
            entry.bonusCoins, entry.bonusCount, reason);
    };
    for (const Opal::DOMNodeIterator& e : Opal::Children(node)) {
        if (e.GetType() != Opal::DOMNODE_ELEMENT || !NameIs(e.GetName(), "building"))
            continue;
        const TownPriceEntry entry = ReadEntry(e);
        if (const char* fault = NegativeValue(entry)) {
            if (entry.building >= 0 && entry.stage >= 1)
                leaveOut(entry, fault);
            continue;
        }
        (void)Put(entry);
    }
    // The sums are checked on the whole table, so the entries left out are
    // the same whatever their order in the document.
    for (const TownPriceEntry& entry : TakePastLargestSums(m_entries))
        leaveOut(entry, "a sum of the table's stars, coins or tool counts past the largest count");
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

void ParseBonusTool(const KString& value, KString& tool, int& count)
{
    std::vector<std::string> pieces;
    Opal::SplitString(value, pieces, " ,;-");
    std::vector<std::string> words;
    for (const std::string& p : pieces) {
        if (!p.empty())
            words.push_back(p);
    }
    tool = words.empty() ? KString() : KString(words[0].c_str());
    count = words.size() > 1 ? DecimalOrZero(words[1]) : 1;
}
