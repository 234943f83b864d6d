#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "game/profile/ProfileKeys.h"
#include "tests/game/profile/ProfileManagerFixture.h"

using namespace profile_test;
namespace K = ProfileKeys;

namespace {

// The one rule of adding to a count: the sum stops at the largest int, and
// an amount below 0 never takes the count below 0, nor lowers one already
// below it.
TEST(ProfileCounts, ASumStopsAtTheLargestIntAndAnAddNeverGoesBelowZero)
{
    const struct {
        int count;
        long long amount;
        int sum;
    } cases[] = {
        {500, 250, 750},
        {500, INT_MAX, INT_MAX},
        {INT_MAX, 1, INT_MAX},
        {INT_MAX, INT_MAX, INT_MAX},
        {INT_MAX - 10, 1000, INT_MAX},
        {INT_MAX - 10, 10, INT_MAX},
        {3, -static_cast<long long>(INT_MIN), INT_MAX},
        {100, -30, 70},
        {10, -50, 0},
        {0, INT_MIN, 0},
        {INT_MAX, INT_MIN, 0},
        {-5, 10, 5},
        {-5, -10, -5},
        {INT_MIN, -1, INT_MIN},
        {INT_MIN, INT_MAX, -1},
        {7, LLONG_MAX, INT_MAX},
        {7, LLONG_MIN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " + " + std::to_string(c.amount));
        EXPECT_EQ(ProfileManager::AddedCount(c.count, c.amount), c.sum);
    }
}

// Coins, stars and tools added through the manager stop at the largest int,
// and the profile is saved so.
TEST_F(ProfileManagerTest, AddedCoinsStarsAndToolsStopAtTheLargestCountAndAreSaved)
{
    const struct {
        const char* key;
        int before;
        int amount;
        int after;
        std::function<void(int)> add;
    } cases[] = {
        {K::kCoins, 500, INT_MAX, INT_MAX, &ProfileManager::AddCoins},
        {K::kCoins, INT_MAX, 1000, INT_MAX, &ProfileManager::AddCoins},
        {K::kCoins, 500, 1000, 1500, &ProfileManager::AddCoins},
        {K::kCoins, 500, -1000, 0, &ProfileManager::AddCoins},
        {K::kStars, INT_MAX - 10, 10, INT_MAX, &ProfileManager::AddStars},
        {K::kStars, INT_MAX, 1, INT_MAX, &ProfileManager::AddStars},
        {K::kStars, 4, 1, 5, &ProfileManager::AddStars},
        {"BonusBomb1", INT_MAX - 1, 3, INT_MAX, [](int n) { ProfileManager::AddBonusCount("BonusBomb1", n); }},
        {"BonusBomb1", 2, 3, 5, [](int n) { ProfileManager::AddBonusCount("BonusBomb1", n); }},
        {"BonusBomb1", -1, 3, 3, [](int n) { ProfileManager::AddBonusCount("BonusBomb1", n); }},
        {"BonusBomb1", -1, 0, -1, [](int n) { ProfileManager::AddBonusCount("BonusBomb1", n); }},
        {"BonusBomb1", 4, -2, 4, [](int n) { ProfileManager::AddBonusCount("BonusBomb1", n); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ": " + std::to_string(c.before) + " + " + std::to_string(c.amount));
        ProfileManager::SetInt(c.key, c.before);
        c.add(c.amount);
        EXPECT_EQ(ProfileManager::GetInt(c.key, 12345), c.after);
        EXPECT_EQ(OnDisk(0, c.key, 12345), c.after);
    }
}

// A coin pack whose amount is the largest int, granted to a player of 500
// coins, leaves the largest count, saved with the order.
TEST_F(ProfileManagerTest, TheCoinsOfAnOrderStopAtTheLargestCount)
{
    const struct {
        int before;
        int coins;
        int after;
    } cases[] = {
        {500, INT_MAX, INT_MAX},
        {INT_MAX - 10, 500, INT_MAX},
        {INT_MAX, INT_MAX, INT_MAX},
        {500, 1200, 1700},
    };
    int order = 0;
    for (const auto& c : cases) {
        const KString id = KString("order-") + KString::fromInt(++order);
        SCOPED_TRACE(id.c_str());
        ProfileManager::SetCoins(c.before);
        ASSERT_TRUE(ProfileManager::AddCoinsOfOrder(id, c.coins));
        EXPECT_EQ(ProfileManager::GetCoins(), c.after);
        EXPECT_EQ(OnDisk(0, K::kCoins, 0), c.after);
        EXPECT_TRUE(ProfileManager::HasCoinOrder(id));
    }
}

}  // namespace
