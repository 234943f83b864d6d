// The game's window as the window manager shows it: the program on an X
// server of the test's own with a window manager (openbox), as on a desktop,
// its window looked at with the X tools (xwininfo, xprop) as any other
// client sees it.
// - Started in a window on a screen about the window's height, the whole
//   window, the manager's frame included, lies on the screen: the game is
//   shown smaller rather than its bottom rows (the Options and Exit buttons)
//   below the screen.
// - In full screen, a message box from the update pass leaves full screen
//   while it is up; answered with Return, the game is in full screen again,
//   visible, drawing the menu. (The focus changes that the game's own
//   switches cause left it minimised and hidden for good.)

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/GameFolder.h"
#include "tests/app/OwnDisplay.h"
#include "tests/app/ProgramClicks.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/wait/StateWait.h"

namespace {

namespace fs = std::filesystem;
using apptest::ProgramLog;
using apptest::ScreenReady;

// What a command prints; "" when it cannot be run.
std::string Output(const std::string& command)
{
    std::string text;
    if (std::FILE* out = popen(command.c_str(), "r")) {
        char buffer[512];
        std::size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, out)) > 0)
            text.append(buffer, read);
        pclose(out);
    }
    return text;
}

// The number after `label` in `text`; -1 without one.
long NumberAfter(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + label.size(), nullptr, 10);
}

// A window as the X server and the window manager describe it.
struct Look {
    bool found = false;
    long x = 0, y = 0, width = 0, height = 0;       // the client area on the screen
    long left = 0, right = 0, top = 0, bottom = 0;  // the frame (_NET_FRAME_EXTENTS)
    bool viewable = false;
    bool hidden = false;      // _NET_WM_STATE_HIDDEN
    bool fullscreen = false;  // _NET_WM_STATE_FULLSCREEN
    std::string text;         // what the tools said, for failure messages

    bool WholeOn(long screenWidth, long screenHeight) const
    {
        return x - left >= 0 && y - top >= 0 && x + width + right <= screenWidth && y + height + bottom <= screenHeight;
    }
};

Look LookAt(const std::string& display, const std::string& id)
{
    Look look;
    const std::string info = Output("DISPLAY=" + display + " xwininfo -id " + id + " 2> /dev/null");
    const std::string props =
        Output("DISPLAY=" + display + " xprop -id " + id + " _NET_FRAME_EXTENTS _NET_WM_STATE 2> /dev/null");
    look.text = info + props;
    look.found = info.find("Map State:") != std::string::npos;
    look.x = NumberAfter(info, "Absolute upper-left X:");
    look.y = NumberAfter(info, "Absolute upper-left Y:");
    look.width = NumberAfter(info, "Width:");
    look.height = NumberAfter(info, "Height:");
    look.viewable = info.find("Map State: IsViewable") != std::string::npos;
    const std::size_t frame = props.find("_NET_FRAME_EXTENTS(CARDINAL) = ");
    if (frame != std::string::npos) {
        std::istringstream numbers(props.substr(frame + 31));
        char comma = 0;
        numbers >> look.left >> comma >> look.right >> comma >> look.top >> comma >> look.bottom;
    }
    look.hidden = props.find("_NET_WM_STATE_HIDDEN") != std::string::npos;
    look.fullscreen = props.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
    return look;
}

// The text with the element that begins with `start` taken out, through the
// first `end` after it; "" when it has none.
std::string WithoutElement(const std::string& text, const std::string& start, const std::string& end)
{
    const std::size_t from = text.find(start);
    const std::size_t to = from == std::string::npos ? from : text.find(end, from);
    return to == std::string::npos ? "" : text.substr(0, from) + text.substr(to + end.size());
}

