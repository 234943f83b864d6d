// A level played from start to end by the program itself, headless: with the
// cheat keys on, config.xml's "start_screen" takes the game from the loader
// straight to the gameplay screen and "autoplay" lets the computer player
// play. The first run wins level 1 and returns to the main menu, the profile
// then holding the coins, the star and the next level; the second run starts
// level 2 from the profile and is closed after its first move, which stores
// the game in progress; the third run resumes that board, without the start
// window. The test reads the log.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/GameFolder.h"
#include "tests/app/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

class GameplayRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::make_unique<apptest::GameFolder>("gameplay", "");
        m_root = m_folder->root();
        m_log = m_folder->user() + "log.txt";
    }
    void TearDown() override { m_folder.reset(); }

    apptest::ProgramRun Run(bool autoplay)
    {
        std::ofstream(m_root + "/game/config.xml")
            << "<config cheat_keys=\"true\" start_screen=\"Gameplay\" autoplay=\"" << (autoplay ? "true" : "false")
            << "\"/>\n";
        fs::remove(m_log);
        return apptest::ProgramRun(m_root + "/game/veltra", apptest::kUnattended,
                                   {{"XDG_DATA_HOME", m_root + "/data"},
                                    {"ALSOFT_DRIVERS", "null"},
                                    {"LIBGL_ALWAYS_SOFTWARE", "1"},
                                    {"ASAN_OPTIONS", "detect_leaks=0"}},
                                   m_root);
    }
    std::string Log() const { return apptest::readFile(m_log); }
    // The rest of the first log line that holds `text`, from right after
    // it; "" without one.
    std::string After(const std::string& text) const
    {
        const std::string log = Log();
        const std::size_t at = log.find(text);
        if (at == std::string::npos)
            return {};
        const std::size_t from = at + text.size();
        return log.substr(from, log.find('\n', from) - from);
    }

    std::unique_ptr<apptest::GameFolder> m_folder;
    std::string m_root;
    std::string m_log;
};

}  // namespace

TEST_F(GameplayRun, TheComputerWinsLevelOneThenALeftLevelResumes)
{
    {
        apptest::ProgramRun run = Run(true);
        ASSERT_TRUE(apptest::waitForText(m_log, "GAME: level 1 won", std::chrono::seconds(400))) << Log();
        ASSERT_TRUE(apptest::waitForText(m_log, "Screen enter: MainMenu", std::chrono::seconds(60))) << Log();
        run.signal(SIGTERM);
        ASSERT_TRUE(run.waitEnd(std::chrono::seconds(60))) << run.err();
        EXPECT_EQ(run.code(), 0) << run.err();
        const std::string log = Log();
        EXPECT_NE(log.find("GAME: level 1 starts from its file"), std::string::npos);
        int earned = -1;
        int coins = -1;
        int stars = -1;
        int next = -1;
        ASSERT_EQ(std::sscanf(After("GAME: level 1 won: ").c_str(),
                              "%d coins and a star; the profile holds %d coins, %d stars, next level %d", &earned,
                              &coins, &stars, &next),
                  4)
            << log;
        EXPECT_GE(earned, 50) << "the completion reward at least";
        EXPECT_EQ(coins, earned);
        EXPECT_EQ(stars, 1);
        EXPECT_EQ(next, 2);
    }
    {
        apptest::ProgramRun run = Run(true);
        ASSERT_TRUE(apptest::waitForText(m_log, "GAME: level 2: first move", std::chrono::seconds(300))) << Log();
        run.signal(SIGTERM);
        ASSERT_TRUE(run.waitEnd(std::chrono::seconds(60))) << run.err();
        EXPECT_EQ(run.code(), 0) << run.err();
        EXPECT_NE(Log().find("GAME: level 2 starts from its file"), std::string::npos) << "the profile's next level";
    }
    const std::string stored = After("level 2 stored in progress (board ");
    ASSERT_FALSE(stored.empty()) << Log();
    {
        apptest::ProgramRun run = Run(false);
        ASSERT_TRUE(apptest::waitForText(m_log, "GAME: level 2 resumed", std::chrono::seconds(300))) << Log();
        // At the tick where a fresh level opens its start window.
        ASSERT_TRUE(apptest::waitForText(m_log, "GAME: level 2 goes on where it was left", std::chrono::seconds(60)))
            << Log();
        run.signal(SIGTERM);
        ASSERT_TRUE(run.waitEnd(std::chrono::seconds(60))) << run.err();
        EXPECT_EQ(After("level 2 resumed from the stored game (board "), stored) << "the same bricks";
        EXPECT_EQ(Log().find("level 2: start window"), std::string::npos);
    }
}
