/*
 * Checks the access functions that services use to reach the player's profile, with and without a
 * profile installed. Without one, reads give zero, empty or null, changes do nothing and saves are
 * refused. With one, calls are forwarded to a small in-memory profile whose answers differ from
 * those defaults. The installed pointer is shared by the whole process, so a test that sets it
 * must clear it again.
 */
#include "services/gamedata/PlayerProfile.h"

#include <gtest/gtest.h>

#include "services/gamedata/GamePrices.h"
#include "services/gamedata/GameSwitches.h"
#include "services/gamedata/LevelRecords.h"
#include "sources/opal/buffer/Buffer.h"
#include "tests/support/log/LogCapture.h"

namespace {

// A profile that remembers what it was told, to tell forwarding from the
// answers given without one.
class MemoryProfile final : public PlayerProfile {
public:
    bool IsOpen() const override { return true; }
    // Neither 70 nor 3 is the 0 given when no profile is installed, so a call that was not
    // forwarded shows up.
    int GetValue(Value value) override { return value == Value::Coins ? 70 : 3; }
    KString GetUserId() override { return user; }
    void SetUserId(const KString& id) override { user = id; }
    KString GetSessionId() override { return session; }
    void SetSessionId(const KString& id) override { session = id; }
    bool HasCoinOrder(const KString& orderId) override { return orderId == order; }
    // Keeps only the latest order id and ignores the amount, which is enough to show that the call
    // arrived.
    bool AddCoinsOfOrder(const KString& orderId, int) override
    {
        order = orderId;
        return true;
    }
    const Opal::Buffer* GetBlob(const std::string&) override { return &blob; }
    void SetBlob(const std::string&, const Opal::Buffer*) override { ++blobsSet; }
    bool IsMessagesUnread() override { return unread; }
    void SetMessagesUnread(bool value) override { unread = value; }
    // Counts the call and answers true, since the count is at least 1 after the increment.
    bool Save() override { return ++saves > 0; }

    KString user, session, order;
    Opal::Buffer blob;
    int blobsSet = 0;
    int saves = 0;
    bool unread = false;
};

TEST(PlayerDataNothingInstalled, TheServicesSeeNoProfileAndEverySaveIsRefused)
{
    // The test rests on this state, so it stops here if another test left a profile installed.
    ASSERT_EQ(GetPlayerProfile(), nullptr);
    testsupport::LogCapture log;
    PlayerData::SetUserId("u1");
    PlayerData::SetSessionId("s1");
    PlayerData::SetMessagesUnread(true);
    const Opal::Buffer blob;
    PlayerData::SetBlob("inbox", &blob);

    EXPECT_FALSE(PlayerData::IsOpen());
    for (PlayerProfile::Value value :
         {PlayerProfile::Value::Coins, PlayerProfile::Value::Stars, PlayerProfile::Value::Hearts,
          PlayerProfile::Value::GameLevel, PlayerProfile::Value::GameLevelFails}) {
        SCOPED_TRACE(static_cast<int>(value));
        // Each value is asked for after the setters above, so this also shows that nothing was
        // stored on the way.
        EXPECT_EQ(PlayerData::Get(value), 0);
    }
    EXPECT_EQ(PlayerData::GetUserId(), "");
    EXPECT_EQ(PlayerData::GetSessionId(), "");
    EXPECT_FALSE(PlayerData::IsMessagesUnread());
    EXPECT_EQ(PlayerData::GetBlob("inbox"), nullptr);
    EXPECT_FALSE(PlayerData::HasCoinOrder("order-1"));
    EXPECT_FALSE(PlayerData::AddCoinsOfOrder("order-1", 100));
    EXPECT_FALSE(PlayerData::Save());
    // The refused coins are logged with their order id, so a lost grant can be traced to its
    // order.
    EXPECT_TRUE(log.contains("coins of order order-1 were not added")) << log.text();
    EXPECT_TRUE(log.contains("player profile was not saved")) << log.text();
}

TEST(PlayerDataNothingInstalled, NoSwitchesNoPricesNoRecords)
{
    EXPECT_FALSE(IsDeveloperSwitchOn());
    EXPECT_EQ(GetGamePrices(), nullptr);
    EXPECT_EQ(GetLevelRecords(), nullptr);
}

TEST(PlayerDataInstalled, CallsReachTheInstalledProfileUntilItIsRemoved)
{
    MemoryProfile profile;
    SetPlayerProfile(&profile);
    PlayerData::SetUserId("u1");
    PlayerData::SetSessionId("s1");
    PlayerData::SetMessagesUnread(true);
    // A null blob is passed on like any other; the count of 1 below shows that it was not filtered
    // out.
    PlayerData::SetBlob("inbox", nullptr);
    EXPECT_TRUE(PlayerData::AddCoinsOfOrder("order-1", 100));
    EXPECT_TRUE(PlayerData::Save());

    EXPECT_TRUE(PlayerData::IsOpen());
    EXPECT_EQ(PlayerData::Get(PlayerProfile::Value::Coins), 70);
    EXPECT_EQ(PlayerData::GetUserId(), "u1");
    EXPECT_EQ(PlayerData::GetSessionId(), "s1");
    EXPECT_TRUE(PlayerData::IsMessagesUnread());
    // Comparing addresses shows that the profile's own buffer comes back and not a copy.
    EXPECT_EQ(PlayerData::GetBlob("inbox"), &profile.blob);
    EXPECT_EQ(profile.blobsSet, 1);
    EXPECT_TRUE(PlayerData::HasCoinOrder("order-1"));
    EXPECT_EQ(profile.saves, 1);

    // The profile lives on this test's stack, so the pointer must be cleared before the test ends.
    SetPlayerProfile(nullptr);
    // The profile object still holds "u1", so an empty answer shows that it is no longer asked.
    EXPECT_EQ(PlayerData::GetUserId(), "");
    EXPECT_FALSE(PlayerData::Save());
    // Still 1 from the save above: the refused save never reached the removed profile.
    EXPECT_EQ(profile.saves, 1);
}

}  // namespace