class WindowPlacement : public ::testing::Test {
protected:
    void MakeFolder(const std::string& config)
    {
        m_folder = std::make_unique<apptest::GameFolder>("placement", config);
        m_user = m_folder->user();
    }
    // Starts the program on a display of `size` with a window manager.
    void Start(const std::string& size, bool windowed, const std::vector<std::string>& arguments)
    {
        std::ofstream(m_user + "settings.xml")
            << "<Properties><Boolean id=\"IsWindowed\" value=\"" << (windowed ? "true" : "false")
            << "\"/><Boolean id=\"UseGameThread\" value=\"true\"/></Properties>";
        m_display = std::make_unique<apptest::OwnDisplay>(m_folder->root(), size);
        ASSERT_FALSE(m_display->name().empty()) << "the test's X server did not start";
        ASSERT_TRUE(m_display->StartWindowManager(m_folder->root())) << "the window manager did not start\n"
                                                                     << apptest::readFile(m_folder->root() + "/wm.txt");
        fs::remove(m_user + "log.txt");
        m_log = std::make_unique<ProgramLog>(m_user + "log.txt");
        m_run = std::make_unique<apptest::ProgramRun>(
            m_folder->program(), arguments,
            std::map<std::string, std::string>{{"XDG_DATA_HOME", m_folder->data()},
                                               {"XDG_RUNTIME_DIR", m_folder->root()},
                                               {"HOME", m_folder->root()},
                                               {"DISPLAY", m_display->name()},
                                               {"ALSOFT_DRIVERS", "null"},
                                               {"ASAN_OPTIONS", "detect_leaks=0"}},
            m_folder->root());
        ASSERT_TRUE(m_run->started());
    }
    void Stop()
    {
        if (m_run && m_run->running()) {
            m_run->signal(SIGTERM);
            EXPECT_TRUE(m_run->waitEnd(testsupport::kStateWait)) << m_run->err();
            EXPECT_EQ(m_run->code(), 0) << m_run->err();
        }
        m_run.reset();
        m_display.reset();
    }
    void TearDown() override
    {
        Stop();
        m_folder.reset();
    }
    // The game's window (the client window titled "Veltra").
    std::string GameWindow() const
    {
        const std::string found =
            Output("DISPLAY=" + m_display->name() + " timeout " + std::to_string(testsupport::kStateWait.count()) +
                   " xdotool search --sync --name '^Veltra$' 2> /dev/null");
        return found.substr(0, found.find('\n'));
    }

    std::unique_ptr<apptest::GameFolder> m_folder;
    std::string m_user;
    std::unique_ptr<apptest::OwnDisplay> m_display;
    std::unique_ptr<ProgramLog> m_log;
    std::unique_ptr<apptest::ProgramRun> m_run;
};

TEST_F(WindowPlacement, AWindowOnAScreenAboutItsHeightLiesWholeOnTheScreenFrameIncluded)
{
    if (!apptest::HasXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    const struct {
        const char* size;
        long width, height;
    } screens[] = {{"800x600", 800, 600}, {"1024x768", 1024, 768}, {"1366x768", 1366, 768}};
    MakeFolder("");
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.size);
        ASSERT_NO_FATAL_FAILURE(Start(screen.size, true, apptest::kUnattendedToTheMenu));
        ASSERT_TRUE(m_log->WaitFor(ScreenReady("MainMenu"))) << m_log->Text();
        const std::string id = GameWindow();
        ASSERT_FALSE(id.empty());
        // The window manager frames the window in its own time; the game
        // places the window again once it knows the frame.
        Look look;
        const bool whole = testsupport::PollUntil([&] {
            look = LookAt(m_display->name(), id);
            return look.top > 0 && look.WholeOn(screen.width, screen.height);
        });
        EXPECT_TRUE(whole) << look.text << m_log->Text();
        EXPECT_TRUE(look.viewable) << look.text;
        EXPECT_GT(look.top, 0) << "the window manager framed the window";
        // The game is drawn for the client area it has.
        const std::string size = "window size: " + std::to_string(look.width) + " x " + std::to_string(look.height);
        EXPECT_TRUE(m_log->WaitFor(size)) << m_log->Text();
        Stop();
    }
}

