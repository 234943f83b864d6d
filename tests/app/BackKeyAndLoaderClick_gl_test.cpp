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
#include "tests/app/ProgramClicks.h"
#include "tests/app/ProgramRun.h"

namespace {

using apptest::Point;
using apptest::ScreenReady;
using apptest::WindowReady;

// "Press any key to play" on the loader; the menu's Play; the sea beside
// the menu's islands, where a press only puts the start hint away.
constexpr Point kLoaderPressKey{512, 550};
constexpr Point kMenuPlay{512, 646};
constexpr Point kMenuSea{200, 570};

class BackKeyAndLoaderClick : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!apptest::HasXdotool())
            GTEST_SKIP() << "xdotool is not installed: nothing can press or click";
        m_folder = std::make_unique<apptest::GameFolder>("backkey", "");
        m_root = m_folder->root();
        m_user = m_folder->user();
        m_log = std::make_unique<apptest::ProgramLog>(m_user + "log.txt");
    }
    void TearDown() override { m_folder.reset(); }

    // `config` is written as config.xml ("" for none: a player's start).
    apptest::ProgramRun Run(const std::string& config)
    {
        if (!config.empty())
            m_folder->WriteConfig(config);
        return apptest::ProgramRun(m_root + "/game/veltra", apptest::kUnattended,
                                   {{"XDG_DATA_HOME", m_root + "/data"},
                                    {"ALSOFT_DRIVERS", "null"},
                                    {"LIBGL_ALWAYS_SOFTWARE", "1"},
                                    {"ASAN_OPTIONS", "detect_leaks=0"}},
                                   m_root);
    }
    // The first lines of a run may take long: the program starts under the
    // sanitizers on a busy machine.
    bool WaitForStart(const std::string& text) const { return m_log->WaitFor(text, 0, std::chrono::seconds(120)); }
    std::string Log() const { return m_log->Text(); }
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
    std::unique_ptr<apptest::ProgramLog> m_log;
};

}  // namespace

TEST_F(BackKeyAndLoaderClick, AClickAtPressAnyKeyReachesTheMenu)
{
    apptest::ProgramRun run = Run("");
    ASSERT_TRUE(run.started());
    // The loader takes a press once it has faded in and the library is in.
    ASSERT_TRUE(WaitForStart("GAME: the main library has loaded")) << Log();
    ASSERT_TRUE(WaitForStart(ScreenReady("Loader"))) << Log();
    ASSERT_TRUE(m_log->Click(kLoaderPressKey, "Screen enter: MainMenu")) << Log();
    run.signal(SIGTERM);
    ASSERT_TRUE(run.waitEnd(testsupport::kStateWait)) << run.err();
    EXPECT_EQ(run.code(), 0) << run.err();
}

TEST_F(BackKeyAndLoaderClick, EscapeOnTheMenuEndsTheProgram)
{
    // Developer mode: the loader leaves for the menu by itself.
    apptest::ProgramRun run = Run("<config developer=\"true\"/>\n");
    ASSERT_TRUE(run.started());
    // The back key is not taken while a screen changes.
    ASSERT_TRUE(WaitForStart(ScreenReady("MainMenu"))) << Log();
    ASSERT_TRUE(apptest::PressKey("Escape"));
    ASSERT_TRUE(run.waitEnd(testsupport::kStateWait)) << Log();
    EXPECT_EQ(run.code(), 0) << run.err();
}

TEST_F(BackKeyAndLoaderClick, EscapeInALevelStoresItAndTheNextPlayResumesTheSameBoard)
{
    // The level opens at once and the computer player moves.
    apptest::ProgramRun run = Run("<config cheat_keys=\"true\" start_screen=\"Gameplay\" autoplay=\"true\"/>\n");
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(m_log->WaitFor("GAME: level 1: first move", 0, std::chrono::seconds(300))) << Log();
    ASSERT_TRUE(m_log->WaitFor(ScreenReady("Gameplay"))) << Log();
    const std::size_t back = m_log->Mark();
    ASSERT_TRUE(m_log->Press("Escape", "Screen enter: MainMenu")) << Log();
    const std::string stored = AfterLast("GAME: level 1 stored in progress (board ");
    ASSERT_FALSE(stored.empty()) << Log();
    ASSERT_TRUE(m_log->WaitFor(ScreenReady("MainMenu"), back)) << Log();
    // The first visit's start hint comes soon after; a press on the sea puts
    // it away (a press on Play would reach Play through it as well, but
    // might come before it shows).
    ASSERT_TRUE(m_log->WaitFor("GAME: MainMenu: the start hint", back)) << Log();
    ASSERT_TRUE(m_log->WaitFor(WindowReady("WindowHint_Start"), back)) << Log();
    ASSERT_TRUE(m_log->Click(kMenuSea, "GAME: MainMenu: the start hint is put away")) << Log();
    ASSERT_TRUE(m_log->Click(kMenuPlay, "GAME: level 1 resumed from the stored game (board ")) << Log();
    EXPECT_EQ(AfterLast("GAME: level 1 resumed from the stored game (board "), stored) << "the same bricks";
    run.signal(SIGTERM);
    ASSERT_TRUE(run.waitEnd(testsupport::kStateWait)) << run.err();
    EXPECT_EQ(run.code(), 0) << run.err();
}
