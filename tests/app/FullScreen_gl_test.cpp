// Full screen as a player meets it: the program on an X server of the test's
// own with a window manager, as on a desktop, switched between its window and
// full screen with Alt+Enter at the menu and in a level, its picture read
// back from its own screenshots (F11, the window's picture as shown). The
// checks are points of the design mapped through the screen scale the log
// states: the Play button and the level's exit button where the layout puts
// them for the game's width, the picture covering the window, and on a
// screen taller than 4:3 the bars above and below it.
//
// The blur is off in these runs (as the loader's performance test leaves it
// on a slow machine): the menu's scene is then laid out only through the
// layout's own tags, with no blur object over it.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/image/KImageBuffer.h"
#include "tests/app/GameFolder.h"
#include "tests/app/OwnDisplay.h"
#include "tests/app/ProgramClicks.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/display/DisplayStart.h"

namespace {

using apptest::ProgramLog;
using apptest::ScreenReady;

// The screen scale the log states last after `from`.
struct Scale {
    float scale = 0.0f, offsetX = 0.0f, offsetY = 0.0f, gameWidth = 0.0f, gameHeight = 0.0f;
    int windowWidth = 0, windowHeight = 0;
    // The window pixel of a point of the game.
    int X(float x) const { return static_cast<int>(offsetX + x * scale); }
    int Y(float y) const { return static_cast<int>(offsetY + y * scale); }
};

Scale LastScale(const std::string& log)
{
    Scale s;
    const std::size_t at = log.rfind("OPAL: Screen scale: ");
    if (at == std::string::npos)
        return s;
    float scaleY = 0.0f, windowWidth = 0.0f, windowHeight = 0.0f;
    (void)std::sscanf(
        log.c_str() + at, "OPAL: Screen scale: %f x %f; offset: %f x %f; game size: %f x %f; window size: %f x %f",
        &s.scale, &scaleY, &s.offsetX, &s.offsetY, &s.gameWidth, &s.gameHeight, &windowWidth, &windowHeight);
    s.windowWidth = static_cast<int>(windowWidth);
    s.windowHeight = static_cast<int>(windowHeight);
    return s;
}

// A screenshot's pixels (R in the low byte).
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    static int R(uint32_t p) { return static_cast<int>(p & 0xFF); }
    static int G(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
    static int B(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
    static bool Black(uint32_t p) { return R(p) < 8 && G(p) < 8 && B(p) < 8; }
    // The share of black pixels in the rows y0..y1 and columns x0..x1 (ends excluded).
    double BlackShare(int x0, int y0, int x1, int y1) const
    {
        int black = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                black += Black(At(x, y)) ? 1 : 0;
        return static_cast<double>(black) / ((x1 - x0) * (y1 - y0));
    }
};

Picture ReadPicture(const std::string& path)
{
    Picture picture;
    const std::string bytes = apptest::readFile(path);
    KImageBuffer image;
    if (bytes.empty() || !image.Decode(K_IMAGE_PNG, reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size())))
        return picture;
    picture.width = image.GetWidth();
    picture.height = image.GetHeight();
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = image.GetPixels()[i];
    return picture;
}

// The Play button's face is green; the level's exit button's is red.
bool Green(uint32_t p)
{
    return Picture::G(p) > Picture::R(p) + 40 && Picture::G(p) > Picture::B(p) + 40;
}
bool Red(uint32_t p)
{
    return Picture::R(p) > Picture::G(p) + 30 && Picture::R(p) > Picture::B(p) + 30;
}

class FullScreenProgram : public ::testing::Test {
protected:
    // Starts the program on a display of `size` with a window manager, in a
    // window or in full screen.
    void Start(const std::string& size, bool windowed)
    {
        m_folder = std::make_unique<apptest::GameFolder>("fullscreen", "");
        m_user = m_folder->user();
        std::ofstream(m_user + "settings.xml")
            << "<Properties><Boolean id=\"IsWindowed\">" << (windowed ? "true" : "false")
            << "</Boolean><Boolean id=\"PerfTest\">true</Boolean><Boolean id=\"PerfTestBlur\">false</Boolean>"
               "<Boolean id=\"PerfTestRTT\">true</Boolean></Properties>";
        m_display = std::make_unique<apptest::OwnDisplay>(m_folder->root(), size);
        ASSERT_FALSE(m_display->name().empty()) << "the test's X server did not start";
        ASSERT_TRUE(m_display->StartWindowManager(m_folder->root())) << "the window manager did not start";
        m_log = std::make_unique<ProgramLog>(m_user + "log.txt");
        m_run = std::make_unique<apptest::ProgramRun>(
            m_folder->program(), apptest::kUnattendedToTheMenu,
            std::map<std::string, std::string>{{"XDG_DATA_HOME", m_folder->data()},
                                               {"HOME", m_folder->root()},
                                               {"DISPLAY", m_display->name()},
                                               {"ALSOFT_DRIVERS", "null"},
                                               // The desktop bus the window system
                                               // reaches beside a window manager keeps
                                               // allocations to the end.
                                               {"ASAN_OPTIONS", "detect_leaks=0"}},
            m_folder->root());
        ASSERT_TRUE(m_run->started());
    }
    void TearDown() override
    {
        if (m_run && m_run->running()) {
            m_run->signal(SIGTERM);
            EXPECT_TRUE(m_run->waitEnd(testsupport::kStateWait)) << m_run->err();
            EXPECT_EQ(m_run->code(), 0) << m_run->err();
        }
        m_run.reset();
        m_display.reset();
        m_folder.reset();
    }

