/*
 * Writes, reads and clears named blobs through the free functions, then loads slot 0 afresh to see
 * what has reached the disk. The active profile holds the blobs in between, so without one a write
 * is dropped.
 */
#include <gtest/gtest.h>

#include "game/profile/ProfileBlobs.h"
#include "tests/game/profile/ProfileManagerFixture.h"

using namespace profile_test;

namespace {

// Blobs written through the free functions reach the active profile, and its
// file only with the next save.
TEST_F(ProfileManagerTest, ProfileBlobsRoundTripAndAreSavedByTheCaller)
{
    EXPECT_EQ(GetProfileBlob("hints"), nullptr);
    const Opal::Buffer bytes = BufferOf("flags");
    SetProfileBlob("hints", &bytes);
    // Stored as hints and found as HINTS: letter case does not matter in a blob's name.
    EXPECT_EQ(BlobText(GetProfileBlob("HINTS")), "flags");
    EXPECT_FALSE(ProfileManager::LoadSlot(0)->HasBlob("hints")) << "not saved yet";
    ASSERT_TRUE(Manager().Save());
    EXPECT_EQ(BlobText(ProfileManager::LoadSlot(0)->GetBlob("hints")), "flags");

    SetProfileBlob("hints", nullptr);
    EXPECT_EQ(GetProfileBlob("hints"), nullptr) << "an empty blob reads as none";
}

TEST_F(ProfileManagerTest, ProfileBlobsNeedAnActiveProfile)
{
    ASSERT_TRUE(Manager().ActivateSlot(-1));
    const Opal::Buffer bytes = BufferOf("x");
    SetProfileBlob("messages", &bytes);
    EXPECT_EQ(GetProfileBlob("messages"), nullptr);
    // Activating a slot afterwards does not bring the dropped write back.
    ASSERT_TRUE(Manager().ActivateSlot(1));
    EXPECT_EQ(GetProfileBlob("messages"), nullptr);
}

}  // namespace
