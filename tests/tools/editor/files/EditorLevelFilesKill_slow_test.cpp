// Data safety of the editor's renumberings against a sudden end: a child
// process shifts, swaps and moves the levels of a set round and round and is
// killed (SIGKILL) at a random moment, a hundred times. After every kill each
// level file exists exactly once: under a number of the set or of the main
// set, or under a temporary name that the child's log named before the file
// took it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/files/KPathRules.h"
#include "engine/system/KLog.h"
#include "game/level/LevelFile.h"
#include "sources/opal/shell/AppFolders.h"
#include "tests/support/process/ChildExit.h"
#include "tests/support/temp/TempFolder.h"
#include "tools/editor/files/EditorLevelFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLevels = 8;
constexpr int kKills = 100;

void WriteTagged(const std::string& path, int tag)
{
    LevelMap map;
    map.Resize(13, 10);
    LevelInfo info;
    info.SetParam(LevelParam::Moves, tag);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(LevelFile::Encode(map, info, bytes));
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

int ReadTag(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    LevelInfo info;
    if (!LevelFile::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr, info, 0))
        return -1;
    return info.GetParam(LevelParam::Moves);
}

// The child's endless round of renumberings; never returns.
[[noreturn]] void Churn(const std::string& log)
{
    KLog::open(log.c_str(), "kill", "0", false);
    const EditorLevelFiles set("test");
    const std::string main = LevelFile::MakePath(50, KPathRules::getUserDataFolder().c_str(), "");
    for (;;) {
        (void)set.Shift(0, +1);  // 1..8 -> 2..9
        (void)set.Swap(3, 4);
        (void)set.Shift(0, -1);  // back to 1..8
        (void)set.Swap(5, 6);
        if (set.MoveToMain(2, 50)) {  // 2 leaves, 3..8 -> 2..7
            (void)set.Shift(1, +1);   // the gap at 2 opens again
            (void)Opal::RenameFile(main.c_str(),
                                   LevelFile::MakePath(2, KPathRules::getUserDataFolder().c_str(), "test").c_str());
        }
    }
}

class EditorFilesKill : public ::testing::Test {
protected:
    void SetUp() override
    {
        KPathRules::setGameFolder((temp / "game").c_str());
        KPathRules::setUserDataFolder((temp / "user").c_str());
        KPathRules::setDeveloperMode(false);
    }
    void TearDown() override
    {
        KPathRules::setGameFolder("");
        KPathRules::setUserDataFolder("");
    }
    void Reset()
    {
        fs::remove_all(temp / "user");
        fs::create_directories(temp / "game/levels");
        for (int n = 1; n <= kLevels; ++n)
            WriteTagged(LevelFile::MakePath(n, (temp / "user").c_str(), "test"), n);
    }

    TempFolder temp{"editorkill"};
};

TEST_F(EditorFilesKill, EveryLevelFileSurvivesExactlyOnce)
{
    std::mt19937 random(20261215u);
    std::uniform_int_distribution<long> delay(0, 30'000'000);  // up to 30 ms
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        Reset();
        const std::string log = temp / "kill.log";
        fs::remove(log);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            testsupport::EndOnSanitizerReport();
            Churn(log);
        }
        // The pause picks the moment of the kill; it waits for nothing.
        const timespec pause{0, delay(random)};
        nanosleep(&pause, nullptr);
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(testsupport::KilledBy(status, SIGKILL));

        std::ifstream in(log);
        const std::string logText((std::istreambuf_iterator<char>(in)), {});
        std::map<int, int> seen;
        for (const fs::path folder : {temp / "user/levels/test", temp / "user/levels", temp / "game/levels"}) {
            if (!fs::exists(folder))
                continue;
            for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
                if (!e.is_regular_file())
                    continue;
                const std::string name = e.path().filename().string();
                const bool numbered = LevelFile::ParseFileName(name) >= 0;
                const bool parked = !numbered && name.size() > 1 && name.back() == '_' &&
                                    LevelFile::ParseFileName(name.substr(0, name.size() - 1)) >= 0;
                ASSERT_TRUE(numbered || parked) << "a stray file: " << e.path();
                if (parked) {
                    EXPECT_NE(logText.find("is parked as '" + e.path().string() + "'"), std::string::npos)
                        << e.path() << " is not named in the log";
                }
                ++seen[ReadTag(e.path())];
            }
        }
        for (int tag = 1; tag <= kLevels; ++tag)
            EXPECT_EQ(seen[tag], 1) << "level born as " << tag;
        EXPECT_EQ(seen.size(), size_t(kLevels)) << "a file that is no level of the set";
        if (HasFailure())
            break;
    }
}

}  // namespace