    // xdotool's `actions` on the display, the game's window activated first
    // (the window manager gives it the keyboard).
    bool Xdo(const std::string& actions) const
    {
        const std::string command =
            "DISPLAY=" + m_display->name() + " timeout " + std::to_string(testsupport::kStateWait.count()) +
            " xdotool search --sync --name '^Veltra$' windowactivate --sync %1 " + actions + " > /dev/null 2>&1";
        return system(command.c_str()) == 0;
    }
    // Alt+Enter, then the scale of the window the game now has. The frame
    // the game thread recorded before the switch is presented once more: a
    // screenshot is taken and left, so the next one shows a frame drawn
    // after the switch.
    Scale Switch(int windowWidth, int windowHeight)
    {
        const std::size_t from = m_log->Mark();
        const std::string size = "window size: " + std::to_string(windowWidth) + " x " + std::to_string(windowHeight);
        EXPECT_TRUE(Xdo("key alt+Return") && m_log->WaitFor(size, from)) << m_log->Text().substr(from);
        (void)Shot();
        return LastScale(m_log->Text());
    }
    // The next frame as the window shows it.
    Picture Shot()
    {
        const std::size_t from = m_log->Mark();
        if (!Xdo("key F11") || !m_log->WaitFor("OPAL: Screenshot '", from)) {
            ADD_FAILURE() << "no screenshot\n" << m_log->Text().substr(from);
            return Picture();
        }
        const std::string text = m_log->Text();
        const std::size_t at = text.find("OPAL: Screenshot '", from) + 18;
        return ReadPicture(text.substr(at, text.find('\'', at) - at));
    }
    // The menu as laid out for the game's width: Play in the middle, a little
    // above the bottom, and the picture covering the window.
    void ExpectTheMenu(const Picture& p, const Scale& s, const char* when) const
    {
        SCOPED_TRACE(when);
        ASSERT_EQ(p.width, s.windowWidth);
        ASSERT_EQ(p.height, s.windowHeight);
        // The face left and right of the caption.
        for (const float dx : {-100.0f, 90.0f})
            EXPECT_TRUE(Green(p.At(s.X(s.gameWidth / 2.0f + dx), s.Y(s.gameHeight - 123.0f))))
                << "Play is not in the middle of a game " << s.gameWidth << " wide";
        ExpectCovered(p, s);
    }
    // The level as laid out for the game's width: the exit button in the top
    // right corner, the picture covering the window.
    void ExpectTheLevel(const Picture& p, const Scale& s, const char* when) const
    {
        SCOPED_TRACE(when);
        ASSERT_EQ(p.width, s.windowWidth);
        ASSERT_EQ(p.height, s.windowHeight);
        EXPECT_TRUE(Red(p.At(s.X(s.gameWidth - 50.0f), s.Y(38.0f))))
            << "the exit button is not at the right edge of a game " << s.gameWidth << " wide";
        ExpectCovered(p, s);
    }
    // Nothing black where the game draws (its right and bottom strips), and
    // the bars beside it black.
    static void ExpectCovered(const Picture& p, const Scale& s)
    {
        const int right = s.X(s.gameWidth);
        const int bottom = s.Y(s.gameHeight);
        EXPECT_LT(p.BlackShare(right - right / 10, s.Y(0.0f), right, bottom), 0.05) << "black at the right";
        EXPECT_LT(p.BlackShare(s.X(0.0f), bottom - 40, right, bottom), 0.05) << "black at the bottom";
        if (s.offsetY > 1.0f) {
            EXPECT_GT(p.BlackShare(0, 0, p.width, s.Y(0.0f)), 0.99) << "the bar above";
            EXPECT_GT(p.BlackShare(0, bottom, p.width, p.height), 0.99) << "the bar below";
        }
    }
    // Presses Play at its drawn centre and waits for the level.
    void EnterTheLevel(const Scale& s)
    {
        const std::size_t from = m_log->Mark();
        const std::string play = "mousemove --window %1 " + std::to_string(s.X(s.gameWidth / 2.0f)) + " " +
                                 std::to_string(s.Y(s.gameHeight - 124.0f)) + " click 1";
        ASSERT_TRUE(Xdo(play) && m_log->WaitFor(ScreenReady("Gameplay"), from)) << m_log->Text().substr(from);
    }

