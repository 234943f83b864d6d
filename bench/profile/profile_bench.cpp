// A level's end as the gameplay screen writes it (about twenty profile values
// changed in one logic step) against writing the same file bytes once with
// one temporary file and one rename. The game's saves of one step are made
// once, at the next pump of the main-thread queue; the uncoalesced run (every
// setter writing the file, as outside the running application) shows what
// that saves. Goal: LevelEnd within 2x of OneWrite.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "engine/files/KSysFile.h"
#include "engine/threads/TaskQueues.h"
#include "game/profile/Profile.h"
#include "game/profile/ProfileKeys.h"
#include "game/profile/ProfileManager.h"
#include "sources/opal/buffer/Buffer.h"

namespace {

namespace fs = std::filesystem;
namespace K = ProfileKeys;

struct BenchFolder {
    fs::path path = fs::temp_directory_path() / ("veltra_bench_profile_" + std::to_string(getpid()));
    BenchFolder() { fs::create_directories(path); }
    ~BenchFolder()
    {
        std::error_code e;
        fs::remove_all(path, e);
    }
} g_folder;

Opal::Buffer Filled(std::size_t size, uint8_t seed)
{
    Opal::Buffer b;
    for (std::size_t i = 0; i < size; ++i)
        b.WriteByte(uint8_t(seed + i * 31));
    return b;
}

// A profile some way into the game: ten towns, bonuses, hints, messages.
void MakeMidGameProfile()
{
    ProfileManager::SetTownCount(10);
    for (int town = 1; town <= 10; ++town) {
        const Opal::Buffer data = Filled(600, uint8_t(town));
        ProfileManager::SetTownData(town, &data);
        ProfileManager::SetTownProgress(town, town * 3, 30);
        ProfileManager::SetTownLocked(town, town > 4);
        ProfileManager::SetTownBonus(town, town < 4);
    }
    for (const char* bonus : K::kBonusCounts)
        ProfileManager::SetInt(bonus, 3);
    Profile* profile = ProfileManager::GetInstance()->GetActiveProfile();
    const Opal::Buffer hints = Filled(200, 7);
    const Opal::Buffer messages = Filled(3000, 9);
    static_cast<void>(profile->SetBlob(K::kHints, &hints));
    static_cast<void>(profile->SetBlob(K::kMessages, &messages));
    ProfileManager::SetSessionId("session-0123456789");
    ProfileManager::SetUserId("user-0123456789");
}

// The values a won level changes, in the order the level end writes them.
void WriteLevelEnd(int round, const Opal::Buffer& save)
{
    ProfileManager::SetCoins(1000 + round);
    ProfileManager::SetStars(40 + round % 7);
    ProfileManager::SetGameLevel(57 + round % 3);
    ProfileManager::SetGameLevelVersion(0);
    ProfileManager::SetGameLevelFails(0);
    ProfileManager::SetGameLevelContinues(0);
    ProfileManager::SetGameLevelSeconds(0);
    ProfileManager::SetGameSave(nullptr);
    ProfileManager::SetTownSelected(4);
    ProfileManager::SetTownProgress(4, round % 30, 30);
    ProfileManager::SetInt("BonusHammer", round % 5);
    ProfileManager::SetInt("BonusBomb1", round % 4);
    ProfileManager::SetInt("BonusRow", round % 3);
    ProfileManager::SetHeartNumber(5);
    ProfileManager::SetHeartCounter(0);
    ProfileManager::SetRelaxedMode(0);
    ProfileManager::SetGameSave(&save);
    ProfileManager::SetGameSave(nullptr);
    ProfileManager::SetInt(K::kMessagesUnread, round % 2);
    ProfileManager::SetCoins(1010 + round);
}

struct ManagerScope {
    explicit ManagerScope(const char* name)
    {
        ProfileManager::SetProfileFolderOverride((g_folder.path / name).string());
        fs::create_directories(g_folder.path / name);
        MakeMidGameProfile();
    }
    ~ManagerScope()
    {
        ProfileManager::DestroyInstance();
        ProfileManager::SetProfileFolderOverride("");
    }
};

void BM_LevelEnd(benchmark::State& state)
{
    ManagerScope scope("coalesced");
    KSystem::startTaskQueues();
    const Opal::Buffer save = Filled(4000, 3);
    int round = 0;
    for (auto _ : state) {
        WriteLevelEnd(++round, save);
        // The next logic step's pump makes the step's one save.
        KSystem::pumpMainThreadTasks();
    }
    KSystem::finishTaskQueues();
    KSystem::resetMainThreadTaskPump();
}

void BM_LevelEndUncoalesced(benchmark::State& state)
{
    ManagerScope scope("uncoalesced");
    const Opal::Buffer save = Filled(4000, 3);
    int round = 0;
    for (auto _ : state)
        WriteLevelEnd(++round, save);
}

// The reference: the final file's bytes, written once with one rename.
void BM_OneWrite(benchmark::State& state)
{
    std::string bytes;
    {
        ManagerScope scope("reference");
        WriteLevelEnd(1, Filled(4000, 3));
        Opal::Buffer file;
        static_cast<void>(ProfileManager::GetInstance()->GetActiveProfile()->WriteFileBytes(file));
        bytes.assign(reinterpret_cast<const char*>(file.GetData()), std::size_t(file.GetDataSize()));
    }
    const std::string path = (g_folder.path / "reference" / "one.profile").string();
    for (auto _ : state)
        benchmark::DoNotOptimize(KSysFile::saveAtomic(path.c_str(), bytes.data(), bytes.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// Both in turn in every iteration, so that the disk's changing latency (the
// fsync of each write dominates both) weighs on the two alike: the counter
// "ratio" is the level end's total time over the reference's.
void BM_LevelEndVsOneWrite(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    ManagerScope scope("paired");
    const Opal::Buffer save = Filled(4000, 3);
    WriteLevelEnd(1, save);
    Opal::Buffer file;
    static_cast<void>(ProfileManager::GetInstance()->GetActiveProfile()->WriteFileBytes(file));
    const std::string bytes(reinterpret_cast<const char*>(file.GetData()), std::size_t(file.GetDataSize()));
    const std::string path = (g_folder.path / "paired" / "one.profile").string();
    KSystem::startTaskQueues();
    Clock::duration levelEnd{}, oneWrite{};
    int round = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        WriteLevelEnd(++round, save);
        KSystem::pumpMainThreadTasks();
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(KSysFile::saveAtomic(path.c_str(), bytes.data(), bytes.size()));
        const auto end = Clock::now();
        levelEnd += middle - start;
        oneWrite += end - middle;
    }
    KSystem::finishTaskQueues();
    KSystem::resetMainThreadTaskPump();
    const double level = std::chrono::duration<double, std::micro>(levelEnd).count();
    const double one = std::chrono::duration<double, std::micro>(oneWrite).count();
    state.counters["level_end_us"] = level / double(state.iterations());
    state.counters["one_write_us"] = one / double(state.iterations());
    state.counters["ratio"] = one > 0 ? level / one : 0;
}

BENCHMARK(BM_LevelEndVsOneWrite)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_OneWrite)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LevelEnd)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LevelEndUncoalesced)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
