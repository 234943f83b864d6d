// The game window on a real display (run under xvfb-run), with the in-memory
// render system of tests/support standing in for the OpenGL back end.

#include "engine/os/KSystem.h"
#include "engine/render/KDeferredRenderer.h"
#include "engine/system/VeltraAssert.h"
#include "engine/window/KMessageBox.h"
#include "engine/window/KMonitorFit.h"
#include "engine/window/KWindowSDL.h"
#include "engine/window/KWindowServices.h"
#include "platform/window/KPlatformVideo.h"
#include "tests/support/display/DisplayStart.h"
#include "tests/support/display/PushedEventsOnly.h"
#include "tests/support/render/MockRenderSystem.h"
#include "tests/support/wait/StateWait.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Keeps the window system running across the tests (starting it costs time).
// A failed start is reported by each test (GameWindow::SetUp): GoogleTest
// would report a failure here as every test skipped.
class WindowSystem : public ::testing::Environment {
public:
    void SetUp() override
    {
        started = testsupport::StartDisplayWithRetries([] { return KPlatform::startVideo(); });
        if (!started)
            reason = KPlatform::lastError();
    }
    void TearDown() override
    {
        if (started)
            KPlatform::stopVideo();
        started = false;
    }

    bool started = false;
    std::string reason;
};
WindowSystem* const g_windowSystem = [] {
    auto* environment = new WindowSystem;
    ::testing::AddGlobalTestEnvironment(environment);  // owns it
    return environment;
}();

// Other test programs may open windows on the same display at the same time,
// take the focus and uncover (expose) ours. The tests keep focus and exposure
// under their own control: only such events they push (marked) get through.
using testsupport::kPushedMark;

int keepFocusScripted(void*, SDL_Event* e)
{
    if (e->type != SDL_WINDOWEVENT)
        return 1;
    const bool scripted = e->window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                          e->window.event == SDL_WINDOWEVENT_FOCUS_LOST || e->window.event == SDL_WINDOWEVENT_EXPOSED;
    return !scripted || e->window.data1 == kPushedMark;
}

class GameWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELTRA_NEED_DISPLAY(g_windowSystem->started, g_windowSystem->reason);
        SDL_SetEventFilter(&keepFocusScripted, nullptr);
        KSystem::initTimer();
        mock = new mockrender::MockRenderSystem();
        // As the factory makes it: the back end inside the recording renderer.
        window = new KWindowSDL(new KDeferredRenderer(mock));
        window->setEventHandler([this](KWindowEvent* e) {
            events.push_back(*e);
            return true;
        });
    }
    void TearDown() override
    {
        delete window;
        SDL_SetEventFilter(nullptr, nullptr);
    }

    bool create(bool windowed = true)
    {
        return window->createGameWindow(1024, 768, -1, windowed, "Veltra window test");
    }
    uint32_t windowId() const { return SDL_GetWindowID(static_cast<SDL_Window*>(window->getHwnd())); }
    // Other threads pass the id they were given (the window is the main thread's).
    void push(uint8_t what) { push(what, windowId()); }
    static void push(uint8_t what, uint32_t id) { testsupport::PushWindowEvent(id, what); }
    std::vector<KWindowEvent> modeEvents() const
    {
        std::vector<KWindowEvent> out;
        for (const KWindowEvent& e : events)
            if (e.type == K_EVENT_FULLSCREEN || e.type == K_EVENT_WINDOWED)
                out.push_back(e);
        return out;
    }

    mockrender::MockRenderSystem* mock = nullptr;
    KWindowSDL* window = nullptr;
    std::vector<KWindowEvent> events;
};