    std::unique_ptr<apptest::GameFolder> m_folder;
    std::string m_user;
    std::unique_ptr<apptest::OwnDisplay> m_display;
    std::unique_ptr<ProgramLog> m_log;
    std::unique_ptr<apptest::ProgramRun> m_run;
};

struct ScreenCase {
    const char* size;
    int width, height;
};
const ScreenCase kScreens[] = {{"1920x1080", 1920, 1080}, {"1280x1024", 1280, 1024}};

}  // namespace

// From a window to full screen and back, at the menu and in a level: each
// picture laid out for the size it has and covering it, and the round trip
// leaving the window as it was.
TEST_F(FullScreenProgram, SwitchingAtTheMenuAndInALevelShowsTheWholePictureInPlace)
{
    if (!apptest::HasXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    for (const ScreenCase& screen : kScreens) {
        SCOPED_TRACE(screen.size);
        Start(screen.size, true);
        ASSERT_TRUE(m_log->WaitFor(ScreenReady("MainMenu"))) << m_log->Text();
        const Scale window = LastScale(m_log->Text());
        ExpectTheMenu(Shot(), window, "the menu in a window");
        const Scale full = Switch(screen.width, screen.height);
        ExpectTheMenu(Shot(), full, "the menu in full screen");
        ExpectTheMenu(Shot(), Switch(1024, 768), "the menu back in its window");

        EnterTheLevel(window);
        ExpectTheLevel(Shot(), window, "the level in a window");
        ExpectTheLevel(Shot(), Switch(screen.width, screen.height), "the level in full screen");
        ExpectTheLevel(Shot(), Switch(1024, 768), "the level back in its window");
        TearDown();
    }
}

// Started in full screen on a wide screen: the level is laid out on the
// game's wider width, and back in a window the menu is laid out as at a
// windowed start.
TEST_F(FullScreenProgram, AStartInFullScreenLaysTheLevelAndTheMenuOutForTheSizeTheyHave)
{
    if (!apptest::HasXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    Start("1920x1080", false);
    ASSERT_TRUE(m_log->WaitFor(ScreenReady("MainMenu"))) << m_log->Text();
    const Scale full = LastScale(m_log->Text());
    ASSERT_EQ(full.gameWidth, 1366.0f);
    ExpectTheMenu(Shot(), full, "the menu in full screen");
    ExpectTheMenu(Shot(), Switch(1024, 768), "the menu in a window");
    ExpectTheMenu(Shot(), Switch(1920, 1080), "the menu in full screen again");
    EnterTheLevel(full);
    ExpectTheLevel(Shot(), full, "the level in full screen");
}
