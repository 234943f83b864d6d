// The game's application object run in this process with the packed content
// (the test program is built beside build/veltra and its packs) under the
// test's X display. A script listener, called on the logic thread once per
// step, watches the screens and acts the way a player does: keys and the
// focus change go into SDL's event queue and come to the game through its
// window, exactly as the window system delivers them. Only the held Ctrl
// key is scripted (SDL's keyboard state follows real key presses only).

#include <gtest/gtest.h>

#include <SDL.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/wiring/ProgramWiring.h"
#include "engine/render/gl/KRenderSystemGL.h"
#include "engine/window/KKeyCodes.h"
#include "engine/window/KWindow.h"
#include "game/app/GameApp.h"
#include "game/profile/Profile.h"
#include "game/profile/ProfileManager.h"
#include "game/windows/Hints.h"
#include "registration/startup/RegisterStartupClasses.h"
#include "sources/opal/app/ScreenFrame.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/screens/GameScreenManager.h"
#include "sources/opal/shell/AppFolders.h"
#include "sources/opal/shell/EventListener.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "tests/support/display/PushedEventsOnly.h"
#include "tests/support/temp/TempFolder.h"
#include "tests/support/wait/StateWait.h"

namespace {

// A screen of the game besides the menu (registered with the game's
// screens, so the rebuilt game has it again): a plain one with the default
// fades.
class ElsewhereScreen : public Opal::GameScreen {};

class ScriptedGame : public GameApp {
public:
    // Developer mode: the loader leaves by itself once loading is done.
    void PropertiesLoadedHook() override
    {
        GetProperties()->SetBoolean("developer", true);
        GameApp::PropertiesLoadedHook();
    }
    void RegisterGameScreens() override
    {
        GameApp::RegisterGameScreens();
        GetScreenManager()->ManageGameScreen("Elsewhere", std::make_unique<ElsewhereScreen>(), false);
    }
    bool Reboot() override
    {
        const bool rebuilt = GameApp::Reboot();
        reboots.fetch_add(1);
        return rebuilt;
    }
    bool IsKeyHeld(KKeyCode key) override
    {
        if (ctrlHeld.load() && (key == K_VK_L_CONTROL || key == K_VK_R_CONTROL))
            return true;
        return GameApp::IsKeyHeld(key);
    }

    std::atomic<bool> ctrlHeld{false};
    std::atomic<int> reboots{0};
    // The game window's id, noted on the window's thread when a script is
    // made: the script's steps run on the logic thread, which may not call
    // the window.
    std::atomic<uint32_t> windowId{0};
};

// Runs `step` once per logic step (on the logic thread) with the current
// screen's name; it returns false once the script is done.
class Script : public Opal::EventListener {
public:
    Script(ScriptedGame& game, std::function<bool(const std::string&)> step)
        : EventListener(kUpdateEvents), m_game(game), m_step(std::move(step))
    {
        if (KWindow* window = game.GetWindow())
            game.windowId = SDL_GetWindowID(static_cast<SDL_Window*>(window->getHwnd()));
    }
    void Update() override
    {
        if (!m_timedOut && std::chrono::steady_clock::now() > m_deadline) {
            m_timedOut = true;
            m_game.Shutdown();
        }
        Opal::GameScreenManager* screens = m_game.GetScreenManager();
        if (m_done || m_timedOut || screens == nullptr || screens->IsTransitionRunning())
            return;
        const std::string current = screens->GetCurrentScreenName().c_str();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_seen.empty() || m_seen.back() != current)
                m_seen.push_back(current);
        }
        if (!m_step(current)) {
            m_done = true;
            m_game.Shutdown();
        }
    }
    bool Done() const { return m_done; }
    // The run was ended because the script did not finish in time.
    bool TimedOut() const { return m_timedOut; }
    // Every screen that was current, in order, repeats left out.
    std::vector<std::string> Seen()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_seen;
    }