TEST_F(GameWindow, Opens1024x768)
{
    ASSERT_TRUE(create());
    EXPECT_NE(window->getHwnd(), nullptr);
    EXPECT_EQ(window->getClientWidth(), 1024);
    EXPECT_EQ(window->getClientHeight(), 768);
    // The back end received the fields the window set.
    EXPECT_EQ(mock->fields().window, window->getHwnd());
    EXPECT_EQ(mock->fields().backBufferWidth, 1024);
    EXPECT_EQ(mock->fields().backBufferHeight, 768);
    EXPECT_FALSE(mock->fields().fullscreen);
    EXPECT_EQ(mock->fields().requestedColorBits, -1);
    EXPECT_EQ(window->getBitDepth(), mock->fields().colorBits);  // the device decides
    EXPECT_EQ(window->getScreenWidth(), 1280);
    EXPECT_EQ(window->getScreenHeight(), 1024);
    EXPECT_GT(window->getRefreshRate(), 0);
    EXPECT_EQ(mock->count("createGameWindow"), 1);
    EXPECT_TRUE(window->isForeground());
    EXPECT_FALSE(window->isQuitRequested());
    int32_t w = 0, h = 0;
    EXPECT_TRUE(window->getMaxTextureSize(&w, &h));
    EXPECT_EQ(w, 2048);
    EXPECT_TRUE(window->supportsNonSquareTextures());
    EXPECT_EQ(window->getRendererName(), "mock");
    int modes = 0;
    window->enumDisplayModes([&](const KDisplayMode& m) {
        EXPECT_GE(m.bitsPerPixel, 15);
        ++modes;
        return true;
    });
    EXPECT_GE(modes, 1);
}

// The back buffer and the mode events take the size the window has, which
// the window manager decides: on the test display, which has none, a switch
// to full screen leaves the window at its size.
TEST_F(GameWindow, FullScreenAndBackTakeTheSizeTheWindowHas)
{
    ASSERT_TRUE(create());
    ASSERT_TRUE(window->toggleFullscreen(true));
    EXPECT_TRUE(window->isFullscreen());
    const int32_t fullWidth = window->getClientWidth();
    const int32_t fullHeight = window->getClientHeight();
    EXPECT_EQ(mock->fields().backBufferWidth, fullWidth);
    EXPECT_EQ(mock->fields().backBufferHeight, fullHeight);
    EXPECT_TRUE(window->toggleFullscreen(true));  // already there: no event
    ASSERT_TRUE(window->toggleFullscreen(false));
    EXPECT_FALSE(window->isFullscreen());
    EXPECT_EQ(window->getClientWidth(), 1024);
    EXPECT_EQ(window->getClientHeight(), 768);
    const auto seen = modeEvents();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, 300);
    EXPECT_EQ(seen[0].x, fullWidth);
    EXPECT_EQ(seen[0].y, fullHeight);
    EXPECT_EQ(seen[1].type, 301);
    EXPECT_EQ(seen[1].x, 1024);
    EXPECT_EQ(seen[1].y, 768);
    EXPECT_EQ(mock->count("setBackBuffer 1 " + std::to_string(fullWidth) + " " + std::to_string(fullHeight)), 1);
    EXPECT_EQ(mock->count("setBackBuffer 0 1024 768"), 1);
}

// A window whose size changes (the window manager's doing) gets a back
// buffer of its size and sends the mode event at the next pump, never in a
// flip, which runs beside the game's update pass.
TEST_F(GameWindow, ANewWindowSizeReachesTheBackBufferAtTheNextPump)
{
    ASSERT_TRUE(create());
    events.clear();
    SDL_SetWindowSize(static_cast<SDL_Window*>(window->getHwnd()), 800, 600);
    ASSERT_TRUE(testsupport::PollUntil([&] {
        window->flipBackBuffer(false);
        return window->getClientWidth() == 800;
    }));
    EXPECT_EQ(mock->fields().backBufferWidth, 1024) << "a flip leaves the back buffer";
    window->processMessages();
    EXPECT_EQ(mock->fields().backBufferWidth, 800);
    EXPECT_EQ(mock->fields().backBufferHeight, 600);
    const auto seen = modeEvents();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, 301);
    EXPECT_EQ(seen[0].x, 800);
    EXPECT_EQ(seen[0].y, 600);
}

