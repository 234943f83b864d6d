// The coin-pack grants of the active profile: the coins and the record of
// the order that paid for them change in one save.

#include <sstream>
#include <string>
#include <vector>

#include "engine/system/KLog.h"
#include "game/profile/Profile.h"
#include "game/profile/ProfileKeys.h"
#include "game/profile/ProfileManager.h"

namespace K = ProfileKeys;

namespace {

// Streaming into words splits at whitespace, so an empty text gives an empty list and doubled
// spaces give no empty entries.
std::vector<std::string> SplitOrders(const KString& text)
{
    std::vector<std::string> orders;
    std::istringstream words{std::string(text.c_str())};
    for (std::string word; words >> word;)
        orders.push_back(word);
    return orders;
}

// Puts one space between orders, the form SplitOrders reads back: "a" and "b" become "a b".
KString JoinOrders(const std::vector<std::string>& orders)
{
    std::string text;
    for (const std::string& order : orders)
        text += (text.empty() ? "" : " ") + order;
    return KString(text);
}

}  // namespace

// Looks through the kept orders for an exact match, case included. An order that newer ones have
// pushed out of the list is no longer found.
bool ProfileManager::HasCoinOrder(const KString& orderId)
{
    const Profile* profile = Active();
    if (profile == nullptr || orderId.empty())
        return false;
    for (const std::string& order : SplitOrders(profile->GetString(K::kCoinOrders, KString())))
        if (order == orderId.c_str())
            return true;
    return false;
}

bool ProfileManager::AddCoinsOfOrder(const KString& orderId, int coins)
{
    Profile* profile = Active();
    if (profile == nullptr) {
        KLog::print("WARNING: Profile: no active profile to take the coins of order %s", orderId.c_str());
        return false;
    }
    // A space inside an id would make SplitOrders read one order back as two, and HasCoinOrder
    // would then not find it.
    if (orderId.empty() || std::string(orderId.c_str()).find(' ') != std::string::npos) {
        KLog::print("WARNING: Profile: the coins of an order without a usable id are not taken");
        return false;
    }
    // Both old values are read before any change, so that a failure further down can put them
    // back.
    const int oldCoins = profile->GetInt(K::kCoins, 0);
    const KString oldOrders = profile->GetString(K::kCoinOrders, KString());
    std::vector<std::string> orders = SplitOrders(oldOrders);
    orders.push_back(orderId.c_str());
    // The newest order is at the end, so the surplus goes from the front: with a limit of 3, "a b
    // c" plus "d" leaves "b c d".
    if (orders.size() > std::size_t(kCoinOrdersKept))
        orders.erase(orders.begin(), orders.end() - kCoinOrdersKept);
    // Sets the profile directly, not through SetCoins, which hides a failure and asks for a later
    // save.
    const bool set = profile->SetInt(K::kCoins, AddedCount(oldCoins, coins)) &&
                     profile->SetString(K::kCoinOrders, JoinOrders(orders));
    if (set && GetInstance()->Save())
        return true;
    (void)profile->SetInt(K::kCoins, oldCoins);
    (void)profile->SetString(K::kCoinOrders, oldOrders);
    // By now the old coins and orders are back in memory, so a later save cannot write half of the
    // grant.
    KLog::print("WARNING: Profile: the coins of order %s are not taken: the profile could not be saved",
                orderId.c_str());
    return false;
}
