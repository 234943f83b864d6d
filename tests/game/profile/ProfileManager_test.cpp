#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/files/KSysFile.h"
#include "engine/threads/TaskQueues.h"
#include "engine/files/FileUtils.h"
#include "game/profile/ProfileKeys.h"
#include "tests/game/profile/ProfileManagerFixture.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/TestLayoutServices.h"

using namespace profile_test;
namespace K = ProfileKeys;

namespace {

int CountStartingWith(const std::vector<std::string>& names, const std::string& prefix)
{
    return int(
        std::count_if(names.begin(), names.end(), [&](const std::string& n) { return n.rfind(prefix, 0) == 0; }));
}

// Fresh start: five empty slot files, slot 0 active.
TEST_F(ProfileManagerTest, AFreshStartWritesFiveSlotsAndActivatesTheFirst)
{
    testsupport::LogCapture log;
    EXPECT_EQ(Manager().GetActiveSlot(), 0);
    EXPECT_TRUE(log.contains("User profile activated: 0"));
    for (int slot = 0; slot < ProfileManager::kSlotCount; ++slot)
        EXPECT_EQ(readFile(Slot(slot)), readFile(Fixture("empty.profile"))) << slot;
    EXPECT_EQ(ProfileManager::GetGameLevel(), 1);
    EXPECT_EQ(ProfileManager::GetHeartNumber(), 5);
    ProfileManager::DestroyInstance();
    EXPECT_EQ(settings.GetIntegerOr("UserProfile", -7), 0) << "the active slot is remembered";
}

// A damaged slot file is kept aside, never written over, and the slot starts
// empty; the remembered slot still activates.
TEST_F(ProfileManagerTest, ADamagedSlotIsKeptAsideBeforeItStartsEmpty)
{
    static_cast<void>(Opal::CreateDirectories(folder));
    Profile old;
    ASSERT_TRUE(old.SetInt("coins", 77));
    ASSERT_TRUE(old.Save(Slot(3).c_str()));
    std::string damaged = readFile(Slot(3));
    damaged[20] = char(damaged[20] ^ 1);
    writeFile(Slot(3), damaged);
    settings.SetInteger("UserProfile", 3);

    testsupport::LogCapture log;
    EXPECT_EQ(Manager().GetActiveSlot(), 3);
    EXPECT_EQ(ProfileManager::GetCoins(), 0);
    const std::vector<std::string> names = FilesInFolder();
    ASSERT_EQ(CountStartingWith(names, "slot3.profile.bad-"), 1);
    const std::string kept = *std::find_if(names.begin(), names.end(),
                                           [](const std::string& n) { return n.rfind("slot3.profile.bad-", 0) == 0; });
    EXPECT_EQ(readFile(folder + "/" + kept), damaged) << "the damaged bytes are kept as they were";
    EXPECT_EQ(log.count("WARNING: damaged file"), 1);
    EXPECT_TRUE(log.contains("wrong checksum"));
    EXPECT_EQ(readFile(Slot(3)), readFile(Fixture("empty.profile")));
}

// Two damaged starts in the same second keep both files.
TEST_F(ProfileManagerTest, KeptFilesNeverReplaceEachOther)
{
    static_cast<void>(Opal::CreateDirectories(folder));
    for (int round = 0; round < 3; ++round) {
        writeFile(Slot(1), "not a profile " + std::to_string(round));
        Manager();
        ProfileManager::DestroyInstance();
    }
    EXPECT_EQ(CountStartingWith(FilesInFolder(), "slot1.profile.bad-"), 3);
}

// "UserProfile" outside 0..4 means no remembered slot: the first slot that
// loads becomes active.
TEST_F(ProfileManagerTest, ARememberedSlotOutsideTheRangeActivatesTheFirst)
{
    for (int remembered : {-5, 5, 7, 1 << 30}) {
        SCOPED_TRACE(remembered);
        settings.SetInteger("UserProfile", remembered);
        EXPECT_EQ(Manager().GetActiveSlot(), 0);
        EXPECT_FALSE(Manager().ActivateSlot(remembered > 4 ? remembered : 5));
        ProfileManager::DestroyInstance();
    }
}

// Switching saves the old slot first; a slot that does not load never
// becomes active and its file stays as it is.
TEST_F(ProfileManagerTest, SwitchingSlotsSavesFirstAndRefusesDamagedSlots)
{
    ProfileManager::SetCoins(10);
    ASSERT_TRUE(Manager().ActivateSlot(2));
    EXPECT_EQ(OnDisk(0, "coins", 0), 10);
    EXPECT_EQ(ProfileManager::GetCoins(), 0);
    ProfileManager::SetCoins(20);

    writeFile(Slot(4), "damaged");
    testsupport::LogCapture log;
    EXPECT_FALSE(Manager().ActivateSlot(4));
    EXPECT_EQ(Manager().GetActiveSlot(), 2);
    EXPECT_EQ(ProfileManager::GetCoins(), 20);
    EXPECT_EQ(readFile(Slot(4)), "damaged");

    const std::unique_ptr<Profile> shown = ProfileManager::LoadSlot(0);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->GetInt("coins", 0), 10);
    EXPECT_TRUE(ProfileManager::LoadSlot(4)->Integers().empty()) << "a slot that does not load shows empty";
    EXPECT_FALSE(ProfileManager::LoadSlot(5));
    EXPECT_FALSE(ProfileManager::LoadSlot(-1));
}