// A flip runs beside the game's update pass, which reads the back buffer's
// size: full screen left for a box comes back at the shell's next pump, never
// in a flip.
TEST_F(GameWindow, SuspendedFullScreenComesBackAtTheNextPumpNotInAFlip)
{
    ASSERT_TRUE(create());
    window->suspendFullscreen();  // windowed: nothing happens
    EXPECT_FALSE(window->isRestoreFullscreenPending());
    ASSERT_TRUE(window->toggleFullscreen(true));
    events.clear();

    // The message box leaves full screen while it is open.
    KSystem::setMessageBoxPresenter([](const char*, const char*, const char* const*, int) { return 0; });
    EXPECT_EQ(KSystem::showMessageBox(nullptr, "Title", "Text", "OK", nullptr, nullptr), 0);
    KSystem::setMessageBoxPresenter(nullptr);
    EXPECT_FALSE(window->isFullscreen());
    EXPECT_TRUE(window->isRestoreFullscreenPending());
    window->flipBackBuffer(false);
    EXPECT_FALSE(window->isFullscreen());
    EXPECT_TRUE(window->isRestoreFullscreenPending());
    window->processMessages();
    EXPECT_TRUE(window->isFullscreen());
    EXPECT_FALSE(window->isRestoreFullscreenPending());
    const auto seen = modeEvents();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, 301);
    EXPECT_EQ(seen[1].type, 300);
}

// A box asked for off the window's thread, or while the shell holds boxes
// for an update pass, touches no window: it waits, and the window's thread
// shows it between frames, leaving full screen then.
TEST_F(GameWindow, ABoxAskedForBesideTheWindowsThreadWaitsForItInFullScreen)
{
    ASSERT_TRUE(create());
    ASSERT_TRUE(window->toggleFullscreen(true));
    static std::atomic<int> shown{0};
    static std::atomic<bool> shownInFullScreen{false};
    static KWindowSDL* current = nullptr;
    current = window;
    shown = 0;
    shownInFullScreen = false;
    KSystem::setMessageBoxPresenter([](const char*, const char*, const char* const*, int) {
        ++shown;
        shownInFullScreen = shownInFullScreen || current->isFullscreen();
        return 0;
    });
    struct Heard : KMessageBoxListener {
        std::atomic<int> results{0};
        std::thread::id thread;
        void onMessageBoxResult(int) override
        {
            thread = std::this_thread::get_id();
            ++results;
        }
    } heard;

    struct Case {
        const char* name;
        bool held;
        bool otherThread;
    };
    for (const Case c : {Case{"asked for on another thread", false, true},
                         Case{"asked for while held, on the window's thread", true, false},
                         Case{"asked for while held, on another thread", true, true}}) {
        SCOPED_TRACE(c.name);
        const int before = heard.results;
        KSystem::holdMessageBoxes(c.held);
        int answer = 0;
        if (c.otherThread)
            std::thread([&] { answer = KSystem::showMessageBox(&heard, "T", "Text", "OK", nullptr, nullptr); }).join();
        else
            answer = KSystem::showMessageBox(&heard, "T", "Text", "OK", nullptr, nullptr);
        EXPECT_EQ(answer, -1) << "the caller goes on at once";
        EXPECT_EQ(shown, 0);
        EXPECT_EQ(KSystem::waitingMessageBoxes(), 1);
        EXPECT_TRUE(window->isFullscreen()) << "nothing touched the window";
        KSystem::holdMessageBoxes(false);

        EXPECT_EQ(KSystem::showWaitingMessageBoxes(), 1);
        EXPECT_EQ(shown, 1);
        EXPECT_FALSE(shownInFullScreen) << "the box is shown in a window";
        EXPECT_EQ(heard.results, before + 1);
        EXPECT_EQ(heard.thread, std::this_thread::get_id());
        EXPECT_EQ(KSystem::waitingMessageBoxes(), 0);
        window->processMessages();
        EXPECT_TRUE(window->isFullscreen());
        shown = 0;
    }
    KSystem::setMessageBoxPresenter(nullptr);
}

