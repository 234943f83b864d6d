// The whole game as a player meets it, run headless with the packed content:
// build/veltra starts through the logo and the loader (left with a key) to
// the main menu; Play opens level 1, whose start window is clicked away; the
// computer player plays the level to its completed window, clicked away too;
// the game goes to the town, where the first offer of the dock is opened and
// bought; the town's Exit leads back to the menu, whose Exit quits. The log
// then holds no "not found", "missing" or "can't" line, and the profile the
// level 1 win, the star spent and the building raised. A second start resumes
// there: its Play starts level 2.
//
// config.xml turns the cheat keys on with "autoplay" (the computer player
// plays) and "autoplay_windows" (the level's windows wait for clicks). The
// clicks are xdotool's; the window is 1024 x 768, so a point of the design is
// the same point of the window.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/profile/Profile.h"
#include "game/profile/ProfileKeys.h"
#include "tests/app/GameFolder.h"
#include "tests/app/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

// Where the buttons are: the menu's Play and Exit, the level windows' button
// (Play, Next: 520 x 360 windows in the middle, the button at 180, 270, 160 x
// 52), the town's first dock offer at rest, its Build once zoomed, the town's
// Exit.
struct Point {
    int x, y;
};
constexpr Point kMenuSea{200, 570};
constexpr Point kMenuPlay{512, 646};
constexpr Point kMenuExit{960, 708};
constexpr Point kWindowButton{512, 500};
constexpr Point kTownOffer1{338, 703};
constexpr Point kTownBuild{512, 603};
constexpr Point kTownExit{964, 708};

bool Xdotool(const std::string& actions)
{
    const std::string command = "xdotool search --sync --name '^Veltra$' " + actions + " > /dev/null 2>&1";
    return system(command.c_str()) == 0;
}

std::string Click(Point p)
{
    return "mousemove --window %1 " + std::to_string(p.x) + " " + std::to_string(p.y) +
           " mousedown 1 sleep 0.1 mouseup 1";
}

bool ClickAt(Point p)
{
    return Xdotool(Click(p));
}

// A key goes to the window under the pointer (the display has no window
// manager to give the focus).
bool PressKey()
{
    return Xdotool("mousemove --window %1 512 384 key space");
}

class GameEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::make_unique<apptest::GameFolder>(
            "e2e", "<config cheat_keys=\"true\" autoplay=\"true\" autoplay_windows=\"true\"/>\n");
        m_root = m_folder->root();
        m_user = m_folder->user();
    }
    void TearDown() override { m_folder.reset(); }

    apptest::ProgramRun Run()
    {
        fs::remove(m_user + "log.txt");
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
    bool ClickUntil(Point p, const std::string& text, int seconds = 3) const
    {
        for (int tries = 0; tries < 10; ++tries)
            if (ClickAt(p) && WaitForLog(text, seconds))
                return true;
        return false;
    }
    // From the logo to the menu: the loader waits for a key once loaded.
    void StartToMenu() const
    {
        ASSERT_TRUE(WaitForLog("Screen enter: Dovang", 60)) << Log();
        ASSERT_TRUE(WaitForLog("Screen enter: Loader", 60)) << Log();
        ASSERT_TRUE(WaitForLog("GAME: the main library has loaded", 60)) << Log();
        bool menu = false;
        for (int tries = 0; tries < 10 && !menu; ++tries)
            menu = PressKey() && WaitForLog("Screen enter: MainMenu", 3);
        ASSERT_TRUE(menu) << Log();
        // The first visit's hint takes the first press.
        if (WaitForLog("GAME: MainMenu: the start hint", 5))
            (void)ClickUntil(kMenuSea, "GAME: MainMenu: the start hint is put away");
    }
    // The lines of the log that hold any of the words, whatever their case.
    std::vector<std::string> Complaints() const
    {
        std::vector<std::string> lines;
        std::istringstream log(Log());
        for (std::string line; std::getline(log, line);) {
            std::string lower = line;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            for (const char* word : {"not found", "missing", "can't"})
                if (lower.find(word) != std::string::npos) {
                    lines.push_back(line);
                    break;
                }
        }
        return lines;
    }

    std::unique_ptr<apptest::GameFolder> m_folder;
    std::string m_root, m_user;
    int m_price = 0;
};

}  // namespace