// With no active slot every getter answers its default and setters store
// nothing; Save reports success.
TEST_F(ProfileManagerTest, WithoutAnActiveSlotNothingIsStored)
{
    ProfileManager::SetCoins(5);
    ASSERT_TRUE(Manager().ActivateSlot(-1));
    EXPECT_EQ(Manager().GetActiveProfile(), nullptr);
    EXPECT_EQ(Manager().GetActiveSlot(), -1);
    EXPECT_EQ(ProfileManager::GetCoins(), 0);
    EXPECT_EQ(ProfileManager::GetGameLevel(), 1);
    ProfileManager::SetCoins(9);
    ProfileManager::SetString(K::kUserId, "x");
    EXPECT_EQ(ProfileManager::GetCoins(), 0);
    EXPECT_TRUE(Manager().Save());
    EXPECT_EQ(OnDisk(0, "coins", 0), 5);
    ProfileManager::DestroyInstance();
    EXPECT_EQ(settings.GetIntegerOr("UserProfile", 0), -1);
}

// Outside the running application every setter saves at once.
TEST_F(ProfileManagerTest, SettersSaveAtOnceWithoutTheTaskQueue)
{
    ProfileManager::SetCoins(3);
    EXPECT_EQ(OnDisk(0, "coins", 0), 3);
    ProfileManager::SetTownProgress(2, 4, 9);
    EXPECT_EQ(OnDisk(0, "Town2_Total", 0), 9);
}

int g_renames = 0;

// While the main-thread queue runs, the saves of one logic step are one write,
// made at the next pump.
TEST_F(ProfileManagerTest, SavesOfOneStepAreCoalescedIntoOneWrite)
{
    Manager();
    KSystem::startTaskQueues();
    g_renames = 0;
    KSysFile::setBeforeRenameHook([](const char*) { ++g_renames; });
    for (int i = 1; i <= 20; ++i)
        ProfileManager::SetInt("value" + std::to_string(i), i);
    ProfileManager::SetCoins(300);
    EXPECT_EQ(g_renames, 0);
    EXPECT_EQ(OnDisk(0, "coins", 0), 0);
    KSystem::pumpMainThreadTasks();
    EXPECT_EQ(g_renames, 1);
    EXPECT_EQ(OnDisk(0, "coins", 0), 300);
    EXPECT_EQ(OnDisk(0, "value20", 0), 20);
    // A save asked for explicitly is made at once; the pending task then
    // finds nothing to write.
    ProfileManager::SetCoins(301);
    ASSERT_TRUE(Manager().Save());
    EXPECT_EQ(g_renames, 2);
    KSystem::pumpMainThreadTasks();
    EXPECT_EQ(g_renames, 2);
    // A change waiting when the queue stops is saved as the queue cancels it.
    ProfileManager::SetCoins(302);
    KSystem::finishTaskQueues();
    KSystem::resetMainThreadTaskPump();
    KSysFile::setBeforeRenameHook(nullptr);
    EXPECT_EQ(OnDisk(0, "coins", 0), 302);
}

// At the application's shutdown the saves are held: setters and Save() keep
// the changes in memory, and the manager's end writes them once.
TEST_F(ProfileManagerTest, HeldSavesAreWrittenOnceWhenTheManagerEnds)
{
    Manager();
    ProfileManager::HoldSavesUntilDestroyed();
    g_renames = 0;
    KSysFile::setBeforeRenameHook([](const char*) { ++g_renames; });
    for (int i = 1; i <= 7; ++i)
        ProfileManager::SetInt("value" + std::to_string(i), i);
    ProfileManager::SetCoins(44);
    EXPECT_TRUE(Manager().Save());
    EXPECT_EQ(g_renames, 0);
    EXPECT_EQ(OnDisk(0, "coins", 0), 0);
    ProfileManager::DestroyInstance();
    KSysFile::setBeforeRenameHook(nullptr);
    EXPECT_EQ(g_renames, 1);
    EXPECT_EQ(OnDisk(0, "coins", 0), 44);
    EXPECT_EQ(OnDisk(0, "value7", 0), 7);
    // The next manager saves as usual again.
    ProfileManager::SetCoins(45);
    EXPECT_EQ(OnDisk(0, "coins", 0), 45);
}

