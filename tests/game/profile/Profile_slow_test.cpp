#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game/profile/Profile.h"
#include "tests/game/profile/ProfileTestSupport.h"
#include "tests/support/process/ChildExit.h"
#include "tests/support/temp/TempFolder.h"

using namespace profile_test;

namespace {

constexpr int kKills = 200;
constexpr std::size_t kBlobBytes = 64 * 1024;

// Version v of a profile: every value follows from v, so a file that mixes
// two versions, or is cut, cannot pass as one.
bool SaveVersion(const std::string& path, int v)
{
    Profile p;
    std::string blob(kBlobBytes, char(v & 0xFF));
    const Opal::Buffer data = BufferOf(blob);
    if (!p.SetInt("version", v) || !p.SetInt("check", v * 7 + 1) ||
        !p.SetString("payload", std::string(1000 + v % 50, char('a' + v % 26))) || !p.SetBlob("data", &data))
        return false;
    return p.Save(path.c_str());
}

// The version the file holds whole, or -1.
int LoadedVersion(const std::string& path)
{
    Profile p;
    if (!p.Load(path.c_str()))
        return -1;
    const int v = p.GetInt("version", -1);
    const std::string blob = BlobText(p.GetBlob("data"));
    if (v < 0 || p.GetInt("check", 0) != v * 7 + 1 ||
        std::string(p.GetString("payload", "")) != std::string(1000 + v % 50, char('a' + v % 26)) ||
        blob != std::string(kBlobBytes, char(v & 0xFF)))
        return -1;
    return v;
}

std::vector<std::string> Temporaries(const std::string& folder)
{
    std::vector<std::string> found;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind(".slot0.profile.tmp", 0) == 0)
                found.push_back(folder + "/" + e->d_name);
        closedir(d);
    }
    return found;
}

// A child saves new versions of a profile without pause and is killed at a
// random moment, 200 times. After each kill the file holds one whole version,
// never older than the one before; the next save leaves no temporary file.
TEST(ProfileSlow, KilledSavesLeaveTheOldOrTheNewFileWhole)
{
    TempFolder dir{"profile-kill"};
    const std::string path = dir / "slot0.profile";
    int version = 0;
    ASSERT_TRUE(SaveVersion(path, version));

    // The kills fall within about three saves of a child's start.
    const auto before = std::chrono::steady_clock::now();
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(SaveVersion(path, version += 1));
    const auto saveMicros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - before).count() / 5;
    std::mt19937 random(12345);
    std::uniform_int_distribution<long> delay(0, 3 * std::max<long>(saveMicros, 50));

    int tornKills = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            testsupport::EndOnSanitizerReport();
            close(ready[0]);
            const char go = 1;
            if (write(ready[1], &go, 1) != 1)
                _exit(2);
            for (int v = version + 1;; ++v)
                static_cast<void>(SaveVersion(path, v));
        }
        close(ready[1]);
        char go = 0;
        ASSERT_EQ(read(ready[0], &go, 1), 1);
        close(ready[0]);
        // The random moment of the kill.
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(testsupport::KilledBy(status, SIGKILL));

        const int found = LoadedVersion(path);
        ASSERT_GE(found, version) << "the file is whole and no older than before";
        version = found;
        const std::vector<std::string> left = Temporaries(dir.path());
        tornKills += left.empty() ? 0 : 1;
        // Aged, they are what a save that died long ago leaves.
        for (const std::string& t : left)
            files_test::makeOld(t);
        ASSERT_TRUE(SaveVersion(path, version += 1));
        EXPECT_TRUE(Temporaries(dir.path()).empty());
        ASSERT_EQ(LoadedVersion(path), version);
    }
    // Proof that kills fell in the middle of saves, not only between them.
    EXPECT_GT(tornKills, 0);
    RecordProperty("kills_during_a_write", tornKills);
}

}  // namespace