private:
    ScriptedGame& m_game;
    std::function<bool(const std::string&)> m_step;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_timedOut{false};
    // A whole game from the logo on, on a machine busy with other tests.
    const std::chrono::steady_clock::time_point m_deadline =
        std::chrono::steady_clock::now() + 4 * testsupport::kStateWait;
    std::mutex m_lock;
    std::vector<std::string> m_seen;
};

uint32_t WindowId(const ScriptedGame& game)
{
    return game.windowId.load();
}

// A press and release of R (Ctrl is held by the game's key state) into
// SDL's queue, addressed to the game's window.
void QueueCtrlR(ScriptedGame& game)
{
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = WindowId(game);
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = SDL_SCANCODE_R;
        event.key.keysym.sym = SDLK_r;
        event.key.keysym.mod = KMOD_LCTRL;
        SDL_PushEvent(&event);
    }
}

// A press and release of Escape into SDL's queue, addressed to the game's
// window.
void QueueEscape(ScriptedGame& game)
{
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = WindowId(game);
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        event.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&event);
    }
}

// The names of the files renamed into `folder` since the watch `fd` began.
std::vector<std::string> RenamedInto(int fd)
{
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t length; (length = read(fd, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0)
                names.emplace_back(event->name);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return names;
}

// A focus loss or gain into SDL's queue, addressed to the game's window.
void QueueFocus(ScriptedGame& game, bool gained)
{
    testsupport::PushWindowEvent(WindowId(game), gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class GameRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Own user-data and runtime folders: no other run's settings,
        // profiles or single-instance lock.
        setenv("XDG_DATA_HOME", (m_temp / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_temp / "run").c_str(), 1);
        std::filesystem::create_directories(m_temp / "run");
        std::filesystem::permissions(m_temp / "run", std::filesystem::perms::owner_all);
        Veltra::RegisterStartupClasses();
        KRenderSystemGL::registerWithWindow();
        m_game = std::make_unique<ScriptedGame>();
        Veltra::WireProgram(*m_game);
        // A run with a frame limit never blocks its presents while the window
        // is without focus; the script's deadline, not this, bounds the run.
        m_game->SetFrameLimit(std::numeric_limits<long>::max());
        // The window's focus is the test's own: a game that lost it to
        // another test's window would pause its film and wait for it back.
        testsupport::LetOnlyPushedFocusAndPointerThrough();
    }
    void TearDown() override
    {
        m_game.reset();
        SDL_SetEventFilter(nullptr, nullptr);
        unsetenv("XDG_RUNTIME_DIR");
    }

    // Init, the first screens and the loop until the script ends it.
    void Run(Script& script)
    {
        testsupport::LetOnlyPushedFocusAndPointerThrough();
        m_game->StartFirstScreens();
        m_game->MainLoop();
        if (!script.Done()) {
            std::string seen;
            for (const std::string& screen : script.Seen())
                seen += " " + screen;
            FAIL() << "the script did not finish in time; the screens current were" << seen;
        }
    }

    std::string UserFolder() const { return m_temp / "data/Dovang Studio/Veltra/"; }

    TempFolder m_temp{"gameapp"};
    std::unique_ptr<ScriptedGame> m_game;
};

}  // namespace

