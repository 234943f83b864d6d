#include <gtest/gtest.h>

#include "game/profile/ProfileKeys.h"
#include "tests/game/profile/ProfileManagerFixture.h"
#include "tests/support/services/FakeStoreStatus.h"

using namespace profile_test;

namespace {

class ProfileHeartsTest : public ProfileManagerTest {
protected:
    testsupport::FakeStoreStatus store{true};
};

// A lost heart starts the timer; it comes back after 1800 s, and full hearts
// stop the timer.
TEST_F(ProfileHeartsTest, ALostHeartComesBackAfterHalfAnHour)
{
    ProfileManager::LoseHeart();
    EXPECT_EQ(ProfileManager::GetHeartNumber(), 4);
    EXPECT_EQ(ProfileManager::GetHeartCounter(), 1000u);
    g_now = 1000 + 1799;
    EXPECT_EQ(ProfileManager::UpdateHearts(), 1);
    EXPECT_EQ(ProfileManager::GetHeartNumber(), 4);
    g_now = 1000 + 1800;
    EXPECT_EQ(ProfileManager::UpdateHearts(), -1);
    EXPECT_EQ(ProfileManager::GetHeartNumber(), 5);
    EXPECT_EQ(ProfileManager::GetHeartCounter(), 0u);
    EXPECT_EQ(OnDisk(0, ProfileKeys::kHeartNumber, 0), 5);
}

// Timer cases: start, hearts before and now -> result, hearts and start after.
TEST_F(ProfileHeartsTest, TheTimerAddsOneHeartPerHalfHour)
{
    struct Case {
        const char* name;
        uint32_t start;
        int hearts;
        uint32_t now;
        int result;
        int heartsAfter;
        uint32_t startAfter;
    };
    const Case cases[] = {
        {"no timer", 0, 2, 99999, -1, 2, 0},
        {"two hearts and 4000 s", 1000, 2, 5000, 1400, 4, 4600},
        {"refills to five and stops", 1000, 0, 1000 + 5 * 1800 + 7, -1, 5, 0},
        {"a restarted clock restarts the timer", 5000, 3, 100, 1800, 3, 100},
        {"a start past 65535", 70000, 1, 70000 + 1800 + 10, 1790, 2, 71800},
        {"just started", 1000, 4, 1000, 1800, 4, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileManager::SetHeartNumber(c.hearts);
        ProfileManager::SetHeartCounter(c.start);
        g_now = c.now;
        EXPECT_EQ(ProfileManager::UpdateHearts(), c.result);
        EXPECT_EQ(ProfileManager::GetHeartNumber(), c.heartsAfter);
        EXPECT_EQ(ProfileManager::GetHeartCounter(), c.startAfter);
    }
}

// The timer start is kept in two 16-bit halves and read back exactly.
TEST_F(ProfileHeartsTest, TimerStartsBeyondSixteenBitsRoundTrip)
{
    for (uint32_t start : {65535u, 65536u, 0x12345678u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(start);
        ProfileManager::SetHeartCounter(start);
        EXPECT_EQ(OnDisk(0, ProfileKeys::kHeartCounterLo, -1), int(start & 0xFFFF));
        EXPECT_EQ(OnDisk(0, ProfileKeys::kHeartCounterHi, -1), int(start >> 16));
        ProfileManager::DestroyInstance();
        EXPECT_EQ(ProfileManager::GetHeartCounter(), start);
    }
}

TEST_F(ProfileHeartsTest, GiftsAndRefills)
{
    ProfileManager::SetHeartNumber(4);
    ProfileManager::SetHeartCounter(1000);
    EXPECT_TRUE(ProfileManager::AddHeart());
    EXPECT_EQ(ProfileManager::GetHeartNumber(), 5);
    EXPECT_EQ(ProfileManager::GetHeartCounter(), 0u);
    EXPECT_FALSE(ProfileManager::AddHeart());

    ProfileManager::SetHeartNumber(0);
    ProfileManager::SetHeartCounter(1000);
    EXPECT_FALSE(ProfileManager::HasHearts());
    ProfileManager::RefillHearts();
    EXPECT_EQ(ProfileManager::GetHearts(true), 5);
    EXPECT_EQ(ProfileManager::GetHeartCounter(), 0u);
    EXPECT_TRUE(ProfileManager::HasHearts());

    // A running timer keeps its start when another heart is lost; none go below 0.
    ProfileManager::SetHeartNumber(1);
    ProfileManager::SetHeartCounter(900);
    ProfileManager::LoseHeart();
    ProfileManager::LoseHeart();
    EXPECT_EQ(ProfileManager::GetHeartNumber(), 0);
    EXPECT_EQ(ProfileManager::GetHeartCounter(), 900u);
}

// While the store is inactive hearts are never lost and always there.
TEST_F(ProfileHeartsTest, WithTheStoreInactiveHeartsAreNeverLost)
{
    store.SetActive(false);
    ProfileManager::LoseHeart();
    EXPECT_EQ(ProfileManager::GetHeartNumber(), 5);
    EXPECT_EQ(ProfileManager::GetHeartCounter(), 0u);
    ProfileManager::SetHeartNumber(0);
    EXPECT_TRUE(ProfileManager::HasHearts());
}

// With no store installed at all, the store counts as inactive.
TEST_F(ProfileManagerTest, WithoutAStoreHeartsAreNeverLost)
{
    ASSERT_EQ(GetStoreStatus(), nullptr);
    ProfileManager::LoseHeart();
    EXPECT_EQ(ProfileManager::GetHeartNumber(), 5);
}

}  // namespace
