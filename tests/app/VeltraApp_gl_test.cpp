// Starts the program (build/veltra) under the test's X display with its own
// user-data and runtime folders, and reads what it leaves behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/ProgramRun.h"
#include "tests/support/process/ChildExit.h"
#include "tests/support/temp/TempFolder.h"

namespace {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::make_unique<TempFolder>("program");
        m_root = m_folder->path();
        std::filesystem::create_directories(m_root + "/data");
        std::filesystem::create_directories(m_root + "/run");
        std::filesystem::permissions(m_root + "/run", std::filesystem::perms::owner_all);
        m_user = m_root + "/data/Dovang Studio/Veltra/";
    }
    void TearDown() override { m_folder.reset(); }

    // Without `runtimeFolder` the program gets no $XDG_RUNTIME_DIR.
    pid_t Start(const std::vector<std::string>& args, bool runtimeFolder = true)
    {
        std::map<std::string, std::string> changes{{"XDG_DATA_HOME", m_root + "/data"}};
        if (runtimeFolder)
            changes["XDG_RUNTIME_DIR"] = m_root + "/run";
        std::vector<std::string> env = testsupport::ChildEnvironment(changes, {"XDG_RUNTIME_DIR"});
        std::vector<char*> argv{const_cast<char*>(VELTRA_PROGRAM)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& v : env)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, VELTRA_PROGRAM, nullptr, nullptr, argv.data(), envp.data()) != 0)
            return -1;
        return pid;
    }

    // The exit code, or -1 (after killing it) when the program did not end
    // within the limit.
    static int Wait(pid_t pid, int seconds)
    {
        const int code = apptest::waitForExit(pid, std::chrono::seconds(seconds));
        if (code < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        return code;
    }

    std::string Read(const std::string& path) const { return apptest::readFile(path); }

    // The user-data folder must exist (the waits watch it).
    bool WaitForLog(const std::string& text, int seconds) const
    {
        return apptest::waitForText(m_user + "log.txt", text, std::chrono::seconds(seconds));
    }

    int RunCount() const
    {
        const std::string settings = Read(m_user + "settings.xml");
        const std::string key = "id=\"RunCount\">";
        const size_t at = settings.find(key);
        return at != std::string::npos ? std::atoi(settings.c_str() + at + key.size()) : -1;
    }

    std::unique_ptr<TempFolder> m_folder;
    std::string m_root, m_user;
};

