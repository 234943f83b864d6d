#include "services/gamedata/PriceProperties.h"

#include <climits>
#include <string>
#include <vector>

#include "engine/system/KString.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/properties/Properties.h"

namespace {

bool StartsWithNoCase(const KString& name, const char* prefix)
{
    const std::size_t n = std::char_traits<char>::length(prefix);
    return name.size() >= n && KString::compareNoCaseAscii(name.substr(0, n).c_str(), prefix) == 0;
}

bool EndsWithNoCase(const KString& name, const char* suffix)
{
    const std::size_t n = std::char_traits<char>::length(suffix);
    return name.size() >= n && KString::compareNoCaseAscii(name.substr(name.size() - n).c_str(), suffix) == 0;
}

// "<thing>_Price", with the number of a series ("Continue_Price2") or not.
bool IsPriceName(const KString& name)
{
    std::size_t end = name.size();
    while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9')
        --end;
    return EndsWithNoCase(KString(name.substr(0, end)), "_Price");
}

bool IsPriceOrGift(const KString& name)
{
    return IsPriceName(name) || StartsWithNoCase(name, "CoinsPack") ||
           KString::compareNoCaseAscii(name.c_str(), "TownCompleted_Coins") == 0;
}

}  // namespace

int LeaveOutDamagedCoinAmounts(Opal::Properties& properties, const char* document)
{
    std::vector<KString> damaged;
    for (const auto& [name, value] : properties.Integers()) {
        if ((value >= 0 && value < INT_MAX) || !IsPriceOrGift(name))
            continue;
        Opal::LogPrintf("ERROR: %s: the coin amount '%s' is %d, %s; the entry is left out", document, name.c_str(),
                        value, value < 0 ? "below 0" : "the largest count or past it");
        damaged.push_back(name);
    }
    for (const KString& name : damaged)
        properties.RemoveInteger(name);
    return static_cast<int>(damaged.size());
}
