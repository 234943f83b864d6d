// The options window's full-screen tick as a player uses it: the program on
// an X server of the test's own (a screen taller than the design's 4:3) with
// a window manager, as on a desktop. A click at the tick's drawn centre
// switches to full screen and another one back; the tick shows the mode that
// Alt+Enter chose; and quick Alt+Enter presses, several of them before the
// first switch is made, each count, so an even number ends in the window
// they started from. The tick is read from the program's own screenshots
// (F11): its box is white, the tick in it green.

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

namespace {

using apptest::Point;
using apptest::ProgramLog;
using apptest::ScreenReady;
using apptest::WindowClosed;
using apptest::WindowReady;

// Design points (the game is 1024 wide in every mode here): the sea, where a
// press puts the start hint away; the options button; the centre of the
// tick's 44-pixel box in the options window (the window's corner (232, 124),
// its list's (30, 246), the box's (436, 0)).
constexpr Point kSea{200, 570};
constexpr Point kOptions{60, 708};
constexpr Point kTick{720, 392};
constexpr int kTickHalf = 22;

// The screen scale the log states last.
struct Scale {
    float scale = 0.0f, offsetX = 0.0f, offsetY = 0.0f;
    int windowWidth = 0, windowHeight = 0;
    Point At(Point design) const
    {
        return {static_cast<int>(offsetX + static_cast<float>(design.x) * scale),
                static_cast<int>(offsetY + static_cast<float>(design.y) * scale)};
    }
};

Scale LastScale(const std::string& log)
{
    Scale s;
    const std::size_t at = log.rfind("OPAL: Screen scale: ");
    if (at == std::string::npos)
        return s;
    float scaleY = 0.0f, gameWidth = 0.0f, gameHeight = 0.0f;
    (void)std::sscanf(
        log.c_str() + at, "OPAL: Screen scale: %f x %f; offset: %f x %f; game size: %f x %f; window size: %d x %d",
        &s.scale, &scaleY, &s.offsetX, &s.offsetY, &gameWidth, &gameHeight, &s.windowWidth, &s.windowHeight);
    return s;
}

// A screenshot's pixels (R in the low byte).
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    // The pixels in the square of half side `half` around `c` that are
    // green (the tick's colour).
    int GreenAround(Point c, int half) const
    {
        int green = 0;
        for (int y = c.y - half; y < c.y + half; ++y)
            for (int x = c.x - half; x < c.x + half; ++x) {
                if (x < 0 || y < 0 || x >= width || y >= height)
                    continue;
                const uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
                const int r = static_cast<int>(p & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
                          b = static_cast<int>((p >> 16) & 0xFF);
                green += g > r + 40 && g > b + 40 ? 1 : 0;
            }
        return green;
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

// Counts the occurrences of `text` in `log` from `from` on.
int Count(const std::string& log, const std::string& text, std::size_t from)
{
    int n = 0;
    for (std::size_t at = log.find(text, from); at != std::string::npos; at = log.find(text, at + 1))
        ++n;
    return n;
}

class OptionsFullScreenProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::make_unique<apptest::GameFolder>("options-fullscreen", "");
        m_user = m_folder->user();
        std::ofstream(m_user + "settings.xml")
            << "<Properties><Boolean id=\"IsWindowed\">true</Boolean><Boolean id=\"PerfTest\">true</Boolean>"
               "<Boolean id=\"PerfTestBlur\">false</Boolean><Boolean id=\"PerfTestRTT\">true</Boolean></Properties>";
        m_display = std::make_unique<apptest::OwnDisplay>(m_folder->root(), "1280x1024");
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
        Close();
        m_run.reset();
        m_display.reset();
        m_folder.reset();
    }

    // Closes the window as the desktop does and waits for the clean exit
    // (the settings are saved then).
    void Close()
    {
        if (m_run && m_run->running()) {
            m_run->signal(SIGTERM);
            EXPECT_TRUE(m_run->waitEnd(testsupport::kStateWait)) << m_run->err();
            EXPECT_EQ(m_run->code(), 0) << m_run->err();
        }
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
    // A click at the window point `p`, then the wait for `result` logged
    // after it.
    bool ClickFor(Point p, const std::string& result) const
    {
        const std::size_t from = m_log->Mark();
        return Xdo("mousemove --window %1 " + std::to_string(p.x) + " " + std::to_string(p.y) +
                   " mousedown 1 sleep 0.1 mouseup 1") &&
               m_log->WaitFor(result, from);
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
    // After a switch to a window of `width` x `height` (`from` is the log's
    // mark before the press): the scale it has, and whether the tick as now
    // drawn is ticked. The frame recorded before the switch is presented
    // once more, so the first screenshot is left.
    void ExpectMode(std::size_t from, int width, int height, bool ticked, const char* when)
    {
        SCOPED_TRACE(when);
        const std::string size = "window size: " + std::to_string(width) + " x " + std::to_string(height);
        ASSERT_TRUE(m_log->WaitFor(size, from)) << m_log->Text().substr(from);
        (void)Shot();
        const Picture picture = Shot();
        m_scale = LastScale(m_log->Text());
        ASSERT_EQ(picture.width, width);
        ASSERT_EQ(picture.height, height);
        const int green = picture.GreenAround(m_scale.At(kTick), static_cast<int>(kTickHalf * m_scale.scale));
        if (ticked)
            EXPECT_GT(green, 40) << "the tick is not shown";
        else
            EXPECT_EQ(green, 0) << "a tick is shown";
    }

    std::unique_ptr<apptest::GameFolder> m_folder;
    std::string m_user;
    std::unique_ptr<apptest::OwnDisplay> m_display;
    std::unique_ptr<ProgramLog> m_log;
    std::unique_ptr<apptest::ProgramRun> m_run;
    Scale m_scale;
};

}  // namespace

TEST_F(OptionsFullScreenProgram, TheTickSwitchesBothWaysFollowsAltEnterAndQuickPressesEachCount)
{
    if (!apptest::HasXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    ASSERT_TRUE(m_log->WaitFor(ScreenReady("MainMenu"))) << m_log->Text();
    m_scale = LastScale(m_log->Text());
    ASSERT_EQ(m_scale.windowWidth, 1024) << m_log->Text();
    // The first visit's start hint is put away, then the options window
    // opens.
    ASSERT_TRUE(m_log->WaitFor(WindowReady("WindowHint_Start"))) << m_log->Text();
    std::size_t from = m_log->Mark();
    ASSERT_TRUE(ClickFor(m_scale.At(kSea), "GAME: MainMenu: the start hint is put away")) << m_log->Text();
    ASSERT_TRUE(m_log->WaitFor(WindowClosed("WindowHint_Start"), from)) << m_log->Text();
    ASSERT_TRUE(ClickFor(m_scale.At(kOptions), WindowReady("WindowOptions"))) << m_log->Text();
    ExpectMode(0, 1024, 768, false, "opened in a window");

    struct Step {
        const char* how;
        int width, height;
        bool ticked;
    };
    const Step steps[] = {
        {"a click on the tick", 1280, 1024, true},
        {"a click on the tick", 1024, 768, false},
        {"Alt+Enter", 1280, 1024, true},
        {"Alt+Enter", 1024, 768, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.how);
        from = m_log->Mark();
        if (std::string(step.how) == "Alt+Enter")
            ASSERT_TRUE(Xdo("key alt+Return"));
        else
            ASSERT_TRUE(Xdo("mousemove --window %1 " + std::to_string(m_scale.At(kTick).x) + " " +
                            std::to_string(m_scale.At(kTick).y) + " mousedown 1 sleep 0.1 mouseup 1"));
        ExpectMode(from, step.width, step.height, step.ticked, step.how);
    }

    // Four quick presses: four switches, back in the window. The screenshot
    // asked for after them is taken once all four are handled.
    from = m_log->Mark();
    ASSERT_TRUE(Xdo("key --delay 15 alt+Return alt+Return alt+Return alt+Return"));
    (void)Shot();
    const std::string log = m_log->Text();
    const int toFull = Count(log, "KWindow32: toggling display mode to fullscreen", from);
    const int toWindow = Count(log, "KWindow32: toggling to windowed mode", from);
    EXPECT_EQ(toFull, 2) << log.substr(from);
    EXPECT_EQ(toWindow, 2) << log.substr(from);
    EXPECT_GT(log.rfind("KWindow32: toggling to windowed mode"), log.rfind("KWindow32: toggling display mode"));

    Close();
    const std::string settings = apptest::readFile(m_user + "settings.xml");
    EXPECT_NE(settings.find("<Boolean id=\"IsWindowed\">true</Boolean>"), std::string::npos) << settings;
}
