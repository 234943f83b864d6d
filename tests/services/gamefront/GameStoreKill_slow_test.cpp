// A coin-pack grant against a sudden end: a child process starts the game's
// store over a saved state that holds a purchased pack and grants it, and
// is killed (SIGKILL) at a random moment of the grant. A second child then
// starts again over the files the first one left and grants what waits.
// After every kill the profile holds the pack's coins exactly once.
//
// The parent stays single-threaded (the store and the profile manager live
// in the children only), so every fork copies a process with no lock held.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "game/profile/Profile.h"
#include "game/profile/ProfileKeys.h"
#include "game/profile/ProfileManager.h"
#include "services/gamefront/GameStore.h"
#include "services/store/DummyStore.h"
#include "services/store/StoreStateFile.h"
#include "sources/opal/buffer/Buffer.h"
#include "tests/support/analytics/RecordingAnalytics.h"
#include "tests/support/game/ProfileSandbox.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/temp/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kKills = 200;
constexpr int kCalibrations = 5;
constexpr int kPackCoins = 250;
constexpr const char* kStateKey = "veltra-store-state-2b91e4d6";
constexpr const char* kSku = "veltra.coins.pack2";

// What the files say after a kill.
struct Files {
    int coins = 0;
    bool orderRecorded = false;
    bool packPurchased = false;
};

class GameStoreKill : public ::testing::Test {
protected:
    GameStoreKill()
    {
        layout.properties.SetBoolean("store_active", true);
        layout.properties.SetBoolean("store_test_backend", true);
        layout.properties.SetInteger("CoinsPack2", kPackCoins);
        GameStore::ForgetActiveFlag();
        GameStore::SetStateFolder(state.path());
        // The five empty slots a first start writes, made once and copied
        // for every start; the parent keeps no manager.
        (void)ProfileManager::GetInstance();
        ProfileManager::DestroyInstance();
        fs::copy(profiles.folder, state / "slots");
    }
    ~GameStoreKill() override
    {
        GameStore::SetStateFolder("");
        GameStore::ForgetActiveFlag();
    }

    // A fresh start: no profile, and a saved state whose pack 2 is purchased
    // under the round's own order id.
    void Reset(int round)
    {
        fs::remove_all(profiles.folder);
        fs::copy(state / "slots", profiles.folder);
        fs::remove(GameStore::GetStatePath());
        KPurchaseItemDesc pack;
        pack.SetSku(kSku);
        pack.SetItemType(KPurchaseItemDesc::kConsumable);
        pack.SetPurchasedState(KPurchaseItemDesc::kPurchased);
        pack.SetOrderId("order-round" + KString::fromInt(round));
        Opal::Buffer file;
        ASSERT_TRUE(EncodeStoreState({KItemRef(new KPurchaseItemDesc(pack))}, kStateKey, file));
        ASSERT_TRUE(Opal::SaveBufferToFile(GameStore::GetStatePath().c_str(), file));
    }

    Files ReadFiles(int round)
    {
        Files files;
        Profile profile;
        if (fs::exists(ProfileManager::GetSlotPath(0)) && profile.Load(ProfileManager::GetSlotPath(0).c_str())) {
            files.coins = profile.GetInt(ProfileKeys::kCoins, 0);
            const std::string orders = profile.GetString(ProfileKeys::kCoinOrders, "").c_str();
            files.orderRecorded = orders.find("order-round" + std::to_string(round)) != std::string::npos;
        }
        Opal::Buffer file;
        std::vector<KPurchaseItemDesc> items;
        EXPECT_TRUE(Opal::LoadFileToBuffer(GameStore::GetStatePath().c_str(), file));
        EXPECT_TRUE(DecodeStoreState(file, kStateKey, items));
        for (const KPurchaseItemDesc& item : items)
            files.packPurchased = files.packPurchased || (item.HasSku(kSku) && item.IsPurchased());
        return files;
    }

    testsupport::RecordingAnalytics analytics;
    testsupport::TestLayoutServices layout;
    testsupport::ProfileSandbox profiles;
    TempFolder state{"storekill"};
};