// Every operation that touches the system window, the render system or the
// window's state belongs to the window's thread: called from another thread
// it stops the sanitizer build. The reads of what the window notes for other
// threads stay free.
TEST_F(GameWindow, EveryWindowCallOffTheWindowsThreadIsCaught)
{
#if !defined(VELTRA_ASSERTS)
    GTEST_SKIP() << "checks are compiled out of this build";
#else
    ASSERT_TRUE(create());
    using Call = void (*)(KWindowSDL&);
    const struct {
        const char* name;
        Call call;
    } owned[] = {
        {"setRenderHints", [](KWindowSDL& w) { w.setRenderHints(2048, 1); }},
        {"getScreenWidth", [](KWindowSDL& w) { (void)w.getScreenWidth(); }},
        {"getScreenHeight", [](KWindowSDL& w) { (void)w.getScreenHeight(); }},
        {"getRefreshRate", [](KWindowSDL& w) { (void)w.getRefreshRate(); }},
        {"createGameWindow", [](KWindowSDL& w) { (void)w.createGameWindow(640, 480, -1, true, "again"); }},
        {"toggleFullscreen", [](KWindowSDL& w) { (void)w.toggleFullscreen(true); }},
        {"setTitle", [](KWindowSDL& w) { w.setTitle("title"); }},
        {"getHwnd", [](KWindowSDL& w) { (void)w.getHwnd(); }},
        {"minimize", [](KWindowSDL& w) { w.minimize(); }},
        {"restore", [](KWindowSDL& w) { w.restore(); }},
        {"getBitDepth", [](KWindowSDL& w) { (void)w.getBitDepth(); }},
        {"getPeakVideoMemory", [](KWindowSDL& w) { (void)w.getPeakVideoMemory(); }},
        {"getAvailableVideoMemory", [](KWindowSDL& w) { (void)w.getAvailableVideoMemory(); }},
        {"getRendererName", [](KWindowSDL& w) { (void)w.getRendererName(); }},
        {"getMaxTextureSize",
         [](KWindowSDL& w) {
             int32_t width = 0, height = 0;
             (void)w.getMaxTextureSize(&width, &height);
         }},
        {"supportsNonSquareTextures", [](KWindowSDL& w) { (void)w.supportsNonSquareTextures(); }},
        {"resetFrameTiming", [](KWindowSDL& w) { w.resetFrameTiming(); }},
        {"getFrameDuration", [](KWindowSDL& w) { (void)w.getFrameDuration(); }},
        {"processMessages", [](KWindowSDL& w) { w.processMessages(); }},
        {"postEvent",
         [](KWindowSDL& w) {
             KWindowEvent e;
             e.type = K_EVENT_KEYDOWN;
             w.postEvent(&e);
         }},
        {"flipBackBuffer", [](KWindowSDL& w) { w.flipBackBuffer(false); }},
        {"setMessageHook", [](KWindowSDL& w) { w.setMessageHook(nullptr); }},
        {"setEventHandler", [](KWindowSDL& w) { w.setEventHandler(nullptr); }},
        {"enumDisplayModes", [](KWindowSDL& w) { w.enumDisplayModes([](const KDisplayMode&) { return true; }); }},
        {"setTouchMode", [](KWindowSDL& w) { w.setTouchMode(true); }},
        {"suspendFullscreen", [](KWindowSDL& w) { w.suspendFullscreen(); }},
        {"fitToMonitor", [](KWindowSDL& w) { (void)w.fitToMonitor(K_FIT_WORKAREA); }},
        {"handleMessage", [](KWindowSDL& w) { w.handleMessage(KWindowMessage()); }},
    };
    for (const auto& c : owned) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(std::thread([&] { c.call(*window); }).join(),
                     "ASSERTION FAILED: the window is called on the window's thread only");
    }
    // The free reads, from another thread, change nothing.
    std::thread([this] {
        EXPECT_TRUE(window->isForeground());
        EXPECT_TRUE(window->isActive());
        EXPECT_EQ(window->getClientWidth(), 1024);
        EXPECT_EQ(window->getClientHeight(), 768);
        EXPECT_FALSE(window->isFullscreen());
        EXPECT_FALSE(window->isTouchMode());
        EXPECT_FALSE(window->isQuitRequested());
        EXPECT_NE(window->getRenderSystem(), nullptr);
        EXPECT_FALSE(window->isWindowThread());
        window->noOperation();
        window->setQuit(false);
    }).join();
    EXPECT_TRUE(window->isWindowThread());
#endif
}