TEST_F(GameRun, CtrlRComesBackToTheScreenThatWasCurrent)
{
    ASSERT_TRUE(m_game->Init());
    bool pressed = false;
    bool frameAfterReboot = false;
    Script script(*m_game, [&](const std::string& current) {
        if (!pressed && current == "MainMenu") {
            m_game->GetScreenManager()->ReplaceScreen("Elsewhere");
        } else if (!pressed && current == "Elsewhere") {
            pressed = true;
            m_game->ctrlHeld = true;
            QueueCtrlR(*m_game);
        } else if (m_game->reboots.load() > 0) {
            // The first screen after the rebuilt loader ends the run.
            m_game->ctrlHeld = false;
            const Opal::ScreenFrame* frame = m_game->GetScreenFrame();
            frameAfterReboot = frame != nullptr && frame->IsVisible();
            return current == "Loader";
        }
        return true;
    });
    Run(script);
    EXPECT_EQ(m_game->reboots.load(), 1);
    // A first start shows the intro film after the logo; after the rebuild:
    // the loader alone (no logo, no film), then that screen again.
    const std::vector<std::string> seen = script.Seen();
    const std::vector<std::string> expected = {"Dovang",    "Video",  "Loader",   "MainMenu",
                                               "Elsewhere", "Loader", "Elsewhere"};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(m_game->GetPendingScreen().empty());
    // The rebuilt game draws its letterbox bars again; the shutdown deleted
    // the frame.
    EXPECT_TRUE(frameAfterReboot);
    EXPECT_EQ(m_game->GetScreenFrame(), nullptr);
}

// Escape comes through the window as a player presses it: the town and the
// gameplay screen go back to the menu, and on the menu it ends the game.
TEST_F(GameRun, EscapeGoesBackToTheMenuAndEndsTheGameThere)
{
    ASSERT_TRUE(m_game->Init());
    const std::vector<std::string> visits = {"Town", "Gameplay"};
    std::size_t visited = 0;
    std::string pressedOn;
    int stepsSincePress = 0;
    Script script(*m_game, [&](const std::string& current) {
        if (current != "MainMenu" && (visited == 0 || current != visits[visited - 1]))
            return true;
        if (current == "MainMenu" && visited < visits.size() && pressedOn != "MainMenu") {
            m_game->GetScreenManager()->ReplaceScreen(visits[visited++].c_str());
            pressedOn.clear();
            return true;
        }
        // A press the screen did not take yet (it was still arriving) is
        // made again.
        if (pressedOn != current || ++stepsSincePress > 60) {
            pressedOn = current;
            stepsSincePress = 0;
            QueueEscape(*m_game);
        }
        return true;
    });
    m_game->StartFirstScreens();
    m_game->MainLoop();
    EXPECT_FALSE(script.TimedOut()) << "the game ended because the script ran out of time, not by Escape";
    EXPECT_FALSE(script.Done());
    EXPECT_TRUE(m_game->IsShuttingDown());
    const std::vector<std::string> expected = {"Dovang", "Video",    "Loader",   "MainMenu",
                                               "Town",   "MainMenu", "Gameplay", "MainMenu"};
    EXPECT_EQ(script.Seen(), expected);
}