// A new game resets progress and keeps the town count, the session, the
// intro-video flag and the hints.
TEST_F(ProfileManagerTest, ResetProgressStartsANewGame)
{
    ProfileManager::SetTownCount(3);
    ProfileManager::SetCoins(50);
    ProfileManager::SetStars(7);
    ProfileManager::SetGameLevel(12);
    ProfileManager::SetHeartNumber(1);
    ProfileManager::SetHeartCounter(4242);
    ProfileManager::SetSessionId("session");
    ProfileManager::SetUserId("user");
    ProfileManager::SetInt(K::kVideo, 1);
    ProfileManager::SetInt(K::kMessagesUnread, 1);
    ProfileManager::SetInt("BonusMagnet", 4);
    const Opal::Buffer bytes = BufferOf("xyz");
    ProfileManager::SetGameSave(&bytes);
    ProfileManager::SetTownData(2, &bytes);
    ProfileManager::SetTownBonus(2, true);
    ProfileManager::SetTownLocked(2, false);
    ProfileManager::SetTownLocked(3, false);
    Profile* profile = Manager().GetActiveProfile();
    ASSERT_TRUE(profile->SetBlob(K::kMessages, &bytes));
    ASSERT_TRUE(profile->SetBlob(K::kHints, &bytes));

    EXPECT_TRUE(ProfileManager::ResetProgress());
    EXPECT_EQ(ProfileManager::GetCoins(), 0);
    EXPECT_EQ(ProfileManager::GetStars(), 0);
    EXPECT_EQ(ProfileManager::GetGameLevel(), 1);
    EXPECT_EQ(ProfileManager::GetHeartNumber(), 5);
    EXPECT_EQ(ProfileManager::GetHeartCounter(), 0u);
    EXPECT_EQ(ProfileManager::GetGameSave(), nullptr);
    EXPECT_FALSE(ProfileManager::IsTownLocked(1));
    EXPECT_TRUE(ProfileManager::IsTownLocked(2));
    EXPECT_TRUE(ProfileManager::IsTownLocked(3));
    EXPECT_FALSE(ProfileManager::GetTownBonus(2));
    EXPECT_EQ(ProfileManager::GetTownData(2), nullptr);
    int current = -1, total = 0;
    EXPECT_FALSE(ProfileManager::GetTownProgress(2, current, total));
    EXPECT_EQ(current, 0);
    EXPECT_EQ(total, -1);
    for (const char* bonus : K::kBonusCounts)
        EXPECT_EQ(ProfileManager::GetBonusCount(bonus), -1) << bonus;
    EXPECT_FALSE(profile->HasBlob(K::kMessages));
    EXPECT_EQ(ProfileManager::GetInt(K::kMessagesUnread, 9), 0);
    EXPECT_EQ(std::string(ProfileManager::GetUserId()), "");
    // Kept.
    EXPECT_EQ(ProfileManager::GetTownCount(), 3);
    EXPECT_EQ(std::string(ProfileManager::GetSessionId()), "session");
    EXPECT_EQ(ProfileManager::GetInt(K::kVideo, 0), 1);
    EXPECT_TRUE(profile->HasBlob(K::kHints));
    EXPECT_EQ(OnDisk(0, "Town3_Lock", 0), 1);
}

TEST_F(ProfileManagerTest, TownsUnlockInOrderAndTownOneNeverLocks)
{
    ProfileManager::SetTownCount(3);
    ProfileManager::SetTownLocked(1, true);
    EXPECT_FALSE(ProfileManager::IsTownLocked(1));
    EXPECT_TRUE(ProfileManager::IsTownLocked(2));
    EXPECT_EQ(ProfileManager::UnlockNextTown(), 2);
    EXPECT_EQ(OnDisk(0, "Town2_Lock", 1), 0);
    EXPECT_EQ(ProfileManager::UnlockNextTown(), 3);
    EXPECT_EQ(ProfileManager::UnlockNextTown(), 0);
    int current = 0, total = 0;
    ProfileManager::SetTownProgress(1, 5, 0);
    EXPECT_TRUE(ProfileManager::GetTownProgress(1, current, total));
    EXPECT_EQ(current, 5);
}

// The scrambling key is the application property "profile_scramble_key"
// when set: slots written under it read under no other key. A malformed
// value is logged (never shown) and our key stays.
TEST_F(ProfileManagerTest, TheScrambleKeyIsASetting)
{
    testsupport::TestLayoutServices app;
    app.properties.SetString("profile_scramble_key", "0123456789abcdef");
    ProfileManager::SetCoins(4);
    ProfileManager::DestroyInstance();
    Profile::SetScrambleKey(Profile::kDefaultScrambleKey);
    Profile read;
    EXPECT_FALSE(read.Load(Slot(0).c_str()));
    Profile::ScrambleKey key{};
    ASSERT_TRUE(Profile::ParseScrambleKey("0123456789abcdef", key));
    Profile::SetScrambleKey(key);
    EXPECT_EQ(OnDisk(0, "coins", 0), 4);
    Profile::SetScrambleKey(Profile::kDefaultScrambleKey);

    testsupport::LogCapture log;
    app.properties.SetString("profile_scramble_key", "secret-but-malformed");
    Manager();
    EXPECT_TRUE(log.contains("is not 16 hex digits"));
    EXPECT_FALSE(log.contains("secret-but-malformed"));
    EXPECT_EQ(Profile::GetScrambleKey(), Profile::kDefaultScrambleKey);
}

}  // namespace
