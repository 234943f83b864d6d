// A coin-pack grant against a sudden end: a child process starts the game's
// store over a saved state that holds a purchased pack and grants it, and
// is killed (SIGKILL) at a random moment of the grant. A second child then
// starts again over the files the first one left and grants what waits.
// After every kill the profile holds the pack's coins exactly once.
//
// The kills are shared by a few runner processes, each with folders of its
// own, that go through their rounds side by side; each measures how long a
// grant takes while the others run, and kills within 1.3 times that. The
// test's process and the runners stay single-threaded (the store and the
// profile manager live in the granting children only), so every fork copies
// a process with no lock held.
//
// The files live in memory when the system allows (TempFolder's in-memory
// base): a killed process leaves what it wrote to the next one whether or
// not it reached the disk, and without the disk's flushes a grant takes a
// fraction of the time.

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
#include "tests/support/process/ChildExit.h"
#include "tests/support/temp/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kKills = 200;
constexpr int kRunners = 4;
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

// What one runner saw, handed to the test's process through a pipe.
struct Tally {
    int kills = 0;
    int beforeGrant = 0;  // killed before the profile held the coins
    int inGap = 0;        // between the profile's save and the store state's
    int afterGrant = 0;
    int doubled = 0;
    int lost = 0;
    // Coins without their order recorded, or the other way round.
    int split = 0;
    // Calibration grants that did not give the pack once.
    int badCalibrations = 0;
    // What went wrong outside the grants (a fork, a pipe, a file); the
    // runner stops at the first.
    char error[160] = {};
    long spanNs = 0;
};

// A runner's files: the store's state in its folder, its profiles in
// "profiles" there.
struct Place {
    std::string folder;
    std::string profiles() const { return folder + "/profiles"; }
};

class GameStoreKill : public ::testing::Test {
protected:
    GameStoreKill()
    {
        layout.properties.SetBoolean("store_active", true);
        layout.properties.SetBoolean("store_test_backend", true);
        layout.properties.SetInteger("CoinsPack2", kPackCoins);
        GameStore::ForgetActiveFlag();
        // The five empty slots a first start writes, made once and copied
        // for every start; the test's process keeps no manager.
        ProfileManager::SetProfileFolderOverride(state / "slots");
        (void)ProfileManager::GetInstance();
        ProfileManager::DestroyInstance();
    }
    ~GameStoreKill() override
    {
        GameStore::SetStateFolder("");
        GameStore::ForgetActiveFlag();
    }

    testsupport::RecordingAnalytics analytics;
    testsupport::TestLayoutServices layout;
    testsupport::ProfileSandbox profiles;
    TempFolder state{"storekill", TempFolder::InMemoryBase()};
};

// A fresh start at the place: the empty slots, and a saved state whose pack
// 2 is purchased under the round's own order id.
bool Reset(const Place& place, const std::string& slots, int round)
{
    std::error_code error;
    fs::remove_all(place.profiles(), error);
    fs::copy(slots, place.profiles(), error);
    if (error)
        return false;
    fs::remove(GameStore::GetStatePath().c_str(), error);
    KPurchaseItemDesc pack;
    pack.SetSku(kSku);
    pack.SetItemType(KPurchaseItemDesc::kConsumable);
    pack.SetPurchasedState(KPurchaseItemDesc::kPurchased);
    pack.SetOrderId("order-round" + KString::fromInt(round));
    Opal::Buffer file;
    return EncodeStoreState({KItemRef(new KPurchaseItemDesc(pack))}, kStateKey, file) &&
           Opal::SaveBufferToFile(GameStore::GetStatePath().c_str(), file);
}