// The screens leaving at the end set many values of the profile; the file
// is written once.
TEST_F(GameRun, TheShutdownWritesTheProfileOnce)
{
    ASSERT_TRUE(m_game->Init());
    const std::string folder = UserFolder() + "profiles";
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    int steps = 0;
    Script script(*m_game, [&](const std::string& current) {
        if (current == "MainMenu") {
            m_game->GetScreenManager()->ReplaceScreen("Gameplay");
            return true;
        }
        if (current != "Gameplay" || ++steps < 60)
            return true;
        // What the steps before asked to save is written by now.
        EXPECT_GE(inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
        return false;
    });
    Run(script);
    const std::vector<std::string> renamed = RenamedInto(watch);
    close(watch);
    EXPECT_EQ(std::count(renamed.begin(), renamed.end(), "slot0.profile"), 1) << renamed.size() << " renames";
}

TEST_F(GameRun, TheProfileGivesTheHintsRecordsTheLogosSeenAndIsSavedOnFocusLossAndAtTheEnd)
{
    const std::string slot = UserFolder() + "profiles/slot0.profile";
    {
        // A returning player who has seen hint 3 (written before the start
        // makes the profile manager: the social layer reads its cache from
        // the profile at Init).
        ASSERT_EQ(ProfileManager::GetExisting(), nullptr);
        std::filesystem::create_directories(UserFolder() + "profiles");
        Opal::Buffer hints;
        Hints::WriteBlob({{3, true}}, hints);
        Profile stored;
        ASSERT_TRUE(stored.SetBlob("hints", &hints));
        ASSERT_TRUE(stored.Save(slot.c_str()));
    }
    ASSERT_TRUE(m_game->Init());
    bool hintsAtStart = false;
    // A value set in memory only, as the intro-video flag is.
    const char* kProbe = "focus_probe";
    auto onDisk = [&](const char* key) {
        Profile saved;
        return saved.Load(slot.c_str()) ? saved.GetInt(key, 0) : -1;
    };
    int video = -1;
    int savedBefore = -1;
    bool focusLost = false;
    Script script(*m_game, [&](const std::string& current) {
        if (current == "Loader")
            hintsAtStart = Hints::WasShown(3);
        if (current != "MainMenu")
            return true;
        ProfileManager* profiles = ProfileManager::GetExisting();
        Profile* active = profiles != nullptr ? profiles->GetActiveProfile() : nullptr;
        if (active == nullptr)
            return false;
        if (!focusLost) {
            video = active->GetInt("video", 0);
            (void)active->SetInt(kProbe, 7);
            savedBefore = onDisk(kProbe);
            focusLost = true;
            QueueFocus(*m_game, false);
            return true;
        }
        return onDisk(kProbe) != 7;
    });
    Run(script);
    EXPECT_TRUE(hintsAtStart);
    // The loader recorded the intro as seen once the logos were gone.
    EXPECT_EQ(video, 1);
    EXPECT_EQ(savedBefore, 0);
    // The shutdown hook ended the manager; the shell then saved the settings
    // with the active slot in them.
    EXPECT_EQ(ProfileManager::GetExisting(), nullptr);
    m_game.reset();
    EXPECT_NE(ReadFile(UserFolder() + "settings.xml").find("id=\"UserProfile\">0<"), std::string::npos)
        << ReadFile(UserFolder() + "settings.xml");
}

namespace {

// Counts the focus changes that reach the game's listeners (the window
// reports a change twice: its window and its application) and notes any
// that came while the game thread ran a frame.
class FocusWatch : public Opal::EventListener {
public:
    FocusWatch() : EventListener(kFocusEvents) {}
    void GotFocus() override { Note(true); }
    void LostFocus() override { Note(false); }
    std::atomic<int> changes{0};
    std::atomic<int> beside{0};

private:
    void Note(bool focused)
    {
        if (!Opal::MayTouchTrees())
            ++beside;
        if (focused != m_focused.exchange(focused))
            ++changes;
    }
    std::atomic<bool> m_focused{true};
};

}  // namespace

// A player switches to another window and back, again and again, during a
// level: the changes come through the window while the game thread runs its
// frames (the script's step lingers until the window has taken each one), and
// each reaches the game (which saves the profile on a loss) only while no
// frame runs.
TEST_F(GameRun, FocusLostAndRegainedDuringPlayReachesTheGameBetweenFrames)
{
    ASSERT_TRUE(m_game->Init());
    FocusWatch watch;
    constexpr int kChanges = 20;
    int pushed = 0;
    int steps = 0;
    Script script(*m_game, [&](const std::string& current) {
        if (current == "MainMenu" && pushed == 0) {
            m_game->GetScreenManager()->ReplaceScreen("Gameplay");
            return true;
        }
        if (current != "Gameplay")
            return true;
        if (watch.changes.load() != pushed || ++steps % 3 != 0)
            return true;
        if (pushed == kChanges)
            return false;
        QueueFocus(*m_game, pushed++ % 2 == 1);
        // The window takes it in this frame's flip, or in the next pass when
        // the flip came before the push.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (testsupport::PushedFocusEventQueued() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    });
    Run(script);
    EXPECT_EQ(watch.changes, kChanges);
    EXPECT_EQ(watch.beside, 0) << "a focus change ran beside a frame";
}