// A call another thread hands over runs on the window's thread at its next
// pump, in the order handed over; on the window's thread it runs at once.
// The cursor's services hand their change of the system cursor over so.
TEST_F(GameWindow, CallsFromOtherThreadsRunOnTheWindowsThreadAtItsNextPump)
{
    ASSERT_TRUE(create());
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::thread([&] {
        for (int i = 1; i <= 2; ++i)
            window->runOnWindowThread([&, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        KSystem::hideCursor();
    }).join();
    EXPECT_TRUE(order.empty()) << "nothing runs before the pump";
    EXPECT_TRUE(KSystem::isCursorHidden()) << "the flag changes at once";
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << "the system cursor waits for the pump";
    window->processMessages();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(threads, std::vector<std::thread::id>(2, std::this_thread::get_id()));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    window->runOnWindowThread([&] { order.push_back(3); });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3})) << "on the window's thread at once";
    KSystem::showCursor();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    EXPECT_FALSE(KSystem::isCursorHidden());
}

TEST_F(GameWindow, StartsInFullScreen)
{
    ASSERT_TRUE(create(false));
    EXPECT_TRUE(window->isFullscreen());
    EXPECT_TRUE(mock->fields().fullscreen);
    EXPECT_EQ(mock->fields().backBufferWidth, 1280);
    EXPECT_EQ(mock->fields().backBufferHeight, 1024);
}

TEST_F(GameWindow, ClipboardRoundTrip)
{
    ASSERT_TRUE(create());
    const char* text = "smile \xF0\x9F\x98\x80 ok";
    ASSERT_TRUE(KSystem::setClipboardText(text));
    EXPECT_EQ(KSystem::getClipboardText(), text);
}

TEST_F(GameWindow, ClosingSetsTheQuitFlag)
{
    ASSERT_TRUE(create());
    // Even a handler that swallows everything cannot keep the window open.
    window->setEventHandler([](KWindowEvent*) { return false; });
    push(SDL_WINDOWEVENT_CLOSE);
    window->processMessages();
    EXPECT_TRUE(window->isQuitRequested());
    EXPECT_NE(window->getHwnd(), nullptr);  // closing does not destroy the window
}

TEST_F(GameWindow, AltEnterReachesTheHookOnce)
{
    ASSERT_TRUE(create());
    std::vector<uint64_t> commands;
    window->setMessageHook([&](KWindowHandle, uint32_t message, uint64_t wParam, int64_t) {
        if (message == 0x0111)
            commands.push_back(wParam);
        return true;
    });
    window->processMessages();
    events.clear();
    for (int repeat = 0; repeat < 2; ++repeat) {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_KEYDOWN;
        e.key.windowID = windowId();
        e.key.repeat = static_cast<Uint8>(repeat);
        e.key.keysym.scancode = SDL_SCANCODE_RETURN;
        e.key.keysym.sym = SDLK_RETURN;
        e.key.keysym.mod = KMOD_LALT;
        SDL_PushEvent(&e);
    }
    window->processMessages();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], 1024u);
    EXPECT_FALSE(window->isFullscreen());  // the window itself does not toggle
    for (const KWindowEvent& e : events)
        EXPECT_NE(e.type, K_EVENT_KEYDOWN);
}

