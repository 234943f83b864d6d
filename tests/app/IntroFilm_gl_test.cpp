// The intro film as a new player meets it, run headless: the first start of
// a player shows the film after the maker's logo; a key or a click skips it
// to the loader and the menu; a later start of the same player goes from the
// logo straight to the loader. Keys and clicks are xdotool's; the log says
// which screens came and how the film left.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/app/GameFolder.h"
#include "tests/app/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

bool Xdotool(const std::string& actions)
{
    const std::string command = "xdotool search --sync --name '^Veltra$' " + actions + " > /dev/null 2>&1";
    return system(command.c_str()) == 0;
}

class IntroFilm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Developer mode lets the loader leave by itself.
        m_folder = std::make_unique<apptest::GameFolder>("film", "<config developer=\"true\"/>\n");
        m_root = m_folder->root();
        m_user = m_folder->user();
    }
    void TearDown() override { m_folder.reset(); }

    apptest::ProgramRun Run()
    {
        fs::remove(m_user + "log.txt");
        return apptest::ProgramRun(m_root + "/game/veltra", {},
                                   {{"XDG_DATA_HOME", m_root + "/data"}, {"ALSOFT_DRIVERS", "null"}}, m_root);
    }
    bool WaitForLog(const std::string& text, int seconds) const
    {
        return apptest::waitForText(m_user + "log.txt", text, std::chrono::seconds(seconds));
    }
    std::string Log() const { return apptest::readFile(m_user + "log.txt"); }
    // Presses until the log shows the line: a press during the screen's fade
    // in is not taken. The film lasts 4 s: a skip must come before it ends.
    bool PressUntil(const std::string& actions, const std::string& text) const
    {
        for (int tries = 0; tries < 8; ++tries)
            if (Xdotool(actions) && WaitForLog(text, 1))
                return true;
        return false;
    }
    // Closes the program as a player does (it saves on the way out).
    static void Close(apptest::ProgramRun& run)
    {
        run.signal(SIGTERM);
        ASSERT_TRUE(run.waitEnd(std::chrono::seconds(60))) << run.err();
        ASSERT_EQ(run.code(), 0) << run.err();
    }

    std::unique_ptr<apptest::GameFolder> m_folder;
    std::string m_root, m_user;
};

}  // namespace

TEST_F(IntroFilm, AKeyOrAClickSkipsItOnTheFirstStartAndLaterStartsGoWithoutIt)
{
    if (system("command -v xdotool > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool is not installed: nothing can press a key";
    const struct {
        const char* what;
        std::string actions;
        const char* line;
    } cases[] = {
        // A key goes to the window under the pointer (no window manager
        // gives the focus).
        {"key", "mousemove --window %1 512 384 key space", "GAME: intro film: skipped by a key"},
        {"click", "mousemove --window %1 400 300 mousedown 1 sleep 0.1 mouseup 1",
         "GAME: intro film: skipped by a click"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_root + "/data");
        fs::create_directories(m_user);
        {
            apptest::ProgramRun run = Run();
            ASSERT_TRUE(WaitForLog("Screen enter: Video", 120)) << Log();
            ASSERT_TRUE(PressUntil(c.actions, c.line)) << Log();
            ASSERT_TRUE(WaitForLog("Screen enter: MainMenu", 120)) << Log();
            Close(run);
            const std::string log = Log();
            EXPECT_LT(log.find("Screen enter: Dovang"), log.find("Screen enter: Video"));
            EXPECT_LT(log.find("Screen enter: Video"), log.find("Screen enter: Loader"));
            EXPECT_EQ(log.find("GAME: intro film: the film has ended"), std::string::npos) << log;
        }
        {
            apptest::ProgramRun run = Run();
            ASSERT_TRUE(WaitForLog("Screen enter: MainMenu", 120)) << Log();
            Close(run);
            const std::string log = Log();
            EXPECT_NE(log.find("Screen enter: Loader"), std::string::npos) << log;
            EXPECT_EQ(log.find("Screen enter: Video"), std::string::npos) << "the film shows once per player";
        }
    }
}

// Left alone, the film plays to its end and the loader follows.
TEST_F(IntroFilm, PlaysToItsEndWhenNotSkipped)
{
    apptest::ProgramRun run = Run();
    ASSERT_TRUE(WaitForLog("GAME: intro film: the film has ended", 120)) << Log();
    ASSERT_TRUE(WaitForLog("Screen enter: Loader", 60)) << Log();
    Close(run);
}
