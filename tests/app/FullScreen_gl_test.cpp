// Full screen as a player meets it: the program on an X server of the test's
// own with a window manager, as on a desktop, switched between its window and
// full screen with Alt+Enter on each screen a player reaches (the menu, the
// town, a level), its picture read back from its own screenshots (F11, the
// window's picture as shown). The checks are points of the design mapped
// through the screen scale the log states: each screen's main objects (the
// menu's Play, the town's island and its offers, the level's board and its
// exit button) where the layout puts them for the game's width, the picture
// covering the window, and on a screen taller than 4:3 the bars above and
// below it.
//
// The blur is off in these runs (as the loader's performance test leaves it
// on a slow machine): the screens are then laid out only through the
// layouts' own tags, with no blur object over them.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>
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
// The town's sea is blue; its island's sandy rim is not, and its offers'
// faces are cream.
bool Blue(uint32_t p)
{
    return Picture::B(p) > Picture::R(p) + 40;
}
bool Cream(uint32_t p)
{
    return Picture::R(p) > 200 && Picture::R(p) > Picture::B(p) + 20;
}
// The sea floor behind a level's board is deep blue; the board's tiles are
// grey and its bricks red, yellow, green or blue.
bool OnTheBoard(uint32_t p)
{
    return 2 * Picture::R(p) > Picture::B(p);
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
    // The level as laid out for the game's width: the board in the middle of
    // the play area right of the bonus panel, the exit button in the top
    // right corner, the picture covering the window.
    void ExpectTheLevel(const Picture& p, const Scale& s, const char* when) const
    {
        SCOPED_TRACE(when);
        ASSERT_EQ(p.width, s.windowWidth);
        ASSERT_EQ(p.height, s.windowHeight);
        const float middle = kPlayAreaLeft + (s.gameWidth - kPlayAreaLeft - kPlayAreaRightMargin) / 2.0f;
        EXPECT_NEAR(BoardMiddle(p, s), middle, 6.0f)
            << "the board is not in the middle of the play area of a game " << s.gameWidth << " wide";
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
    // The town as laid out for the game's width: the island in the middle
    // (its sandy rim's two ends left and right of the middle, the sea just
    // beyond them), the dock's offers in a row in the middle, the sea
    // covering the window.
    void ExpectTheTown(const Picture& p, const Scale& s, const char* when) const
    {
        SCOPED_TRACE(when);
        ASSERT_EQ(p.width, s.windowWidth);
        ASSERT_EQ(p.height, s.windowHeight);
        const float middle = s.gameWidth / 2.0f;
        for (const float side : {-1.0f, 1.0f}) {
            EXPECT_FALSE(Blue(p.At(s.X(middle + side * 285.0f), s.Y(kIslandRimY))))
                << "no island " << side * 285.0f << " from the middle of a game " << s.gameWidth << " wide";
            EXPECT_TRUE(Blue(p.At(s.X(middle + side * 320.0f), s.Y(kIslandRimY))))
                << "no sea " << side * 320.0f << " from the middle of a game " << s.gameWidth << " wide";
        }
        // The dock's three offers in a row in the middle, above its bottom.
        for (const float side : {-1.0f, 1.0f}) {
            EXPECT_TRUE(Cream(p.At(s.X(middle + side * 235.0f), s.Y(s.gameHeight - 100.0f))))
                << "no offer " << side * 235.0f << " from the middle of a game " << s.gameWidth << " wide";
            EXPECT_TRUE(Blue(p.At(s.X(middle + side * 262.0f), s.Y(s.gameHeight - 100.0f))))
                << "no sea " << side * 262.0f << " from the middle of a game " << s.gameWidth << " wide";
        }
        ExpectCovered(p, s);
    }
    // Clicks a point of the game and waits for the log's line.
    void ClickGame(const Scale& s, float x, float y, const std::string& line)
    {
        const std::size_t from = m_log->Mark();
        const std::string click =
            "mousemove --window %1 " + std::to_string(s.X(x)) + " " + std::to_string(s.Y(y)) + " click 1";
        ASSERT_TRUE(Xdo(click) && m_log->WaitFor(line, from)) << m_log->Text().substr(from);
    }
    // Presses Play at its drawn centre and waits for the level.
    void EnterTheLevel(const Scale& s)
    {
        ClickGame(s, s.gameWidth / 2.0f, s.gameHeight - 124.0f, ScreenReady("Gameplay"));
    }
    // Puts the menu's start hint away (a press on the sea beside the
    // islands), then presses the island in the carousel's middle, the first
    // one, and waits for its town.
    void EnterTheTown(const Scale& s)
    {
        ASSERT_TRUE(m_log->WaitFor(apptest::WindowReady("WindowHint_Start"))) << m_log->Text();
        ClickGame(s, 200.0f, 570.0f, "GAME: MainMenu: the start hint is put away");
        ClickGame(s, s.gameWidth / 2.0f, 330.0f, ScreenReady("Town"));
    }
    // The town's Exit, back to the menu.
    void LeaveTheTown(const Scale& s)
    {
        ClickGame(s, s.gameWidth - 60.0f, s.gameHeight - 60.0f, ScreenReady("MainMenu"));
    }

    // The middle, in game points, between the two ends of the board on a row
    // through its widest part: where a run of 30 points begins that lies
    // mostly on the board, from the play area's left and from its right.
    static float BoardMiddle(const Picture& p, const Scale& s)
    {
        const int y = s.Y(kBoardRowY);
        const int left = s.X(kPlayAreaLeft);
        const int right = s.X(s.gameWidth - kPlayAreaRightMargin);
        const int run = static_cast<int>(30.0f * s.scale);
        const auto mostlyOnTheBoard = [&](int from, int step) {
            int on = 0;
            for (int i = 0; i < run; ++i)
                on += OnTheBoard(p.At(from + i * step, y)) ? 1 : 0;
            return on * 10 >= run * 6;
        };
        int first = left;
        while (first + run < right && !mostlyOnTheBoard(first, 1))
            ++first;
        int last = right - 1;
        while (last - run > left && !mostlyOnTheBoard(last, -1))
            --last;
        return ((first + last) / 2.0f - s.offsetX) / s.scale;
    }

    // The play area of a level: right of the bonus panel, 8 points short of
    // the right edge. The board's widest rows cross the row 400 points down.
    static constexpr float kPlayAreaLeft = 130.0f;
    static constexpr float kPlayAreaRightMargin = 8.0f;
    static constexpr float kBoardRowY = 400.0f;
    // Where the island's rim is widest: the middle of its 600 x 300 picture,
    // which the town shows 140 below the top.
    static constexpr float kIslandRimY = 290.0f;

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

// A screen a player reaches from the menu: how the test gets there from the
// menu and back (none: it stays, or it is the menu), and what shows it laid
// out for the game's width.
struct PlayerScreen {
    const char* name;
    void (FullScreenProgram::*enter)(const Scale&);
    void (FullScreenProgram::*expect)(const Picture&, const Scale&, const char*) const;
    void (FullScreenProgram::*leave)(const Scale&);
};

}  // namespace

// Each screen a player reaches, from a window to full screen and back: each
// picture laid out for the size it has and covering it, and the round trip
// leaving the window as it was. One start of the program goes through the
// table in its order.
TEST_F(FullScreenProgram, SwitchingOnEveryScreenAPlayerReachesShowsTheWholePictureInPlace)
{
    if (!apptest::HasXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    using P = std::remove_pointer_t<decltype(this)>;
    const PlayerScreen screens[] = {
        {"the menu", nullptr, &P::ExpectTheMenu, nullptr},
        {"the town", &P::EnterTheTown, &P::ExpectTheTown, &P::LeaveTheTown},
        {"the level", &P::EnterTheLevel, &P::ExpectTheLevel, nullptr},
    };
    for (const ScreenCase& screen : kScreens) {
        SCOPED_TRACE(screen.size);
        Start(screen.size, true);
        ASSERT_TRUE(m_log->WaitFor(ScreenReady("MainMenu"))) << m_log->Text();
        const Scale window = LastScale(m_log->Text());
        for (const PlayerScreen& row : screens) {
            SCOPED_TRACE(row.name);
            if (row.enter != nullptr)
                (this->*row.enter)(window);
            if (HasFatalFailure())
                return;
            (this->*row.expect)(Shot(), window, "in a window");
            (this->*row.expect)(Shot(), Switch(screen.width, screen.height), "in full screen");
            (this->*row.expect)(Shot(), Switch(1024, 768), "back in its window");
            if (row.leave != nullptr)
                (this->*row.leave)(window);
            if (HasFatalFailure())
                return;
        }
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
