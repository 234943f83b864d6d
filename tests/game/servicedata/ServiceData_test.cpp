/*
 * Sets values on the game's side, through ProfileManager, the level records and the properties,
 * and reads them back through the functions the services use; user, session and order data go the
 * other way. The fixture prepares a profile before each test body, and both sides then work on
 * that same profile. RemoveServiceData cuts the services off from it without changing the profile
 * itself.
 */
#include "game/servicedata/ServiceData.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/level/BoardStats.h"
#include "game/level/LevelInfo.h"
#include "game/profile/Profile.h"
#include "game/profile/ProfileKeys.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/AppSwitches.h"
#include "services/gamedata/GamePrices.h"
#include "services/gamedata/GameSwitches.h"
#include "services/gamedata/LevelRecords.h"
#include "services/gamedata/PlayerProfile.h"
#include "sources/opal/buffer/Buffer.h"
#include "tests/support/game/ProfileSandbox.h"
#include "tests/support/opal/TestLayoutServices.h"

namespace {

class ServiceDataTest : public ::testing::Test {
protected:
    // Called for its effect alone: the tests go on to use static ProfileManager functions, mostly
    // without asking the sandbox for its manager first.
    ServiceDataTest() { (void)profiles.Manager(); }
    // The once-read switches outlive the fixture, so a developer switch read in one test would
    // otherwise answer in the next.
    ~ServiceDataTest() override { ForgetOnceReadSwitches(); }

    // Declared before the profiles, so the layout services are built first and destroyed last.
    testsupport::TestLayoutServices layout;
    testsupport::ProfileSandbox profiles;
};

TEST_F(ServiceDataTest, TheServicesReadTheActiveProfilesValues)
{
    // Every row has a different number, so a service value wired to the wrong profile entry cannot
    // match by chance.
    const struct {
        PlayerProfile::Value value;
        void (*set)(int);
        int number;
    } cases[] = {
        {PlayerProfile::Value::Coins, &ProfileManager::SetCoins, 1234},
        {PlayerProfile::Value::Stars, &ProfileManager::SetStars, 17},
        {PlayerProfile::Value::Hearts, &ProfileManager::SetHeartNumber, 4},
        {PlayerProfile::Value::GameLevel, &ProfileManager::SetGameLevel, 42},
        {PlayerProfile::Value::GameLevelVersion, &ProfileManager::SetGameLevelVersion, 3},
        {PlayerProfile::Value::GameLevelSeconds, &ProfileManager::SetGameLevelSeconds, 95},
        {PlayerProfile::Value::GameLevelContinues, &ProfileManager::SetGameLevelContinues, 2},
        {PlayerProfile::Value::GameLevelFails, &ProfileManager::SetGameLevelFails, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        c.set(c.number);
        EXPECT_EQ(PlayerData::Get(c.value), c.number);
    }
    EXPECT_TRUE(PlayerData::IsOpen());

    PlayerData::SetUserId("user-7");
    PlayerData::SetSessionId("session-9");
    EXPECT_EQ(ProfileManager::GetUserId(), "user-7");
    EXPECT_EQ(ProfileManager::GetSessionId(), "session-9");
    ASSERT_TRUE(PlayerData::AddCoinsOfOrder("order-1", 100));
    EXPECT_TRUE(PlayerData::HasCoinOrder("order-1"));
    // The table left 1234 coins and the order added 100.
    EXPECT_EQ(ProfileManager::GetCoins(), 1334);
}

TEST_F(ServiceDataTest, BlobsAndTheUnreadFlagReachTheDiskOnlyWithASave)
{
    Opal::Buffer blob;
    blob.WriteInt32(77);
    PlayerData::SetBlob("cache", &blob);
    PlayerData::SetMessagesUnread(true);
    const int slot = profiles.Manager().GetActiveSlot();
    {
        // LoadSlot gives a separate Profile read from the slot, so it shows what was saved and not
        // what the active profile holds in memory.
        const std::unique_ptr<Profile> saved = ProfileManager::LoadSlot(slot);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->GetInt(ProfileKeys::kMessagesUnread, 0), 0) << "not saved by the setter";
        EXPECT_EQ(saved->GetBlob("cache"), nullptr);
    }
    // The active profile has both values already, although the saved slot does not.
    EXPECT_TRUE(PlayerData::IsMessagesUnread());
    const Opal::Buffer* kept = PlayerData::GetBlob("cache");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetDataSize(), blob.GetDataSize());

    ASSERT_TRUE(PlayerData::Save());
    // The slot is loaded afresh, since the copy above dates from before the save.
    const std::unique_ptr<Profile> saved = ProfileManager::LoadSlot(slot);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetInt(ProfileKeys::kMessagesUnread, 0), 1);
    EXPECT_NE(saved->GetBlob("cache"), nullptr);
}

TEST_F(ServiceDataTest, LevelRecordsAreReadByTheGamesNumbers)
{
    BoardStats stats;
    LevelInfo info;
    const struct {
        int counter;
        int setting;
        int number;
    } cases[] = {
        {LevelCounter::Moves, LevelSetting::Moves, 11},
        {LevelCounter::Seconds, LevelSetting::Seconds, 60},
        {LevelCounter::Butterflies, LevelSetting::CollectButterfly, 5},
        {LevelCounter::FieldBomb2, LevelSetting::CollectBomb2, 2},
        {LevelCounter::NoMoves, LevelSetting::PlayType, 1},
    };
    // Writing uses the records' own SetParam and reading uses the services' functions, so both
    // must agree on what each number selects.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        stats.SetParam(c.counter, c.number);
        info.SetParam(c.setting, c.number);
        EXPECT_EQ(ReadLevelCounter(stats, c.counter), c.number);
        EXPECT_EQ(ReadLevelSetting(info, c.setting), c.number);
    }
    // The range is checked at both ends, here above the last counter and below at -1, and the
    // answer is 0 rather than a failure.
    EXPECT_EQ(ReadLevelCounter(stats, BoardStat::Count), 0) << "outside the counters";
    EXPECT_EQ(ReadLevelSetting(info, -1), 0) << "outside the parameters";
}

TEST_F(ServiceDataTest, PricesAndTheDeveloperSwitchAreTheGames)
{
    // The property's number counts from one but the argument counts from zero, so Continue_Price2
    // answers GetContinuePrice(1). Index 0 has no property set and gives its default of 100.
    layout.properties.SetInteger("Continue_Price2", 250);
    layout.properties.SetString("developer", "yes");
    // Drops any developer value kept before the text was set.
    ForgetOnceReadSwitches();
    const GamePrices* prices = GetGamePrices();
    ASSERT_NE(prices, nullptr);
    EXPECT_EQ(prices->GetContinuePrice(1), 250);
    EXPECT_EQ(prices->GetContinuePrice(0), 100);
    EXPECT_EQ(prices->GetBonusPrice("BonusHammer"), 1000);
    EXPECT_TRUE(IsDeveloperSwitchOn());
}

TEST_F(ServiceDataTest, AfterRemovalTheServicesSeeNoProfile)
{
    // A balance other than 0, so the 0 read after the removal can only mean that the services no
    // longer reach the profile.
    ProfileManager::SetCoins(500);
    RemoveServiceData();
    EXPECT_EQ(PlayerData::Get(PlayerProfile::Value::Coins), 0);
    EXPECT_FALSE(PlayerData::IsOpen());
    // Prices are gone too, so a caller has to expect null here.
    EXPECT_EQ(GetGamePrices(), nullptr);
    EXPECT_FALSE(PlayerData::Save());
    EXPECT_EQ(ProfileManager::GetCoins(), 500);
}

}  // namespace
