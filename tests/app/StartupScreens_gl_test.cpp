// The game as a player first sees it, run headless: build/veltra with its
// packed content starts through the maker's logo and the loader (whose
// progress bar fills while the main library loads) to the main menu. The
// tests read the log and the screenshots the program saves: one asked for
// (F11) once the menu takes input, the others of frames counted from the
// start until the menu. Each waits for the log line of the state it needs,
// so a slow machine only makes the runs longer.
//
// The program runs from a folder of its own (links to the build's program
// and packs) with a config.xml that turns developer mode on, so the loader
// leaves by itself instead of waiting for a key.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/image/KImageBuffer.h"
#include "tests/app/GameFolder.h"
#include "tests/app/ProgramClicks.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/wait/StateWait.h"

namespace {

namespace fs = std::filesystem;

class StartupScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::make_unique<apptest::GameFolder>("startup", "<config developer=\"true\"/>\n");
        m_root = m_folder->root();
        m_user = m_folder->user();
    }
    void TearDown() override { m_folder.reset(); }

    apptest::ProgramRun Run(const std::vector<std::string>& args)
    {
        return apptest::ProgramRun(m_root + "/game/veltra", args,
                                   {{"XDG_DATA_HOME", m_root + "/data"}, {"ALSOFT_DRIVERS", "null"}}, m_root);
    }

    // The colour of pixel (x, y) of a screenshot as 0xRRGGBB; -1 when it
    // cannot be read.
    static long Pixel(const std::string& path, int x, int y)
    {
        const std::string bytes = apptest::readFile(path);
        KImageBuffer image;
        if (bytes.empty() || !image.Decode(K_IMAGE_PNG, reinterpret_cast<const unsigned char*>(bytes.data()),
                                           static_cast<int>(bytes.size())))
            return -1;
        if (x >= image.GetWidth() || y >= image.GetHeight())
            return -1;
        const uint32_t p = image.GetPixels()[static_cast<std::size_t>(y) * image.GetWidth() + x];
        // The buffer holds bytes R, G, B, A in memory order.
        return static_cast<long>(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
    }

    // True when the screenshot cannot be read or holds nothing but black.
    static bool Black(const std::string& path)
    {
        const std::string bytes = apptest::readFile(path);
        KImageBuffer image;
        if (bytes.empty() || !image.Decode(K_IMAGE_PNG, reinterpret_cast<const unsigned char*>(bytes.data()),
                                           static_cast<int>(bytes.size())))
            return true;
        const std::size_t count = static_cast<std::size_t>(image.GetWidth()) * image.GetHeight();
        for (std::size_t i = 0; i < count; ++i)
            if ((image.GetPixels()[i] & 0xFFFFFFu) != 0)
                return false;
        return true;
    }

    std::unique_ptr<apptest::GameFolder> m_folder;
    std::string m_root, m_user;
};

std::size_t At(const std::string& log, const std::string& line)
{
    return log.find(line);
}

}  // namespace

TEST_F(StartupScreens, LogoThenLoaderThenTheMainMenu)
{
    if (!apptest::HasXdotool())
        GTEST_SKIP() << "xdotool is not installed: no screenshot can be asked for";
    // Unattended; the test closes the window (SIGTERM) once the menu's
    // screenshot is saved.
    apptest::ProgramRun run = Run(apptest::kUnattended);
    const apptest::ProgramLog program(m_user + "log.txt");
    ASSERT_TRUE(program.WaitFor(apptest::ScreenReady("MainMenu"), 0, std::chrono::seconds(240))) << program.Text();
    ASSERT_TRUE(program.Press("F11", "OPAL: Screenshot")) << program.Text();
    run.signal(SIGTERM);
    ASSERT_TRUE(run.waitEnd(testsupport::kStateWait)) << run.err();
    ASSERT_EQ(run.code(), 0) << run.err();
    const std::string log = program.Text();
    const std::vector<std::string> order = {
        "Resource: added archive 'main.pak'",
        "Resource: added archive 'settings.pak'",
        "GAME: DEVELOPER ENABLED",
        "Language setup: en",
        "GAME: library 'language/language_en' opened",
        "GAME: library 'properties/fonts_en' opened",
        "GAME: the language library has loaded",
        "GAME: library 'properties/resources' opened",
        "Screen enter: Dovang",
        "Screen enter: Loader",
        "Branding removed from managed screens",
        "MainMenu added to managed screens",
        "GAME: the main library has loaded",
        "Screen enter: MainMenu",
        "OPAL: Screenshot",
    };
    std::size_t previous = 0;
    for (const std::string& line : order) {
        SCOPED_TRACE(line);
        const std::size_t at = At(log, line);
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_GE(at, previous);
        previous = at;
    }
    EXPECT_EQ(log.find("Can't open properties/resources"), std::string::npos);
    // The main menu: its sky in a corner (its whole picture is
    // MainMenu_gl_test's golden).
    const std::string shot = m_user + "screenshots/image00.png";
    EXPECT_EQ(Pixel(shot, 10, 10), 0x62ACF0) << log;
}