TEST_F(GameEndToEnd, FromTheLogoThroughLevelOneAndTheTownBackToTheMenuThenResumed)
{
    if (system("command -v xdotool > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool is not installed: nothing can click";
    {
        apptest::ProgramRun run = Run();
        ASSERT_TRUE(run.started());
        StartToMenu();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(ClickUntil(kMenuPlay, "Screen enter: Gameplay")) << Log();
        ASSERT_TRUE(WaitForLog("GAME: level 1: start window", 60)) << Log();
        // The computer player starts once the window has closed.
        ASSERT_TRUE(ClickUntil(kWindowButton, "GAME: level 1: played from the start window")) << Log();
        ASSERT_TRUE(WaitForLog("GAME: level 1 won", 400)) << Log();
        ASSERT_TRUE(ClickUntil(kWindowButton, "Screen enter: Town")) << Log();

        // The first offer zooms in (in a second); Build buys its next stage
        // with the star. A press beside a zoomed offer zooms it back, so a
        // try that a fade or the town's hint took starts again from rest.
        const std::string bought = "GAME: TownScreen: building ";
        bool built = false;
        for (int tries = 0; tries < 10 && !built; ++tries)
            built = Xdotool(Click(kTownOffer1) + " sleep 1.2 " + Click(kTownBuild)) && WaitForLog(bought, 3);
        ASSERT_TRUE(built) << Log();
        int building = -1, stage = -1, price = -1, town = -1, current = -1, total = -1;
        const std::string log = Log();
        ASSERT_EQ(
            std::sscanf(log.c_str() + log.find(bought),
                        "GAME: TownScreen: building %d raised to stage %d for %d stars; town %d has %d of %d stages",
                        &building, &stage, &price, &town, &current, &total),
            6)
            << log;
        EXPECT_EQ(stage, 1);
        EXPECT_EQ(town, 1);
        EXPECT_EQ(current, 1);
        m_price = price;
        ASSERT_TRUE(ClickUntil(kTownExit, "Screen enter: MainMenu")) << Log();
        // Exit, once the menu has faded in, quits.
        bool ended = false;
        for (int tries = 0; tries < 10 && !ended; ++tries)
            ended = ClickAt(kMenuExit) && run.waitEnd(std::chrono::seconds(3));
        ASSERT_TRUE(ended) << Log();
        EXPECT_EQ(run.code(), 0) << run.err();
        const std::vector<std::string> complaints = Complaints();
        EXPECT_TRUE(complaints.empty()) << complaints.size() << " complaints, the first: " << complaints.front();
    }

    // The profile holds the progress.
    const std::string bytes = apptest::readFile(m_user + "profiles/slot0.profile");
    Profile profile;
    ASSERT_TRUE(profile.ReadFileBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "slot0"));
    EXPECT_EQ(profile.GetInt(ProfileKeys::kGameLevel, 0), 2);
    EXPECT_GE(profile.GetInt(ProfileKeys::kCoins, 0), 50) << "the completion reward at least";
    EXPECT_EQ(profile.GetInt(ProfileKeys::kStars, -1), 1 - m_price) << "the star went into the building";
    EXPECT_EQ(profile.GetInt(ProfileKeys::TownCurrent(1), 0), 1) << "one stage of the first town built";

    // A second start resumes there.
    {
        apptest::ProgramRun run = Run();
        StartToMenu();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(ClickUntil(kMenuPlay, "Screen enter: Gameplay")) << Log();
        ASSERT_TRUE(WaitForLog("GAME: level 2 starts from its file", 60)) << Log();
        run.signal(SIGTERM);
        ASSERT_TRUE(run.waitEnd(std::chrono::seconds(60))) << run.err();
        EXPECT_EQ(run.code(), 0) << run.err();
        EXPECT_TRUE(Complaints().empty()) << Log();
    }
}