bool ReadFiles(int round, Files& files)
{
    Profile profile;
    if (fs::exists(ProfileManager::GetSlotPath(0)) && profile.Load(ProfileManager::GetSlotPath(0).c_str())) {
        files.coins = profile.GetInt(ProfileKeys::kCoins, 0);
        const std::string orders = profile.GetString(ProfileKeys::kCoinOrders, "").c_str();
        files.orderRecorded = orders.find("order-round" + std::to_string(round)) != std::string::npos;
    }
    Opal::Buffer file;
    std::vector<KPurchaseItemDesc> items;
    if (!Opal::LoadFileToBuffer(GameStore::GetStatePath().c_str(), file) || !DecodeStoreState(file, kStateKey, items))
        return false;
    for (const KPurchaseItemDesc& item : items)
        files.packPurchased = files.packPurchased || (item.HasSku(kSku) && item.IsPurchased());
    return true;
}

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
        testsupport::EndOnSanitizerReport();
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

// The profile's coins after a whole start that grants what waits; -1, with
// the reason in `why`, when the start did not report or did not end cleanly.
int CoinsAfterRestart(std::string& why)
{
    int fd = -1;
    const pid_t child = StartChild(false, fd);
    char before = 0;
    int coins = -1;
    if (child < 0 || !ReadAll(fd, &before, 1) || !ReadAll(fd, &coins, sizeof coins)) {
        coins = -1;
        why = "the restart did not report";
    }
    close(fd);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && !testsupport::ExitedWith(status, 0)) {
        coins = -1;
        why = "the restart " + testsupport::DescribeEnd(status);
    }
    return coins;
}

void Fail(Tally& tally, const std::string& what, int round)
{
    std::snprintf(tally.error, sizeof tally.error, "round %d: %s", round, what.c_str());
}

