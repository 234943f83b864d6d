// Adding to the active profile's counts: coins, stars and bonus tools.

#include <algorithm>
#include <climits>

#include "game/profile/ProfileManager.h"

int ProfileManager::AddedCount(int count, long long amount)
{
    // Far beyond any sum of two ints, and far within a long long's range.
    constexpr long long kSpan = 1LL << 33;
    const long long sum = static_cast<long long>(count) + std::clamp(amount, -kSpan, kSpan);
    if (amount >= 0)
        return static_cast<int>(std::min<long long>(sum, INT_MAX));
    return static_cast<int>(std::max<long long>(sum, std::min(count, 0)));
}

void ProfileManager::AddCoins(int coins)
{
    SetCoins(AddedCount(GetCoins(), coins));
}

void ProfileManager::AddStars(int stars)
{
    SetStars(AddedCount(GetStars(), stars));
}

void ProfileManager::AddBonusCount(const std::string& bonusName, int amount)
{
    if (amount <= 0)
        return;
    SetInt(bonusName, AddedCount(std::max(GetBonusCount(bonusName), 0), amount));
}