TEST_F(ProgramTest, RunsFramesWithAndWithoutTheGameThreadAndCountsRuns)
{
    struct Case {
        const char* threading;
        const char* settings;
    };
    const Case cases[] = {
        {"[MultiThreaded]", nullptr},
        {"[SingleThreaded]",
         "<Properties><Boolean id=\"UseGameThread\">false</Boolean>"
         "<Integer id=\"RunCount\">4</Integer></Properties>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threading);
        std::filesystem::remove_all(m_user);
        int before = 0;
        if (c.settings) {
            std::filesystem::create_directories(m_user);
            std::ofstream(m_user + "settings.xml") << c.settings;
            before = 4;
        }
        const pid_t pid = Start({"--frames", "300"});
        ASSERT_GT(pid, 0);
        ASSERT_EQ(Wait(pid, 120), 0);
        const std::string log = Read(m_user + "log.txt");
        for (const char* line : {"Start log: Veltra", "OPAL: START MAIN LOOP, SyncRefreshRate = ", "Update Time [",
                                 "Draw Time   [", "Loop Time   [", "OPAL: STOP MAIN LOOP", "End log"}) {
            SCOPED_TRACE(line);
            EXPECT_NE(log.find(line), std::string::npos);
        }
        EXPECT_NE(log.find(std::string("START MAIN LOOP, SyncRefreshRate = 60 ") + c.threading), std::string::npos);
        EXPECT_EQ(RunCount(), before + 1);
    }
}

// The first start probes multisampling and keeps the result in its settings;
// a later start makes its window with it, without the probe. A kept value the
// display cannot give (here 64 samples) makes the start probe again.
TEST_F(ProgramTest, TheMultisampleProbeRunsOnceAndItsResultIsKept)
{
    auto settingsValue = [this] {
        const std::string settings = Read(m_user + "settings.xml");
        const std::string key = "id=\"MultisampleSamples\">";
        const size_t at = settings.find(key);
        return at != std::string::npos ? std::atoi(settings.c_str() + at + key.size()) : -1;
    };
    const pid_t first = Start({"--frames", "2"});
    ASSERT_GT(first, 0);
    ASSERT_EQ(Wait(first, 120), 0);
    const int samples = settingsValue();
    ASSERT_GE(samples, 0) << Read(m_user + "settings.xml");
    EXPECT_EQ(Read(m_user + "log.txt").find("as probed before"), std::string::npos);

    const pid_t second = Start({"--frames", "2"});
    ASSERT_GT(second, 0);
    ASSERT_EQ(Wait(second, 120), 0);
    const std::string log = Read(m_user + "log.txt");
    EXPECT_NE(log.find("OpenGL: " + std::to_string(samples) + "x MSAA, as probed before"), std::string::npos) << log;
    EXPECT_EQ(log.find("MSAA supported"), std::string::npos) << log;
    EXPECT_EQ(log.find("MSAA NOT supported"), std::string::npos) << log;
    EXPECT_EQ(settingsValue(), samples);

    std::string settings = Read(m_user + "settings.xml");
    const std::string kept = "id=\"MultisampleSamples\">" + std::to_string(samples);
    ASSERT_NE(settings.find(kept), std::string::npos);
    settings.replace(settings.find(kept), kept.size(), "id=\"MultisampleSamples\">64");
    std::ofstream(m_user + "settings.xml") << settings;
    const pid_t third = Start({"--frames", "2"});
    ASSERT_GT(third, 0);
    ASSERT_EQ(Wait(third, 120), 0);
    EXPECT_EQ(settingsValue(), samples) << Read(m_user + "log.txt");
}

TEST_F(ProgramTest, SecondStartRaisesTheFirstEndsWithSuccessAndLeavesTheFirstOnesLogAlone)
{
    // The lock and socket live in $XDG_RUNTIME_DIR, else in the user-data folder.
    for (bool runtimeFolder : {true, false}) {
        SCOPED_TRACE(runtimeFolder ? "runtime folder" : "user-data folder");
        std::filesystem::remove_all(m_user);
        std::filesystem::create_directories(m_user);
        const pid_t first = Start({}, runtimeFolder);
        ASSERT_GT(first, 0);
        ASSERT_TRUE(WaitForLog("OPAL: START MAIN LOOP", 60));
        const pid_t second = Start({"--frames", "5"}, runtimeFolder);
        ASSERT_GT(second, 0);
        EXPECT_EQ(Wait(second, 60), 0);
        // The first one heard the request and raised its window; it keeps
        // running, and its log was neither truncated nor written into by the
        // second start.
        EXPECT_TRUE(WaitForLog("Window: brought to the front at another start's request", 60));
        int status = 0;
        EXPECT_EQ(waitpid(first, &status, WNOHANG), 0);
        const std::string log = Read(m_user + "log.txt");
        EXPECT_EQ(log.find("Start log", log.find("Start log") + 1), std::string::npos);
        kill(first, SIGTERM);  // arrives as a close request
        EXPECT_EQ(Wait(first, 60), 0);
        EXPECT_TRUE(WaitForLog("End log", 30)) << Read(m_user + "log.txt");
        EXPECT_EQ(RunCount(), 1);
    }
}

// A stop signal closes the window; the program cleans up and exits with 0.
// Signals keep coming all through the clean-up (and after the window system
// has gone): none of them ends it before, or with another code.
TEST_F(ProgramTest, StopSignalsEndTheRunThroughItsCleanUpWithZero)
{
    for (int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        std::filesystem::remove_all(m_user);
        std::filesystem::create_directories(m_user);
        const pid_t pid = Start({});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitForLog("OPAL: START MAIN LOOP", 60));
        int code = -1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (code < 0 && std::chrono::steady_clock::now() < until) {
            kill(pid, number);
            code = apptest::waitForExit(pid, std::chrono::milliseconds(5));
        }
        if (code < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        EXPECT_EQ(code, 0);
        const std::string log = Read(m_user + "log.txt");
        for (const std::string& line : {"KWindows32: signal " + std::to_string(number) + " asks the program to stop",
                                        std::string("System: cleaned up"), std::string("End log")}) {
            SCOPED_TRACE(line);
            EXPECT_NE(log.find(line), std::string::npos) << log;
        }
    }
}

TEST_F(ProgramTest, HelpAndBadOptions)
{
    EXPECT_EQ(Wait(Start({"--help"}), 30), 0);
    EXPECT_EQ(Wait(Start({"--frames", "0"}), 30), 2);
}

// The audio libraries' complaints on a machine without a sound card (the
// ALSA back end is asked for by name, so a machine with a card opens it
// quietly) stay off the terminal; the log keeps the failure.
TEST_F(ProgramTest, TheTerminalStaysQuietWithoutASoundCard)
{
    apptest::ProgramRun program(
        VELTRA_PROGRAM, {"--frames", "5"},
        {{"ALSOFT_DRIVERS", "alsa"}, {"XDG_DATA_HOME", m_root + "/data"}, {"XDG_RUNTIME_DIR", m_root + "/run"}},
        m_root);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitEnd(std::chrono::seconds(120)));
    EXPECT_EQ(program.code(), 0);
    EXPECT_EQ(program.err(), "");
    EXPECT_EQ(program.out(), "");
}

}  // namespace