// Times whole grants at the place; false (with the error) when one could not
// run.
bool Calibrate(const Place& place, const std::string& slots, int firstRound, Tally& tally)
{
    std::vector<long> grantNs;
    for (int round = firstRound; round < firstRound + kCalibrations; ++round) {
        if (!Reset(place, slots, round)) {
            Fail(tally, "the files could not be reset", round);
            return false;
        }
        int fd = -1;
        const pid_t child = StartChild(true, fd);
        char before = 0;
        int coins = 0;
        if (child <= 0 || !ReadAll(fd, &before, 1)) {
            Fail(tally, "the granting child did not start", round);
            return false;
        }
        const Clock::time_point start = Clock::now();
        const bool reported = ReadAll(fd, &coins, sizeof coins);
        grantNs.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
        kill(child, SIGKILL);
        int status = 0;
        const bool killed = waitpid(child, &status, 0) == child && testsupport::KilledBy(status, SIGKILL);
        close(fd);
        if (!killed) {
            Fail(tally, "the granting child " + testsupport::DescribeEnd(status), round);
            return false;
        }
        tally.badCalibrations += !reported || coins != kPackCoins;
    }
    std::sort(grantNs.begin(), grantNs.end());
    tally.spanNs = std::max(grantNs[grantNs.size() / 2] * 13 / 10, 100'000L);
    return true;
}

// One kill at a random moment of a grant, then a restart; the outcome goes
// into the tally. False (with the error) when the round could not run.
bool KillOnce(const Place& place, const std::string& slots, int round, long pauseNs, Tally& tally)
{
    if (!Reset(place, slots, round)) {
        Fail(tally, "the files could not be reset", round);
        return false;
    }
    int fd = -1;
    const pid_t child = StartChild(true, fd);
    char before = 0;
    if (child <= 0 || !ReadAll(fd, &before, 1)) {
        Fail(tally, "the granting child did not start", round);
        return false;
    }
    // The pause picks the moment of the kill; it waits for nothing.
    const timespec pause{0, pauseNs};
    nanosleep(&pause, nullptr);
    int status = 0;
    const bool killed =
        kill(child, SIGKILL) == 0 && waitpid(child, &status, 0) == child && testsupport::KilledBy(status, SIGKILL);
    close(fd);
    if (!killed) {
        Fail(tally, "the granting child was not killed: it " + testsupport::DescribeEnd(status), round);
        return false;
    }
    ++tally.kills;
    Files left;
    if (!ReadFiles(round, left)) {
        Fail(tally, "the store state after the kill could not be read", round);
        return false;
    }
    const bool granted = left.coins == kPackCoins;
    tally.split += left.orderRecorded != granted;
    if (!granted)
        ++tally.beforeGrant;
    else if (left.packPurchased)
        ++tally.inGap;
    else
        ++tally.afterGrant;

    std::string why;
    const int coins = CoinsAfterRestart(why);
    if (coins < 0) {
        Fail(tally, why, round);
        return false;
    }
    tally.doubled += coins > kPackCoins;
    tally.lost += coins < kPackCoins;
    return true;
}

// A runner's rounds at its own place; rounds are numbered from `firstRound`.
Tally RunKills(const Place& place, const std::string& slots, int firstRound, int kills, uint32_t seed)
{
    Tally tally;
    GameStore::SetStateFolder(place.folder.c_str());
    ProfileManager::SetProfileFolderOverride(place.profiles());
    if (!Calibrate(place, slots, firstRound, tally))
        return tally;
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> delay(0, tally.spanNs);
    for (int round = firstRound + kCalibrations; round < firstRound + kCalibrations + kills; ++round)
        if (!KillOnce(place, slots, round, delay(random), tally))
            break;
    return tally;
}

TEST_F(GameStoreKill, AGrantKilledAtAnyMomentGivesThePackExactlyOnce)
{
    struct Runner {
        pid_t pid = -1;
        int fd = -1;
    };
    std::vector<Runner> runners;
    for (int r = 0; r < kRunners; ++r) {
        const Place place{state / ("runner" + std::to_string(r))};
        fs::create_directories(place.folder);
        const int kills = kKills / kRunners + (r < kKills % kRunners ? 1 : 0);
        int ends[2] = {-1, -1};
        ASSERT_EQ(pipe(ends), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            testsupport::EndOnSanitizerReport();
            close(ends[0]);
            const Tally tally = RunKills(place, state / "slots", r * 1000, kills, 20261215u + uint32_t(r));
            _exit(write(ends[1], &tally, sizeof tally) == ssize_t(sizeof tally) ? 0 : 2);
        }
        close(ends[1]);
        runners.push_back({pid, ends[0]});
    }
    Tally total;
    for (const Runner& runner : runners) {
        Tally tally;
        const bool reported = ReadAll(runner.fd, &tally, sizeof tally);
        close(runner.fd);
        int status = 0;
        ASSERT_EQ(waitpid(runner.pid, &status, 0), runner.pid);
        EXPECT_TRUE(testsupport::ExitedWith(status, 0)) << "a runner";
        ASSERT_TRUE(reported) << "a runner ended without its tally";
        EXPECT_STREQ(tally.error, "");
        EXPECT_EQ(tally.badCalibrations, 0) << "a whole grant gives the pack once";
        std::printf("runner: %d kills (span %ld us)\n", tally.kills, tally.spanNs / 1000);
        total.kills += tally.kills;
        total.beforeGrant += tally.beforeGrant;
        total.inGap += tally.inGap;
        total.afterGrant += tally.afterGrant;
        total.doubled += tally.doubled;
        total.lost += tally.lost;
        total.split += tally.split;
    }
    std::printf(
        "%d kills: %d before the grant was saved, %d between the profile and the store state, %d after; "
        "%d doubled, %d lost\n",
        total.kills, total.beforeGrant, total.inGap, total.afterGrant, total.doubled, total.lost);
    EXPECT_EQ(total.kills, kKills);
    EXPECT_EQ(total.split, 0) << "coins and their order are one record";
    EXPECT_EQ(total.doubled, 0);
    EXPECT_EQ(total.lost, 0);
    // The kills must have reached the moment between the two saves.
    EXPECT_GT(total.inGap, 0);
}

}  // namespace
