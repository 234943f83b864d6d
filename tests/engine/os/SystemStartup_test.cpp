#include "engine/os/KSystem.h"
#include "engine/system/KLog.h"
#include "OsTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

TEST(SystemStartup, InitializeOnceThenCleanup)
{
    TempFolder tmp;
    std::string logPath = tmp / "log.txt";
    std::filesystem::path cwd = std::filesystem::current_path();
    KLog::open(logPath.c_str(), "Veltra", "test", false);

    KSystem::initialize();
    KSystem::initialize();
    EXPECT_TRUE(KSystem::isInitialized());
    EXPECT_EQ(std::filesystem::current_path().string(), std::string(KSystem::getGameFolder()));
    KSystem::shutdown();
    EXPECT_FALSE(KSystem::isInitialized());
    KSystem::cleanup();
    KLog::close();
    std::filesystem::current_path(cwd);

    std::stringstream log;
    log << std::ifstream(logPath).rdbuf();
    std::string text = log.str();
    for (const std::string& line :
         std::vector<std::string>{"System: running on Linux ", "System: using monotonic clock",
                                  "System: game path is " + std::string(KSystem::getGameFolder()),
                                  "System: username is ", "Device size class: Desktop"}) {
        EXPECT_EQ(text.find(line), text.rfind(line)) << line;  // once only
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(text.find("System: cleaned up"), text.rfind("System: cleaned up"));
    EXPECT_NE(text.find("System: cleaned up"), std::string::npos);
    EXPECT_EQ(text.find("cpu"), std::string::npos);  // no processor binding is claimed
}

std::string ReadFile(const std::string& path)
{
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

int Count(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

// A log file of this test program's run, named after the parent's process id
// so that the death-test child (a fresh process) writes where the parent reads.
std::string ExitGuardLog(const char* kind, pid_t parent)
{
    return (std::filesystem::temp_directory_path() /
            ("veltra-exitguard-" + std::to_string(parent) + "-" + kind + ".txt"))
        .string();
}

// The exit guard cleans up at exit only after an abnormal end. Each case runs
// in a fresh process (the flag and the exit list are per process).
TEST(SystemStartup, TheExitGuardCleansUpOnlyWhenTheProgramDidNotShutDown)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string abnormalLog = ExitGuardLog("abnormal", getpid());
    const std::string normalLog = ExitGuardLog("normal", getpid());
    EXPECT_EXIT(
        {
            KLog::open(ExitGuardLog("abnormal", getppid()).c_str(), "Veltra", "test", false);
            KSystem::initialize();
            std::exit(3);  // without the main loop's shutdown
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(
        {
            KLog::open(ExitGuardLog("normal", getppid()).c_str(), "Veltra", "test", false);
            KSystem::initialize();
            KSystem::shutdown();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(1, Count(ReadFile(abnormalLog), "System: cleaned up"));
    EXPECT_EQ(1, Count(ReadFile(normalLog), "System: cleaned up"));
    std::filesystem::remove(abnormalLog);
    std::filesystem::remove(normalLog);
}

TEST(SystemStartup, ASignalWhileTheExitGuardRunsEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // A handler that would only ask the window to close.
            signal(SIGTERM, SIG_IGN);
            KSystem::endProcessOnSignal();
            raise(SIGTERM);
            std::exit(0);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
}

}  // namespace
