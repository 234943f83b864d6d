#include "services/gamedata/PriceProperties.h"

#include <climits>
#include <string>
#include <vector>

#include "engine/system/KString.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/properties/PropertyNumbers.h"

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

// A pack's coins or the reward of a finished town: what the player is given.
bool IsCoinGift(const KString& name)
{
    return StartsWithNoCase(name, "CoinsPack") || KString::compareNoCaseAscii(name.c_str(), "TownCompleted_Coins") == 0;
}

// Why the amount is damaged; nullptr when it is sound.
const char* Damage(const KString& name, int value)
{
    if (value < 0)
        return "below 0";
    if (value == INT_MAX)
        return "the largest count or past it";
    if (value == 0 && IsCoinGift(name))
        return "which gives no coins";
    return nullptr;
}

}  // namespace

int LeaveOutDamagedCoinAmounts(Opal::Properties& properties, const char* document)
{
    std::vector<KString> damaged;
    for (const auto& [name, value] : properties.Integers()) {
        if (!IsPriceName(name) && !IsCoinGift(name))
            continue;
        const Opal::Properties::WrittenInteger* written = properties.GetWrittenInteger(name);
        const char* damage = Damage(name, value);
        if (damage == nullptr)
            continue;
        // The amount as the document writes it (a formula's text, say).
        const KString amount = written != nullptr ? written->text.trim() : KString::fromInt(value);
        Opal::LogNumberLeftOut(document, "coin amount", name, amount, damage);
        damaged.push_back(name);
    }
    for (const KString& name : damaged)
        properties.RemoveInteger(name);
    return static_cast<int>(damaged.size());
}