// One start of the store in the child: `before` is written to the pipe just
// before the grant, `after` once it returned with the profile's coins.
// Never returns.
[[noreturn]] void GrantInChild(int pipe, bool waitToBeKilled)
{
    {
        DummyStore store;
        store.SetLocalDelay(0, 0);
        GameStore::SetStore(&store);
        GameStore::Init();
        (void)ProfileManager::GetInstance();
        const char before = 'b';
        if (write(pipe, &before, 1) != 1)
            _exit(2);
        (void)GameStore::GrantPurchasedCoins();
        const int coins = ProfileManager::GetCoins();
        if (write(pipe, &coins, sizeof coins) != sizeof coins)
            _exit(2);
        while (waitToBeKilled)
            pause();
    }
    _exit(0);
}

// Forks a granting child; answers its pid and the reading end of its pipe.
pid_t StartChild(bool waitToBeKilled, int& readEnd)
{
    int ends[2] = {-1, -1};
    if (pipe(ends) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        GrantInChild(ends[1], waitToBeKilled);
    }
    close(ends[1]);
    readEnd = ends[0];
    return child;
}

bool ReadAll(int fd, void* into, std::size_t size)
{
    return read(fd, into, size) == ssize_t(size);
}

// The profile's coins after a whole start that grants what waits.
int CoinsAfterRestart()
{
    int fd = -1;
    const pid_t child = StartChild(false, fd);
    char before = 0;
    int coins = -1;
    if (child < 0 || !ReadAll(fd, &before, 1) || !ReadAll(fd, &coins, sizeof coins))
        coins = -1;
    close(fd);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return coins;
}

TEST_F(GameStoreKill, AGrantKilledAtAnyMomentGivesThePackExactlyOnce)
{
    // How long a whole grant takes here; the kills fall in up to 1.3 times that.
    std::vector<long> grantNs;
    for (int round = 0; round < kCalibrations; ++round) {
        Reset(round);
        int fd = -1;
        const pid_t child = StartChild(true, fd);
        ASSERT_GT(child, 0);
        char before = 0;
        int coins = 0;
        ASSERT_TRUE(ReadAll(fd, &before, 1));
        const Clock::time_point start = Clock::now();
        ASSERT_TRUE(ReadAll(fd, &coins, sizeof coins));
        grantNs.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(fd);
        EXPECT_EQ(coins, kPackCoins);
    }
    std::sort(grantNs.begin(), grantNs.end());
    const long span = std::max(grantNs[grantNs.size() / 2] * 13 / 10, 100'000L);

    std::mt19937 random(20261215u);
    std::uniform_int_distribution<long> delay(0, span);
    int doubled = 0, lost = 0, beforeGrant = 0, inGap = 0, afterGrant = 0;
    for (int round = kCalibrations; round < kCalibrations + kKills; ++round) {
        SCOPED_TRACE("kill at round " + std::to_string(round));
        Reset(round);
        int fd = -1;
        const pid_t child = StartChild(true, fd);
        ASSERT_GT(child, 0);
        char before = 0;
        ASSERT_TRUE(ReadAll(fd, &before, 1));
        // The pause picks the moment of the kill; it waits for nothing.
        const timespec pause{0, delay(random)};
        nanosleep(&pause, nullptr);
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(fd);
        ASSERT_TRUE(WIFSIGNALED(status));

        const Files left = ReadFiles(round);
        const bool granted = left.coins == kPackCoins;
        EXPECT_EQ(left.orderRecorded, granted) << "coins and their order are one record";
        if (!granted)
            ++beforeGrant;
        else if (left.packPurchased)
            ++inGap;
        else
            ++afterGrant;

        const int coins = CoinsAfterRestart();
        ASSERT_GE(coins, 0) << "the restart did not report";
        doubled += coins > kPackCoins;
        lost += coins < kPackCoins;
        EXPECT_EQ(coins, kPackCoins);
    }
    std::printf(
        "%d kills (span %ld us): %d before the grant was saved, %d between the profile and the store "
        "state, %d after; %d doubled, %d lost\n",
        kKills, span / 1000, beforeGrant, inGap, afterGrant, doubled, lost);
    EXPECT_EQ(doubled, 0);
    EXPECT_EQ(lost, 0);
    // The kills must have reached the moment between the two saves.
    EXPECT_GT(inGap, 0);
}

}  // namespace
