// The back key and the loader's Play as a player uses them, run headless:
// build/veltra with its packed content, keys and clicks from xdotool (the
// window is 1024 x 768, so a point of the design is the same point of the
// window). A click at "Press any key to play" leaves the loader for the
// menu; Escape on the menu ends the program; Escape in a level after a move
// returns to the menu, and the next Play resumes the same board.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/GameFolder.h"
#include "tests/app/ProgramRun.h"

namespace {

struct Point {
    int x, y;
};
// "Press any key to play" on the loader; the menu's Play.
constexpr Point kLoaderPressKey{512, 550};
constexpr Point kMenuPlay{512, 646};

bool Xdotool(const std::string& actions)
{
    const std::string command = "xdotool search --sync --name '^Veltra$' " + actions + " > /dev/null 2>&1";
    return system(command.c_str()) == 0;
}

bool ClickAt(Point p)
{
    return Xdotool("mousemove --window %1 " + std::to_string(p.x) + " " + std::to_string(p.y) +
                   " mousedown 1 sleep 0.1 mouseup 1");
}

// A key goes to the window under the pointer (the display has no window
// manager to give the focus).
bool PressEscape()
{
    return Xdotool("mousemove --window %1 512 384 key Escape");
}

class BackKeyAndLoaderClick : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (system("command -v xdotool > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "xdotool is not installed: nothing can press or click";
        m_folder = std::make_unique<apptest::GameFolder>("backkey", "");
        m_root = m_folder->root();
        m_user = m_folder->user();
    }
    void TearDown() override { m_folder.reset(); }

    // `config` is written as config.xml ("" for none: a player's start).
    apptest::ProgramRun Run(const std::string& config)
    {
        if (!config.empty())
            m_folder->WriteConfig(config);
        return apptest::ProgramRun(m_root + "/game/veltra", {"--frames", "30000"},
                                   {{"XDG_DATA_HOME", m_root + "/data"},
                                    {"ALSOFT_DRIVERS", "null"},
                                    {"LIBGL_ALWAYS_SOFTWARE", "1"},
                                    {"ASAN_OPTIONS", "detect_leaks=0"}},
                                   m_root);
    }
    bool WaitForLog(const std::string& text, int seconds) const
    {
        return apptest::waitForText(m_user + "log.txt", text, std::chrono::seconds(seconds));
    }
    std::string Log() const { return apptest::readFile(m_user + "log.txt"); }
    // Clicks until the log shows the line: a click during a screen's or a
    // window's fade is not taken.
    bool ClickUntil(Point p, const std::string& text) const
    {
        for (int tries = 0; tries < 10; ++tries)
            if (ClickAt(p) && WaitForLog(text, 3))
                return true;
        return false;
    }
    // The rest of the last log line that holds `text`, from right after it;
    // "" without one.
    std::string AfterLast(const std::string& text) const
    {
        const std::string log = Log();
        const std::size_t at = log.rfind(text);
        if (at == std::string::npos)
            return {};
        const std::size_t from = at + text.size();
        return log.substr(from, log.find('\n', from) - from);
    }

    std::unique_ptr<apptest::GameFolder> m_folder;
    std::string m_root, m_user;
};

}  // namespace

TEST_F(BackKeyAndLoaderClick, AClickAtPressAnyKeyReachesTheMenu)
{
    apptest::ProgramRun run = Run("");
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(WaitForLog("GAME: the main library has loaded", 120)) << Log();
    ASSERT_TRUE(ClickUntil(kLoaderPressKey, "Screen enter: MainMenu")) << Log();
    run.signal(SIGTERM);
    ASSERT_TRUE(run.waitEnd(std::chrono::seconds(60))) << run.err();
    EXPECT_EQ(run.code(), 0) << run.err();
}

TEST_F(BackKeyAndLoaderClick, EscapeOnTheMenuEndsTheProgram)
{
    // Developer mode: the loader leaves for the menu by itself.
    apptest::ProgramRun run = Run("<config developer=\"true\"/>\n");
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(WaitForLog("Screen enter: MainMenu", 120)) << Log();
    // A press during the menu's fade-in is not taken.
    bool ended = false;
    for (int tries = 0; tries < 10 && !ended; ++tries)
        ended = PressEscape() && run.waitEnd(std::chrono::seconds(3));
    ASSERT_TRUE(ended) << Log();
    EXPECT_EQ(run.code(), 0) << run.err();
}

TEST_F(BackKeyAndLoaderClick, EscapeInALevelStoresItAndTheNextPlayResumesTheSameBoard)
{
    // The level opens at once and the computer player moves.
    apptest::ProgramRun run = Run("<config cheat_keys=\"true\" start_screen=\"Gameplay\" autoplay=\"true\"/>\n");
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(WaitForLog("GAME: level 1: first move", 300)) << Log();
    bool back = false;
    for (int tries = 0; tries < 10 && !back; ++tries)
        back = PressEscape() && WaitForLog("Screen enter: MainMenu", 3);
    ASSERT_TRUE(back) << Log();
    const std::string stored = AfterLast("GAME: level 1 stored in progress (board ");
    ASSERT_FALSE(stored.empty()) << Log();
    // The first visit's start hint may take the first press.
    ASSERT_TRUE(ClickUntil(kMenuPlay, "GAME: level 1 resumed from the stored game (board ")) << Log();
    EXPECT_EQ(AfterLast("GAME: level 1 resumed from the stored game (board "), stored) << "the same bricks";
    run.signal(SIGTERM);
    ASSERT_TRUE(run.waitEnd(std::chrono::seconds(60))) << run.err();
    EXPECT_EQ(run.code(), 0) << run.err();
}
