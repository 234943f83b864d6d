// The whole game as a player meets it, run headless with the packed content:
// build/veltra starts through the logo and the loader (left with a key) to
// the main menu; Play opens level 1, whose start window is clicked away; the
// computer player plays the level to its completed window, clicked away too;
// the game goes to the town, where the first offer of the dock is opened
// (through the building hint that points at it) and bought; the town's Exit
// leads back to the menu, whose Exit quits. The log then holds no "not
// found", "missing" or "can't" line, and the profile the level 1 win, the
// star spent and the building raised. A second start resumes there: its Play
// starts level 2.
//
// config.xml turns the cheat keys on with "autoplay" (the computer player
// plays) and "autoplay_windows" (the level's windows wait for clicks). Each
// click comes once its screen or window takes input (ProgramClicks.h).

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
#include "tests/app/ProgramClicks.h"
#include "tests/app/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

using apptest::Point;
using apptest::ScreenReady;
using apptest::WindowReady;

// Where the buttons are: the sea beside the menu's islands (a press there
// only puts the start hint away), the menu's Play and Exit, the level
// windows' button (Play, Next: 520 x 360 windows in the middle, the button
// at 180, 270, 160 x 52), the town's first dock offer at rest, its Build
// once zoomed, the town's Exit.
constexpr Point kMenuSea{200, 570};
constexpr Point kMenuPlay{512, 646};
constexpr Point kMenuExit{960, 708};
constexpr Point kWindowButton{512, 500};
constexpr Point kTownOffer1{338, 703};
constexpr Point kTownBuild{512, 603};
constexpr Point kTownExit{964, 708};

class GameEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::make_unique<apptest::GameFolder>(
            "e2e", "<config cheat_keys=\"true\" autoplay=\"true\" autoplay_windows=\"true\"/>\n");
        m_root = m_folder->root();
        m_user = m_folder->user();
        m_log = std::make_unique<apptest::ProgramLog>(m_user + "log.txt");
    }
    void TearDown() override { m_folder.reset(); }

    apptest::ProgramRun Run()
    {
        fs::remove(m_user + "log.txt");
        return apptest::ProgramRun(m_root + "/game/veltra", apptest::kUnattended,
                                   {{"XDG_DATA_HOME", m_root + "/data"},
                                    {"ALSOFT_DRIVERS", "null"},
                                    {"LIBGL_ALWAYS_SOFTWARE", "1"},
                                    {"ASAN_OPTIONS", "detect_leaks=0"}},
                                   m_root);
    }
    bool WaitForLog(const std::string& text, int seconds) const
    {
        return m_log->WaitFor(text, 0, std::chrono::seconds(seconds));
    }
    std::string Log() const { return m_log->Text(); }
    // From the logo to the menu: the loader waits for a key once loaded and
    // faded in. A player's first visit of the menu shows the start hint,
    // which a press on the sea puts away.
    void StartToMenu(bool firstVisit) const
    {
        ASSERT_TRUE(WaitForLog("Screen enter: Dovang", 120)) << Log();
        ASSERT_TRUE(WaitForLog(ScreenReady("Loader"), 120)) << Log();
        ASSERT_TRUE(WaitForLog("GAME: the main library has loaded", 120)) << Log();
        ASSERT_TRUE(m_log->Press("space", "Screen enter: MainMenu")) << Log();
        ASSERT_TRUE(m_log->WaitFor(ScreenReady("MainMenu"))) << Log();
        if (!firstVisit)
            return;
        ASSERT_TRUE(m_log->WaitFor("GAME: MainMenu: the start hint")) << Log();
        ASSERT_TRUE(m_log->WaitFor(WindowReady("WindowHint_Start"))) << Log();
        ASSERT_TRUE(m_log->Click(kMenuSea, "GAME: MainMenu: the start hint is put away")) << Log();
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
    std::unique_ptr<apptest::ProgramLog> m_log;
    int m_price = 0;
};

}  // namespace

TEST_F(GameEndToEnd, FromTheLogoThroughLevelOneAndTheTownBackToTheMenuThenResumed)
{
    if (!apptest::HasXdotool())
        GTEST_SKIP() << "xdotool is not installed: nothing can click";
    {
        apptest::ProgramRun run = Run();
        ASSERT_TRUE(run.started());
        StartToMenu(true);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_log->Click(kMenuPlay, "Screen enter: Gameplay")) << Log();
        // The level's windows take a press once shown; the computer player
        // starts once the start window has closed.
        ASSERT_TRUE(m_log->WaitFor("GAME: level 1: start window")) << Log();
        ASSERT_TRUE(m_log->WaitFor(WindowReady("WindowStart"))) << Log();
        ASSERT_TRUE(m_log->Click(kWindowButton, "GAME: level 1: played from the start window")) << Log();
        ASSERT_TRUE(WaitForLog("GAME: level 1 won", 400)) << Log();
        ASSERT_TRUE(m_log->WaitFor(WindowReady("WindowCompleted"))) << Log();
        const std::size_t town = m_log->Mark();
        ASSERT_TRUE(m_log->Click(kWindowButton, "Screen enter: Town")) << Log();
        ASSERT_TRUE(m_log->WaitFor(ScreenReady("Town"), town)) << Log();

        // The star buys the first offer, so the building hint points at it
        // soon after the town is in. A press on the offer puts the hint away
        // and reaches the offer, which zooms in. Once it has, Build buys its
        // next stage.
        ASSERT_TRUE(m_log->WaitFor(WindowReady("WindowHint_Building"), town)) << Log();
        const std::size_t press = m_log->Mark();
        ASSERT_TRUE(m_log->Click(kTownOffer1, "GAME: DockPanel: offer 1 zoomed in")) << Log();
        ASSERT_TRUE(m_log->WaitFor(apptest::WindowClosed("WindowHint_Building"), press)) << Log();
        const std::string bought = "GAME: TownScreen: building ";
        ASSERT_TRUE(m_log->Click(kTownBuild, bought)) << Log();
        int building = -1, stage = -1, price = -1, town1 = -1, current = -1, total = -1;
        const std::string log = Log();
        ASSERT_EQ(
            std::sscanf(log.c_str() + log.find(bought),
                        "GAME: TownScreen: building %d raised to stage %d for %d stars; town %d has %d of %d stages",
                        &building, &stage, &price, &town1, &current, &total),
            6)
            << log;
        EXPECT_EQ(stage, 1);
        EXPECT_EQ(town1, 1);
        EXPECT_EQ(current, 1);
        m_price = price;
        const std::size_t menu = m_log->Mark();
        ASSERT_TRUE(m_log->Click(kTownExit, "Screen enter: MainMenu")) << Log();
        // Exit, once the menu has faded in, quits.
        ASSERT_TRUE(m_log->WaitFor(ScreenReady("MainMenu"), menu)) << Log();
        ASSERT_TRUE(apptest::ClickAt(kMenuExit));
        ASSERT_TRUE(run.waitEnd(testsupport::kStateWait)) << Log();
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
        // The start hint was put away in the first run.
        StartToMenu(false);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_log->Click(kMenuPlay, "Screen enter: Gameplay")) << Log();
        ASSERT_TRUE(m_log->WaitFor("GAME: level 2 starts from its file")) << Log();
        run.signal(SIGTERM);
        ASSERT_TRUE(run.waitEnd(testsupport::kStateWait)) << run.err();
        EXPECT_EQ(run.code(), 0) << run.err();
        EXPECT_TRUE(Complaints().empty()) << Log();
    }
}