TEST_F(GameWindow, PresentingBlocksOnlyWhileFocusIsLost)
{
    ASSERT_TRUE(create());
    window->flipBackBuffer(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    window->flipBackBuffer(false);
    EXPECT_GE(window->getFrameDuration(), 10.0);
    EXPECT_EQ(mock->flips, 2);

    push(SDL_WINDOWEVENT_FOCUS_LOST);
    window->flipBackBuffer(true);  // windowed: the first flip after losing focus does not wait
    EXPECT_FALSE(window->isForeground());

    // The present returns only once focus has come back: it is given back
    // once the present has begun to wait.
    std::atomic<bool> focusGiven{false};
    std::thread giveFocusBack([this, id = windowId(), &focusGiven] {
        (void)testsupport::PollUntil([this] { return window->inactiveWaitsBegun() == 1; });
        focusGiven = true;  // before the event can end the wait
        push(SDL_WINDOWEVENT_FOCUS_GAINED, id);
    });
    window->flipBackBuffer(true);
    const bool givenAtReturn = focusGiven.load();
    giveFocusBack.join();
    EXPECT_EQ(window->inactiveWaitsBegun(), 1u);
    EXPECT_TRUE(givenAtReturn);
    EXPECT_TRUE(window->isForeground());
    // The timing was reset while waiting: no long frame is reported.
    EXPECT_EQ(window->getFrameDuration(), 16.666666666666668);
}

TEST_F(GameWindow, AnExposedWindowIsPresentedAgainOnlyWhileWaiting)
{
    ASSERT_TRUE(create());
    // Active: the frame's own present is the only one.
    push(SDL_WINDOWEVENT_EXPOSED);
    window->flipBackBuffer(true);
    EXPECT_EQ(mock->flips, 1);

    push(SDL_WINDOWEVENT_FOCUS_LOST);
    window->flipBackBuffer(true);  // windowed: the first flip after losing focus does not wait
    ASSERT_EQ(mock->flips, 2);
    // While waiting (after the frame's own present, the third): an exposure
    // presents the last frame once more; then focus returns.
    std::atomic<bool> presentedAgain{false};
    std::thread expose([this, id = windowId(), &presentedAgain] {
        if (testsupport::PollUntil([this] { return window->inactiveWaitsBegun() == 1; })) {
            push(SDL_WINDOWEVENT_EXPOSED, id);
            presentedAgain = testsupport::PollUntil([this] { return mock->flips > 3; });
        }
        push(SDL_WINDOWEVENT_FOCUS_GAINED, id);
    });
    window->flipBackBuffer(true);
    expose.join();
    EXPECT_TRUE(presentedAgain) << "no exposure was presented while the window waited";
    EXPECT_TRUE(window->isForeground());
    // One present for the one exposure, besides the frame's own.
    EXPECT_EQ(mock->flips, 4);

    // Active again: an exposure adds no present.
    const int before = mock->flips;
    push(SDL_WINDOWEVENT_EXPOSED);
    window->flipBackBuffer(true);
    EXPECT_EQ(mock->flips, before + 1);
}

TEST_F(GameWindow, ClosingWhileInactiveEndsTheWait)
{
    ASSERT_TRUE(create());
    push(SDL_WINDOWEVENT_FOCUS_LOST);
    window->flipBackBuffer(true);
    // Closed once the present has begun to wait (focus stays away).
    std::thread closer([this, id = windowId()] {
        (void)testsupport::PollUntil([this] { return window->inactiveWaitsBegun() == 1; });
        push(SDL_WINDOWEVENT_CLOSE, id);
    });
    window->flipBackBuffer(true);
    closer.join();
    EXPECT_EQ(window->inactiveWaitsBegun(), 1u) << "the present waited";
    EXPECT_TRUE(window->isQuitRequested());
    EXPECT_FALSE(window->isForeground());
}

bool g_preparedWithVideo = false;
uint32_t g_preparedFlags = 0;
int32_t g_preparedColorBits = 0;
int32_t g_preparedFrequency = 0;

TEST_F(GameWindow, BackEndPreparesBeforeTheWindowIsMade)
{
    KSystem::setWindowPreparation(K_RENDER_OPENGL, [](const KRenderSystemFields& fields) {
        g_preparedWithVideo = SDL_WasInit(SDL_INIT_VIDEO) != 0 && KSystem::getGameWindow()->getHwnd() == nullptr;
        g_preparedFlags = fields.requestFlags;
        g_preparedColorBits = fields.colorBits;
        g_preparedFrequency = fields.displayFrequency;
    });
    window->setRenderHints(2048, 3);
    ASSERT_TRUE(create());
    KSystem::setWindowPreparation(K_RENDER_OPENGL, nullptr);
    EXPECT_TRUE(g_preparedWithVideo);
    EXPECT_EQ(g_preparedFlags, 3u);
    // A depth of -1 stores the desktop's depth and frequency.
    EXPECT_GE(g_preparedColorBits, 15);
    EXPECT_GT(g_preparedFrequency, 0);
    EXPECT_TRUE(SDL_GetWindowFlags(static_cast<SDL_Window*>(window->getHwnd())) & SDL_WINDOW_OPENGL);
}

TEST_F(GameWindow, FailedDeviceLeavesNoWindow)
{
    mock->failCreateWindow = true;
    EXPECT_FALSE(create());
    EXPECT_EQ(window->getHwnd(), nullptr);
    mock->failCreateWindow = false;
    EXPECT_TRUE(create());  // the same object may create again
    EXPECT_NE(window->getHwnd(), nullptr);
}

}  // namespace