TEST_F(WindowPlacement, ABoxFromTheUpdatePassInFullScreenAnsweredWithReturnLeavesTheGameInFullScreenAndVisible)
{
    if (!apptest::HasXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    // Level 1 is refused (its user-data copy is damaged) and the gameplay
    // layout lacks the window that says so: the gameplay screen's first
    // tick, in the update pass on the game thread, asks for the box; once it
    // is answered the game goes back to its menu.
    MakeFolder("<config cheat_keys=\"true\" start_screen=\"Gameplay\"/>\n");
    const std::string windows = "screens/windows/level_windows.xml";
    const std::string withoutDialog = WithoutElement(apptest::readFile(VELTRA_SOURCE_DIR "/content/" + windows),
                                                     "<DialogData export=\"WindowLevelDamaged\"", "</DialogData>");
    ASSERT_FALSE(withoutDialog.empty()) << "the shipped " << windows << " holds no WindowLevelDamaged";
    const std::string work = m_folder->root() + "/rewrite";
    fs::create_directories(fs::path(work + "/entries/" + windows).parent_path());
    fs::copy_file(m_folder->game() + "main.pak", work + "/pack.zip");
    std::ofstream(work + "/entries/" + windows, std::ios::binary) << withoutDialog;
    ASSERT_EQ(std::system(("cd '" + work + "/entries' && zip -q ../pack.zip '" + windows + "'").c_str()), 0);
    fs::remove(m_folder->game() + "main.pak");  // a link to the build's: never written through
    fs::copy_file(work + "/pack.zip", m_folder->game() + "main.pak");
    std::string level = apptest::readFile(VELTRA_SOURCE_DIR "/content/levels/0001.lvl");
    ASSERT_GT(level.size(), 32u);
    level[0] = '\0';
    fs::create_directories(m_user + "levels");
    std::ofstream(m_user + "levels/0001.lvl", std::ios::binary) << level;

    // A player's run: the box is shown, not reported.
    ASSERT_NO_FATAL_FAILURE(Start("1920x1080", false, {}));
    ASSERT_TRUE(m_log->WaitFor("GAME: level 1: the player is told by a message box")) << m_log->Text();
    const std::string display = "DISPLAY=" + m_display->name() + " ";
    const std::string id = GameWindow();
    ASSERT_FALSE(id.empty());
    // The box is the window the window manager made active, not the game's.
    std::string box;
    ASSERT_TRUE(testsupport::PollUntil([&] {
        const std::string active = Output(display + "xdotool getactivewindow 2> /dev/null");
        box = active.substr(0, active.find('\n'));
        return !box.empty() && box != id;
    })) << "no box was shown\n"
        << m_log->Text();
    const std::size_t answered = m_log->Mark();
    ASSERT_EQ(std::system((display + "xdotool windowactivate --sync " + box + " key Return").c_str()), 0);
    ASSERT_TRUE(m_log->WaitFor("KWindow32: toggled to fullscreen mode", answered)) << m_log->Text().substr(answered);
    ASSERT_TRUE(m_log->WaitFor(ScreenReady("MainMenu"), answered)) << m_log->Text().substr(answered);

    Look look;
    const auto shown = [&] {
        look = LookAt(m_display->name(), id);
        return look.viewable && !look.hidden && look.fullscreen && look.width == 1920 && look.height == 1080;
    };
    EXPECT_TRUE(testsupport::PollUntil(shown)) << look.text << m_log->Text().substr(answered);
    // Only to show that nothing happens: the focus changes of the return to
    // full screen have long been handled by then.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(shown()) << "the game did not stay in full screen and visible\n"
                         << look.text << m_log->Text().substr(answered);
    // The game draws: a screenshot (F11, to the window that has the focus)
    // is taken from a frame drawn now.
    const std::size_t before = m_log->Mark();
    EXPECT_EQ(std::system((display + "xdotool key F11").c_str()), 0);
    EXPECT_TRUE(m_log->WaitFor("OPAL: Screenshot '", before)) << "no frame was drawn\n"
                                                              << m_log->Text().substr(answered);
}

}  // namespace