// Every frame asked for is saved as the window shows it: whole, through the
// logo, the intro film, the loader (drawn by the game thread while the main
// thread shows the frame before) and the menu. None of these screens is all
// black while it takes input (from "Screen ready" until it starts to leave);
// only the change between two screens passes through black, and holds it
// while the next screen gets ready, however long that takes. Every tenth
// frame is asked for, until the menu takes input and one more is saved.
TEST_F(StartupScreens, EveryRequestedFrameIsSavedAsShown)
{
    constexpr long kEvery = 10;
    std::vector<std::string> args = apptest::kUnattended;  // ended below
    args.insert(args.end(), {"--screenshot-every", std::to_string(kEvery)});
    apptest::ProgramRun run = Run(args);
    const apptest::ProgramLog program(m_user + "log.txt");
    const std::string ready = apptest::ScreenReady("MainMenu");
    ASSERT_TRUE(program.WaitFor(ready, 0, std::chrono::seconds(240))) << program.Text();
    ASSERT_TRUE(program.WaitFor("OPAL: Screenshot", program.Text().find(ready)))
        << "no frame asked for came after the menu took input\n"
        << program.Text();
    run.signal(SIGTERM);
    ASSERT_TRUE(run.waitEnd(testsupport::kStateWait)) << run.err();
    ASSERT_EQ(run.code(), 0) << run.err();
    const std::string log = program.Text();
    ASSERT_NE(At(log, "Screen enter: Loader"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR: Opal::TakeScreenshot"), std::string::npos) << log;

    // The shots are saved in the order asked for, one file each; the log
    // says which screen took input at each (none during a change).
    const std::string shotLine = "OPAL: Screenshot";
    const std::string readyLine = "Opal::GameScreenManager: Screen ready: ";
    long shots = 0;
    std::string takingInput;
    std::string blackWhileInput;
    std::size_t black = 0;
    for (std::size_t at = 0; at < log.size();) {
        const std::size_t end = std::min(log.find('\n', at), log.size());
        const std::string line = log.substr(at, end - at);
        at = end + 1;
        if (line.find(readyLine) != std::string::npos) {
            takingInput = line.substr(line.find(readyLine) + readyLine.size());
        } else if (line.find("Screen leaving: ") != std::string::npos ||
                   line.find("Screen enter: ") != std::string::npos) {
            takingInput.clear();
        } else if (line.find(shotLine) != std::string::npos) {
            char name[32];
            std::snprintf(name, sizeof name, "image%02ld.png", shots);
            ++shots;
            if (!Black(m_user + "screenshots/" + name))
                continue;
            ++black;
            if (!takingInput.empty())
                blackWhileInput += " " + std::to_string(shots * kEvery) + " (" + takingInput + ")";
        }
    }
    EXPECT_GT(shots, 0);
    EXPECT_EQ(blackWhileInput, "") << "black frames of a screen that took input; " << black << " black in all";
}

// --menu-frames counts from the main menu however long the start takes, and
// ends the run through its clean-up.
TEST_F(StartupScreens, MenuFramesCountFromTheMainMenu)
{
    apptest::ProgramRun run = Run({"--menu-frames", "3"});
    ASSERT_TRUE(run.waitEnd(std::chrono::seconds(240))) << run.err();
    ASSERT_EQ(run.code(), 0) << run.err();
    const std::string log = apptest::readFile(m_user + "log.txt");
    const std::size_t menu = At(log, "Screen enter: MainMenu");
    ASSERT_NE(menu, std::string::npos) << log;
    const std::size_t counted = At(log, "GAME: the run ends 3 frames after the main menu");
    ASSERT_NE(counted, std::string::npos) << log;
    EXPECT_GT(counted, menu);
    const std::size_t stop = At(log, ": stopped after ");
    ASSERT_NE(stop, std::string::npos) << log;
    EXPECT_GT(stop, counted);
}
