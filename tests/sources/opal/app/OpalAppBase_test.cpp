/*
 * Drives an application that has no window by handing it window events, window messages and clock
 * ticks, then checks what came out. OnWindowEvent and OnWindowMessage put work in a queue,
 * ProcessEvents handles it and returns false once nothing waits, and a recording listener or the
 * overridden screen switch notes the result. Frames run through UpdateFrame on a fake clock that
 * moves when a test moves it. Clock, screen scale, path rules and environment variables are shared
 * by the whole process, so the fixtures and helpers that set them also put them back. The last
 * tests call plain text and log functions and need no application.
 */
#include "sources/opal/app/OpalAppBase.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/KPathRules.h"
#include "engine/files/KResource.h"
#include "platform/window/KWindowMessage.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/AppFolders.h"
#include "sources/opal/sound/SoundManager.h"
#include "sources/opal/shell/EventListener.h"
#include "sources/opal/shell/EventListenerManager.h"
#include "sources/opal/shell/PerfMonitor.h"
#include "sources/opal/shell/ShellClock.h"
#include "sources/opal/shell/TextInputHost.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/RecordingWidget.h"
#include "tests/support/temp/TempFolder.h"

namespace {

// Milliseconds as the application sees them. SetUp starts it at 1000 for every test of the
// fixture, and a test must add to it before UpdateFrame, or no time has passed for that frame.
uint32_t g_now = 0;
uint32_t FakeClock()
{
    return g_now;
}

// An application without a window: the parts that need none.
class TestApp : public Opal::OpalAppBase {
public:
    TestApp()
    {
        CreateCoreObjects();
        CreateManagers();
    }
    void SetSpeed(float speed) { m_speed = speed; }
    void SetDebugMode(bool on) { m_debugMode = on; }
    void ReadSizes() { ReadStartSettings(); }
    void SetWindowedFlag(bool windowed) { m_windowedForTest = windowed; }
    bool IsWindowed() const override { return m_windowedForTest; }
    bool IsTouchMode() override { return touchMode; }
    // Notes the request and leaves the mode flag alone, so to the base class this application
    // looks like a window that refuses each switch. Tests that need the mode to change use
    // SwitchingApp.
    void SwitchScreenMode(bool windowed) override { switches.push_back(windowed); }
    bool IsKeyHeld(KKeyCode key) override { return held.count(key) != 0; }
    std::set<KKeyCode> held;
    std::vector<bool> switches;
    bool touchMode = false;

private:
    bool m_windowedForTest = false;
};

// Turns each call it receives into a short text, so that one comparison covers kind, order and
// arguments. The tests pass it to nobody: the base constructor is what connects it to the events.
// They declare it after the application, so it is destroyed first.
class Recorder : public Opal::EventListener {
public:
    Recorder() : EventListener(kAllEvents) {}
    void MouseMove(int x, int y) override { log.push_back("move " + std::to_string(x) + "," + std::to_string(y)); }
    void MouseDown(int x, int y, int b) override
    {
        log.push_back("down " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(b));
    }
    void MouseUp(int, int, int b) override { log.push_back("up " + std::to_string(b)); }
    void MouseWheel(int steps) override { log.push_back("wheel " + std::to_string(steps)); }
    void KeyDown(int key) override { log.push_back("key " + std::to_string(key)); }
    void KeyChar(uint32_t c) override { log.push_back("char " + std::to_string(c)); }
    void SystemEvent(int code) override { log.push_back("system " + std::to_string(code)); }
    void Update() override
    {
        ++updates;
        // The hook runs after the count has gone up, in the middle of the application's frame,
        // which lets a test call back into the application from there.
        if (onUpdate)
            onUpdate();
    }
    void UpdateF(float seconds) override { updateF.push_back(seconds); }
    void Draw(Opal::Graphics*) override { ++draws; }
    std::vector<std::string> log;
    int updates = 0;
    int draws = 0;
    std::vector<float> updateF;
    std::function<void()> onUpdate;
};

// Puts the process-wide clock and screen scale into a known state before each test and back to
// their defaults after it, so that a scale set by one test does not shift the mouse positions of
// the next.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_now = 1000;
        Opal::SetShellClock(&FakeClock);
        Opal::SetScreenScale(Opal::ScreenScale());
    }
    void TearDown() override
    {
        Opal::SetShellClock(nullptr);
        Opal::SetScreenScale(Opal::ScreenScale());
    }
};

// Runs frames of `ms` each; returns the Update calls of the last one.
int RunFrames(TestApp& app, Opal::FrameTimer& timer, Recorder& r, int frames, uint32_t ms)
{
    // The count is taken again at the start of every frame, so the result covers the last frame
    // alone. With no frames it is 0.
    int before = r.updates;
    for (int i = 0; i < frames; ++i) {
        before = r.updates;
        g_now += ms;
        app.UpdateFrame(timer);
    }
    return r.updates - before;
}

// At speed 1 a step is 10 ms, so twenty 10 ms frames settle at one step each and an average of 10
// ms. The 1000 ms frame then counts as 200 ms: (7 * 10 + 200) / 8 = 33.75 ms, which UpdateF gets
// as 0.03375 seconds.
TEST_F(AppTest, StallIsCappedAndEntersTheAverageAsOneEighth)
{
    TestApp app;
    Recorder r;
    Opal::FrameTimer timer(1.0f, g_now);
    EXPECT_EQ(RunFrames(app, timer, r, 20, 10), 1);
    EXPECT_FLOAT_EQ(r.updateF.back(), 0.01f);
    const int stalled = RunFrames(app, timer, r, 1, 1000);
    // Uncapped, 1000 ms would be 100 steps of 10 ms.
    EXPECT_LE(stalled, 20);
    EXPECT_FLOAT_EQ(r.updateF.back(), (7 * 10.0f + 200.0f) / 8.0f / 1000.0f);
    // A backlog far beyond the cap: at most 20 steps in one frame.
    timer.fixedAccumulator = 5000.0f;
    // The accumulator holds 5000 ms plus this frame's 10, enough for 501 steps, yet 20 are run.
    EXPECT_EQ(RunFrames(app, timer, r, 1, 10), 20);
}

// A step is due every 10 / speed milliseconds. At 0.25 that is 40 ms, so 40 frames of 10 ms give
// 10 steps; at 0.05 it is 200 ms, so 200 frames give 10 as well. UpdateF keeps the same pace and
// still gets 0.01 seconds: slow speeds make calls rarer, not their time shorter.
TEST_F(AppTest, SlowSpeedsStepEveryTenOverSpeedMilliseconds)
{
    struct Case {
        float speed;
        int frames;
        int updates;
    };
    for (const Case c : {Case{0.25f, 40, 10}, Case{0.05f, 200, 10}}) {
        SCOPED_TRACE(c.speed);
        TestApp app;
        Recorder r;
        app.SetSpeed(c.speed);
        Opal::FrameTimer timer(c.speed, g_now);
        RunFrames(app, timer, r, c.frames, 10);
        // One step either way is allowed, because sums of floating-point fractions may fall just
        // short of a step at the end.
        EXPECT_NEAR(r.updates, c.updates, 1);
        EXPECT_NEAR(static_cast<int>(r.updateF.size()), c.updates, 1);
        for (float s : r.updateF)
            EXPECT_FLOAT_EQ(s, 0.01f);
    }
}

TEST_F(AppTest, ShutdownInsideUpdateSkipsTheRestOfTheFrame)
{
    TestApp app;
    Recorder r;
    Opal::FrameTimer timer(1.0f, g_now);
    // Together with the 10 ms frame this is a backlog of 160 ms, 16 steps at speed 1. One Update
    // in the end therefore shows that the step loop itself stopped, and not that there was nothing
    // left to do.
    timer.fixedAccumulator = 150.0f;
    r.onUpdate = [&] { app.Shutdown(); };
    g_now += 10;
    app.UpdateFrame(timer);
    EXPECT_EQ(r.updates, 1);
    EXPECT_TRUE(r.updateF.empty());
    EXPECT_EQ(r.draws, 0);
}

TEST_F(AppTest, ProcessEventsTable)
{
    Opal::ScreenScale scale;
    // Window positions become game positions by taking off the offset and dividing by the scale:
    // (100 - 160) / 0.9375 = -64 and 300 / 0.9375 = 320. The button rows use x = 160, which maps
    // to 0.
    scale.scaleX = scale.scaleY = 0.9375f;
    scale.offsetX = 160.0f;
    Opal::SetScreenScale(scale);
    struct Case {
        const char* name;
        KWindowEvent event;
        bool touchMode;
        std::vector<std::string> expected;
    };
    // Fills in a whole event, so a row names just the fields that matter to it. Buttons are
    // numbered 1 left, 2 right and 3 middle on the way in. Listeners get 1, -1 and 3, and a double
    // click doubles the first two to 2 and -2.
    auto make = [](int type, int x, int y, int button = 0, int wheel = 0, int key = K_VK_NONE) {
        KWindowEvent e;
        e.type = type;
        e.x = x;
        e.y = y;
        e.button = button;
        e.wheelDelta = wheel;
        e.keyCode = key;
        return e;
    };
    KWindowEvent character = make(K_EVENT_UNICHAR, 0, 0);
    character.character = 0x263A;
    // An empty expected list means that the event reaches no listener. Wheel movement is counted
    // in units of 120 and cut towards zero: -240 gives -2 and 170 gives 1. The character 0x263A is
    // 9786 in decimal.
    const Case cases[] = {
        {"move maps through the scale", make(K_EVENT_MOUSEMOVE, 100, 300), false, {"move -64,320"}},
        {"right button down", make(K_EVENT_MOUSEDOWN, 160, 0, 2), false, {"down 0,0 -1"}},
        {"middle button up", make(K_EVENT_MOUSEUP, 160, 0, 3), false, {"up 3"}},
        {"fourth button ignored", make(K_EVENT_MOUSEUP, 160, 0, 4), false, {}},
        {"left double click", make(K_EVENT_DBLCLICK, 160, 0, 1), false, {"down 0,0 2"}},
        {"right double click", make(K_EVENT_DBLCLICK, 160, 0, 2), false, {"down 0,0 -2"}},
        {"middle double click ignored", make(K_EVENT_DBLCLICK, 160, 0, 3), false, {}},
        {"wheel", make(K_EVENT_WHEEL, 0, 0, 0, -240), false, {"wheel -2"}},
        {"wheel truncates", make(K_EVENT_WHEEL, 0, 0, 0, 170), false, {"wheel 1"}},
        {"touch mode ignores the wheel", make(K_EVENT_WHEEL, 0, 0, 0, -240), true, {}},
        {"enter alone is a key", make(K_EVENT_KEYDOWN, 0, 0, 0, 0, K_VK_RETURN), false, {"key 7"}},
        {"character", character, false, {"char 9786"}},
        {"escape back", make(K_EVENT_CONTEXTMENU, 0, 0, 0, 0, K_VK_ESCAPE), false, {"system 1"}},
        {"system request", make(K_EVENT_BACK_REQUEST, 0, 0), false, {"system 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestApp app;
        Recorder r;
        app.touchMode = c.touchMode;
        // OnWindowEvent takes a pointer to a changeable event, so it gets a copy and the table row
        // stays as it is.
        KWindowEvent e = c.event;
        EXPECT_TRUE(app.OnWindowEvent(&e));
        // The first call has something to handle in every row, also where the listener hears
        // nothing: an ignored event is still queued and is dropped when its turn comes. The second
        // call shows that it was a single entry.
        EXPECT_TRUE(app.ProcessEvents());
        EXPECT_FALSE(app.ProcessEvents());
        EXPECT_EQ(r.log, c.expected);
    }
}

// An edit box with the keyboard tells the application through the host it
// installed: the first escape ends the typing, the second goes back.
TEST_F(AppTest, EscapeWhileTypingEndsTheTextInputAndDoesNotLeaveTheScreen)
{
    TestApp app;
    Recorder r;
    // The test installs no host itself. Making the application is what puts one in place, and its
    // key question is answered by the application's own IsKeyHeld.
    Opal::TextInputHost* host = Opal::GetInstalledTextInputHost();
    ASSERT_NE(host, nullptr);
    app.held.insert(K_VK_L_CONTROL);
    EXPECT_TRUE(host->IsKeyDown(K_VK_L_CONTROL));
    host->SetTextInputActive(true);  // what an edit box does when it gets the focus
    KWindowEvent escape;
    escape.type = K_EVENT_CONTEXTMENU;
    escape.keyCode = K_VK_ESCAPE;
    // Both rounds send the same escape. The first is used up by ending the text input and leaves
    // no trace in the log, so the single "system 1" at the end comes from the second.
    for (int i = 0; i < 2; ++i) {
        KWindowEvent e = escape;
        EXPECT_TRUE(app.OnWindowEvent(&e));
        EXPECT_TRUE(app.ProcessEvents());
    }
    EXPECT_FALSE(app.IsTextInputActive());
    EXPECT_EQ(r.log, std::vector<std::string>{"system 1"});
}

// The scale of 2 and offset of 10 make window and game positions differ, so a release sent at an
// unconverted position would show up. Window (76, 42) is game (33, 21), which lies inside the 100
// by 100 widget.
TEST_F(AppTest, PointerLeavingWithButtonsHeldReleasesThemAtTheLastGamePosition)
{
    Opal::ScreenScale scale;
    scale.scaleX = scale.scaleY = 2.0f;
    scale.offsetX = 10.0f;
    Opal::SetScreenScale(scale);
    testsupport::CallLog calls;  // outlives the widget, which records its removal
    TestApp app;
    Opal::WidgetManager* widgets = app.GetWidgetManager();
    ASSERT_NE(widgets, nullptr);
    widgets->AsWidget().SetWidth(400);
    widgets->AsWidget().SetHeight(300);
    widgets->AddChild(new testsupport::RecordingWidget(&calls, "w", 0, 0, 100, 100), true);
    Recorder r;
    auto button = [&](int type, int which) {
        KWindowEvent e;
        e.type = type;
        e.x = 10 + 2 * 33;  // game (33, 21)
        e.y = 2 * 21;
        e.button = which;
        app.OnWindowEvent(&e);
        app.ProcessEvents();
    };
    // Nothing held: leaving queues nothing.
    EXPECT_TRUE(app.OnWindowMessage(nullptr, KWM_MOUSELEAVE, 0, 0));
    EXPECT_FALSE(app.ProcessEvents());

    button(K_EVENT_MOUSEDOWN, 1);
    button(K_EVENT_MOUSEDOWN, 2);
    // Both bits must be set before the pointer leaves, otherwise the releases checked below would
    // have nothing to undo.
    ASSERT_EQ(widgets->GetPressedButtons(), Opal::kButtonLeft | Opal::kButtonRight);
    r.log.clear();
    EXPECT_TRUE(app.OnWindowMessage(nullptr, KWM_MOUSELEAVE, 0, 0));
    // A single call delivers both releases. Right is reported as -1 and left as 1, the same signs
    // as for real button events.
    EXPECT_TRUE(app.ProcessEvents());
    EXPECT_EQ(r.log, (std::vector<std::string>{"up -1", "up 1"}));  // right before left
    EXPECT_EQ(widgets->GetPressedButtons(), 0);
    EXPECT_EQ(widgets->GetLastMouseX(), 33);
    EXPECT_EQ(widgets->GetLastMouseY(), 21);
    // A paint message is the window's own business.
    EXPECT_FALSE(app.OnWindowMessage(nullptr, KWM_PAINT, 0, 0));
}

// The application starts in full screen, so a toggle asks for windowed mode, which is recorded as
// true. Its switches change nothing, and for that reason the second toggle asks for windowed mode
// again and not for full screen.
TEST_F(AppTest, WindowModeRequestsSwitchOnce)
{
    TestApp app;
    Recorder r;
    KWindowEvent enter;
    enter.type = K_EVENT_KEYDOWN;
    enter.keyCode = K_VK_RETURN;

    app.held = {K_VK_R_CONTROL};
    app.OnWindowEvent(&enter);
    app.ProcessEvents();
    EXPECT_EQ(app.switches, (std::vector<bool>{true}));  // full screen -> windowed

    app.held.clear();
    app.switches.clear();
    EXPECT_FALSE(app.OnWindowMessage(nullptr, KWM_COMMAND, kFullscreenCommand, 0));  // Alt+Enter, handled
    app.ProcessEvents();
    EXPECT_EQ(app.switches, (std::vector<bool>{true}));

    // The request carries the wanted mode: asking for the current mode asks
    // for that mode, not for a toggle.
    app.switches.clear();
    app.SetWindowedFlag(true);
    app.SetWindowed(true);
    app.ProcessEvents();
    // The application is already windowed here and the request still arrives at SwitchScreenMode.
    // Doing nothing when the mode is the same is left to the switch itself.
    EXPECT_EQ(app.switches, (std::vector<bool>{true}));
    EXPECT_TRUE(r.log.empty());
}

// An application whose switches succeed, as a window's do; the window
// takes the presses armed for a switch while it makes it (it pumps its
// messages then), before the mode has changed.
class SwitchingApp : public TestApp {
public:
    // Works on the inherited m_windowed and reports it through IsWindowed. TestApp's own flag is
    // private and plays no part here.
    explicit SwitchingApp(bool windowed) { m_windowed = windowed; }
    bool IsWindowed() const override { return m_windowed; }
    void SwitchScreenMode(bool windowed) override
    {
        // A request for the current mode is not recorded. That is why "mm" from windowed mode
        // counts one switch and "m" from full screen counts none.
        if (windowed == m_windowed)
            return;
        // These presses must come before m_windowed changes, since they test that a toggle goes by
        // the mode being switched to and not by the one still reported. The loop uses the count
        // up, so later switches in the same run get no further presses.
        for (; pressesDuringSwitch > 0; --pressesDuringSwitch)
            EXPECT_FALSE(OnWindowMessage(nullptr, KWM_COMMAND, kFullscreenCommand, 0));
        switches.push_back(windowed);
        m_windowed = windowed;
    }
    int pressesDuringSwitch = 0;
};

// Every way in to a toggle asks for the opposite of the mode the toggle
// before it asked for, also while those requests still wait in the queue:
// quick presses each count, and an even number of them ends where it
// started. 'a' is Alt+Enter (or F10), 'c' Ctrl+Enter, 'm' the maximise box
// (it asks for full screen), 't' a direct toggle (the options window's
// tick), 'p' Alt+Enter taken while the next switch is being made, '|' lets
// the queue be handled.
TEST_F(AppTest, QuickTogglesEachCountBeforeTheirSwitchesAreMade)
{
    struct Case {
        bool windowed;
        const char* presses;
        bool windowedAfter;
        std::size_t switches;
    };
    // Two rows traced: "ma" from windowed mode asks for full screen, then for the opposite of that
    // request, so it makes two switches and ends windowed. In "apa" both 'a' presses queue full
    // screen and then windowed; the armed press arrives during the first switch and asks for the
    // opposite of the last request, full screen, which makes three.
    const Case cases[] = {
        {true, "aa", true, 2},       {false, "aaaa", false, 4}, {true, "aaa", false, 3}, {true, "cc", true, 2},
        {true, "ac", true, 2},       {true, "ca", true, 2},     {true, "tat", false, 3}, {true, "a|a", true, 2},
        {true, "aa|a|aaa", true, 6}, {true, "mm", false, 1},    {true, "ma", true, 2},   {false, "m", false, 0},
        {true, "acatacat", true, 8}, {true, "ap", true, 2},     {false, "app", true, 3}, {true, "apa", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.windowed ? "windowed: " : "full screen: ") + c.presses);
        SwitchingApp app(c.windowed);
        Recorder r;
        for (const char* p = c.presses; *p != '\0'; ++p) {
            KWindowEvent enter;
            enter.type = K_EVENT_KEYDOWN;
            enter.keyCode = K_VK_RETURN;
            switch (*p) {
            case 'a': EXPECT_FALSE(app.OnWindowMessage(nullptr, KWM_COMMAND, kFullscreenCommand, 0)); break;
            case 'c':
                // Control is let go again before the queue is handled, so these rows pass only if
                // the key is looked up when the event arrives, not when its turn comes.
                app.held = {K_VK_L_CONTROL};
                EXPECT_TRUE(app.OnWindowEvent(&enter));
                app.held.clear();
                break;
            case 'm': (void)app.OnWindowMessage(nullptr, KWM_SIZE, KSIZE_MAXIMIZED, 0); break;
            case 't': app.ToggleWindowed(); break;
            // Nothing is pressed yet: this arms one press, which SwitchScreenMode sends once the
            // queue is handled.
            case 'p': ++app.pressesDuringSwitch; break;
            default:
                // With the queue empty, the mode asked for and the mode in force must agree again.
                while (app.ProcessEvents()) {}
                EXPECT_EQ(app.IsWindowedWanted(), app.IsWindowed());
                break;
            }
        }
        // An armed press has not happened at this point, so the mode asked for is not final yet.
        // After "ap" from windowed mode it is still full screen here and windowed once the queue
        // has run.
        if (std::string(c.presses).find('p') == std::string::npos) {
            EXPECT_EQ(app.IsWindowedWanted(), c.windowedAfter) << "the mode asked for";
        }
        while (app.ProcessEvents()) {}
        EXPECT_EQ(app.IsWindowed(), c.windowedAfter);
        EXPECT_EQ(app.IsWindowedWanted(), c.windowedAfter);
        EXPECT_EQ(app.switches.size(), c.switches);
        EXPECT_TRUE(r.log.empty()) << "a toggle is no key for the listeners";
    }
}

// A switch the window refuses leaves the mode as it was, and the next press
// asks for the other mode again.
TEST_F(AppTest, ARefusedSwitchLeavesTheNextToggleAskingForTheOtherMode)
{
    TestApp app;  // its switches change nothing: the window stays in full screen
    // With no request waiting, the wanted mode is simply the present one.
    ASSERT_FALSE(app.IsWindowedWanted());
    app.ToggleWindowed();
    EXPECT_TRUE(app.IsWindowedWanted());
    while (app.ProcessEvents()) {}
    EXPECT_FALSE(app.IsWindowedWanted()) << "nothing waits: the mode the window is in";
    app.ToggleWindowed();
    EXPECT_TRUE(app.IsWindowedWanted());
}

// Follows one application through a long series of keys, so each step builds on the state left by
// those before it. The log is never cleared: a key the overlay takes leaves it unchanged, and a
// key passed on adds one entry.
TEST_F(AppTest, DebugKeysOnlyWithTheOverlayOn)
{
    TestApp app;
    Recorder r;
    KWindowEvent f1;
    f1.type = K_EVENT_KEYDOWN;
    f1.keyCode = K_VK_F1;
    app.OnWindowEvent(&f1);
    app.ProcessEvents();
    EXPECT_EQ(r.log, (std::vector<std::string>{"key 10"}));

    KWindowEvent d;
    d.type = K_EVENT_KEYDOWN;
    // Control with the fourth letter key, D, turns the overlay on. The same F1 that went to the
    // listener a moment ago is from here on a debug key.
    d.keyCode = K_VK_A + 3;
    app.held = {K_VK_L_CONTROL};
    app.OnWindowEvent(&d);
    app.ProcessEvents();
    EXPECT_TRUE(app.IsDebugInfoShown());
    app.held.clear();

    KWindowEvent f4 = f1;
    f4.keyCode = K_VK_F1 + 3;
    // The speed starts at 1, so three presses of F4 go through the whole round and end where it
    // began.
    const float speeds[] = {0.25f, 0.05f, 1.0f};
    for (float expected : speeds) {
        app.OnWindowEvent(&f4);
        app.ProcessEvents();
        EXPECT_FLOAT_EQ(app.GetSpeed(), expected);
    }
    app.OnWindowEvent(&f1);
    app.ProcessEvents();
    EXPECT_EQ(r.log, (std::vector<std::string>{"key 10"}));

    // Every debug key with the overlay on; keys outside the table reach the
    // listeners. Without a window there is no overlay font to make, no
    // message box and no screenshot, but each key is taken all the same.
    auto press = [&](int function) {
        KWindowEvent e;
        e.type = K_EVENT_KEYDOWN;
        e.keyCode = K_VK_F1 + function - 1;
        app.OnWindowEvent(&e);
        app.ProcessEvents();
    };
    struct Case {
        int function;
        int page;
        bool mouse;
        bool profiling;
        bool gameThread;
        std::vector<std::string> log;
    };
    const std::string f5 = "key " + std::to_string(K_VK_F1 + 4);
    const std::string f10 = "key " + std::to_string(K_VK_F1 + 9);
    // Each row gives the full state after its key, not the change. F1 moves through three pages
    // (1, 2, 0), while F2, F3 and F12 flip profiling, mouse information and the game thread. F11
    // alters none of these and still stays out of the log; F5 and F10 are passed on. A row that is
    // moved or added changes what the rows after it must expect.
    const Case cases[] = {
        {1, 2, false, false, true, {"key 10"}},
        {1, 0, false, false, true, {"key 10"}},
        {3, 0, true, false, true, {"key 10"}},
        {2, 0, true, true, true, {"key 10"}},
        {2, 0, true, false, true, {"key 10"}},
        {11, 0, true, false, true, {"key 10"}},
        {12, 0, true, false, false, {"key 10"}},
        {5, 0, true, false, false, {"key 10", f5}},
        {10, 0, true, false, false, {"key 10", f5, f10}},
        {3, 0, false, false, false, {"key 10", f5, f10}},
        {12, 0, false, false, true, {"key 10", f5, f10}},
    };
    EXPECT_EQ(app.GetDebugPage(), 1);  // the F1 above: the table goes on from there
    for (const Case& c : cases) {
        SCOPED_TRACE("F" + std::to_string(c.function));
        press(c.function);
        EXPECT_EQ(app.GetDebugPage(), c.page);
        EXPECT_EQ(app.IsMouseInfoShown(), c.mouse);
        EXPECT_EQ(Opal::Profiler::IsRunning(), c.profiling);
        EXPECT_EQ(app.IsUsingGameThread(), c.gameThread);
        EXPECT_EQ(r.log, c.log);
    }
    EXPECT_EQ(app.GetDebugFont(), nullptr);

    // Outside debug mode the keys are the listeners' even with the overlay on.
    app.SetDebugMode(false);
    press(1);
    // The page was 0 after the table and has not moved, so the key was passed on without also
    // being acted on.
    EXPECT_EQ(app.GetDebugPage(), 0);
    EXPECT_EQ(r.log.back(), "key 10");
}

TEST_F(AppTest, DeferredDeleteTwiceDeletesOnce)
{
    // Counts its deletions, so a second delete is seen in any build.
    struct Counted : OpalAnimation::DisplayObject {
        explicit Counted(int& deletions) : count(deletions) {}
        ~Counted() override { ++count; }
        // The counter lives outside the object, so it can still be read after the object is gone.
        int& count;
    };
    TestApp app;
    int parentDeletions = 0;
    int childDeletions = 0;
    auto* parent = new Counted(parentDeletions);
    auto* child = new Counted(childDeletions);
    parent->AddChild(child, true);
    app.DeferredDelete(child);
    app.DeferredDelete(child);
    // The child is now on the list twice and also hangs under a parent on the same list. Whatever
    // the order of the deletes, each counter has to end at 1.
    app.DeferredDelete(parent);
    EXPECT_EQ(childDeletions + parentDeletions, 0);  // nothing before the end of the frame
    app.ProcessDeferredDeletes();
    EXPECT_EQ(childDeletions, 1);
    EXPECT_EQ(parentDeletions, 1);
    // A second pass must find the list empty; entries left over from the first would point at
    // deleted objects.
    app.ProcessDeferredDeletes();
    EXPECT_EQ(childDeletions, 1);
    EXPECT_EQ(parentDeletions, 1);
}

// Gives each test its own game folder and user data folder inside a temporary one. The order in
// SetUp matters: XDG_DATA_HOME is set before the user data folder is asked for, so that the real
// settings of whoever runs the tests are not touched. TearDown clears the path rules before the
// temporary folder is let go, and the base fixture comes last.
class SettingsTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_folder = std::make_unique<TempFolder>("app");
        m_root = m_folder->path();
        const char* old = getenv("XDG_DATA_HOME");
        // Copied at once, because the pointer from getenv may no longer hold the old text after
        // setenv. The separate flag tells a variable that was empty from one that was not set, and
        // TearDown restores each as it was.
        m_oldData = old ? old : "";
        m_hadData = old != nullptr;
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        std::filesystem::create_directories(m_root + "/game/properties");
        KResource::initialize();
        KPathRules::setGameFolder((m_root + "/game").c_str());
        m_user = std::string(Opal::GetUserDataFolder().c_str());
        std::filesystem::create_directories(m_user);
        KPathRules::setUserDataFolder(m_user.c_str());
    }
    void TearDown() override
    {
        KPathRules::setGameFolder("");
        KPathRules::setUserDataFolder("");
        if (m_hadData)
            setenv("XDG_DATA_HOME", m_oldData.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        m_folder.reset();
        AppTest::TearDown();
    }
    // Replaces any earlier text. The stream is a temporary that closes at the end of the
    // statement, so the file is complete when the next line reads it.
    void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    std::unique_ptr<TempFolder> m_folder;
    std::string m_root, m_user, m_oldData;
    bool m_hadData = false;
};

// Three outcomes in one load: MusicVolume is in both files and the user's 30 wins over 80,
// SfxVolume is in the defaults alone and stays 70, and IsWindowed is written as an integer, so no
// boolean of that name appears.
TEST_F(SettingsTest, UserFileOverridesDefaultsAndWrongTypesCountAsAbsent)
{
    Write(m_root + "/game/properties/settings.xml",
          "<Properties><Integer id=\"MusicVolume\" value=\"80\"/><Integer id=\"SfxVolume\" value=\"70\"/>"
          "</Properties>");
    Write(m_user + "settings.xml",
          "<Properties><Integer id=\"MusicVolume\" value=\"30\"/><Integer id=\"IsWindowed\" value=\"1\"/>"
          "</Properties>");
    TestApp app;
    app.LoadSettings();
    Opal::Properties* s = app.GetSettings();
    EXPECT_EQ(s->GetIntegerOr("MusicVolume", 0), 30);
    EXPECT_EQ(s->GetIntegerOr("SfxVolume", 0), 70);
    EXPECT_EQ(s->Booleans().count("IsWindowed"), 0u);
}

// A number of the user's settings that states no value the shell can use
// (empty, junk, an exponent, a base prefix, past the int range, or outside
// the setting's own range) is named with the file, the entry and the text as
// written, and left out: the default stays, the rest of the file is read, and
// what is saved back is the default, never a made-up 0.
TEST_F(SettingsTest, ASettingThatStatesNoUsableValueIsNamedAndTheDefaultStaysAndIsSaved)
{
    Write(m_root + "/game/properties/settings.xml",
          "<Properties><Integer id=\"MusicVolume\" value=\"80\"/><Integer id=\"SfxVolume\" value=\"70\"/>"
          "<Integer id=\"RunCount\" value=\"5\"/></Properties>");
    const char* kUnreadable = ", which the reader cannot read";
    const char* kPast = ", past the int range";
    // One row is one entry in the user's file. UserProfile has no default, so a refused value
    // leaves the key absent, and the fallback -1 shows it. The top of the RunCount range is one
    // below the largest int, so an accepted count can still go up by one without overflow.
    struct Case {
        const char* key;
        const char* text;
        int value;         // the value the shell uses; -1: none (the key is absent)
        const char* kind;  // the line's word; none: no line
        const char* why;
    } cases[] = {
        {"MusicVolume", "30", 30, nullptr, nullptr},
        {"MusicVolume", " 30", 30, nullptr, nullptr},
        {"MusicVolume", "-0", 0, nullptr, nullptr},
        {"MusicVolume", "7O", 80, "integer", kUnreadable},
        {"MusicVolume", "0x10", 80, "integer", kUnreadable},
        {"MusicVolume", "", 80, "integer", nullptr},  // "has no value"
        {"SfxVolume", "1e2", 70, "integer", kUnreadable},
        {"SfxVolume", "150", 70, "setting", ", outside 0..100"},
        {"MusicVolume", "-5", 80, "setting", ", outside 0..100"},
        {"UserProfile", "abc", -1, "integer", kUnreadable},
        {"RunCount", "99999999999", 5, "integer", kPast},
        {"RunCount", "2147483647", 5, "setting", ", outside 0..2147483646"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " '" + c.text + "'");
        // The boolean stands after the entry under test, so finding it shows that reading went on
        // past a refused value.
        Write(m_user + "settings.xml", std::string("<Properties><Integer id=\"") + c.key + "\" value=\"" + c.text +
                                           "\"/><Boolean id=\"CustomCursor\" value=\"true\"/></Properties>");
        testsupport::LogCapture log;
        TestApp app;
        app.LoadSettings();
        Opal::Properties* s = app.GetSettings();
        EXPECT_EQ(s->GetIntegerOr(c.key, -1), c.value);
        EXPECT_TRUE(s->GetBoolean("CustomCursor", false)) << "the rest of the file is read";
        // For the text 7O, which ends in the letter O, the line after the path reads: the integer
        // 'MusicVolume' is 7O, which the reader cannot read; the entry is left out. Rows without a
        // kind build a line that must not occur.
        const std::string line =
            "ERROR: " + m_user + "settings.xml: the " + (c.kind ? c.kind : "") + " '" + c.key + "' " +
            (c.text[0] == '\0' ? std::string("has no value") : std::string("is ") + c.text + (c.why ? c.why : "")) +
            "; the entry is left out";
        EXPECT_EQ(log.count(line), c.kind != nullptr ? 1 : 0) << log.text();
        // The line above must occur word for word; this count makes sure that no other entry was
        // left out along with it.
        EXPECT_EQ(log.count("the entry is left out"), c.kind != nullptr ? 1 : 0) << log.text();
        // Saved back: what the table holds (the volumes are the managers').
        ASSERT_TRUE(app.SaveSettings());
        // A fresh application reads the saved file back together with the defaults. For
        // UserProfile that must give -1 again, so saving has not turned an absent key into a
        // number.
        if (std::string(c.key) != "MusicVolume" && std::string(c.key) != "SfxVolume") {
            TestApp reader;
            reader.LoadSettings();
            EXPECT_EQ(reader.GetSettings()->GetIntegerOr(c.key, -1), c.value);
        }
    }
}

// Both forms set the same key to different numbers, 800 in XML and 640 in JSON, so the value read
// tells which file was used.
TEST_F(SettingsTest, PropertiesPreferTheXmlForm)
{
    Write(m_root + "/game/properties/properties.xml",
          "<Properties><Integer id=\"ScreenWidth\" value=\"800\"/></Properties>");
    Write(m_root + "/game/properties/properties.json", "{\"ScreenWidth\": 640}");
    TestApp app;
    EXPECT_TRUE(app.LoadProperties());
    EXPECT_EQ(app.GetProperties()->GetIntegerOr("ScreenWidth", 0), 800);
    std::filesystem::remove(m_root + "/game/properties/properties.xml");
    std::filesystem::remove(m_root + "/game/properties/properties.json");
    // A new application, so nothing loaded earlier can stand in for the missing files.
    TestApp none;
    EXPECT_FALSE(none.LoadProperties());
}

// Both ends of 1..16384 are allowed, and each dimension is judged alone. A refused or absent one
// keeps its design size, 1024 wide or 768 high. The last row refuses both and looks for the line
// about the height.
TEST_F(SettingsTest, GameSizesOutsideTheWindowRangeAreRefusedAndTheDesignSizeKept)
{
    struct Case {
        const char* properties;
        int width;
        int height;
        const char* line;
    } cases[] = {
        {"{\"ScreenWidth\": 800, \"ScreenHeight\": 600}", 800, 600, nullptr},
        {"{\"ScreenWidth\": 16384, \"ScreenHeight\": 1}", 16384, 1, nullptr},
        {"{}", 1024, 768, nullptr},
        {"{\"ScreenWidth\": 2147483647}", 1024, 768, "ScreenWidth 2147483647 is outside 1..16384"},
        {"{\"ScreenHeight\": 16385}", 1024, 768, "ScreenHeight 16385 is outside 1..16384"},
        {"{\"ScreenWidth\": 0, \"ScreenHeight\": -5}", 1024, 768, "ScreenHeight -5 is outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        Write(m_root + "/game/properties/properties.json", c.properties);
        TestApp app;
        testsupport::LogCapture log;
        ASSERT_TRUE(app.LoadProperties());
        // The sizes are taken from the loaded properties at this call, so it has to follow
        // LoadProperties. The log capture is already running by then and sees the refusals.
        app.ReadSizes();
        EXPECT_EQ(app.GetGameWidth(), c.width);
        EXPECT_EQ(app.GetGameHeight(), c.height);
        if (c.line != nullptr) {
            EXPECT_TRUE(log.contains(c.line));
        } else {
            EXPECT_FALSE(log.contains("is outside"));
        }
    }
}

// Volumes are stored as whole percent with the fraction cut off: 0.999 becomes 99, not 100, and
// 0.5 becomes 50.
TEST_F(SettingsTest, SaveTruncatesVolumesAndReportsFailure)
{
    TestApp app;
    app.GetMusicManager()->SetMasterVolume(0.999f);
    app.GetSoundManager()->SetMasterVolume(0.5f);
    ASSERT_TRUE(app.SaveSettings());
    TestApp reader;
    reader.LoadSettings();
    EXPECT_EQ(reader.GetSettings()->GetIntegerOr("MusicVolume", 0), 99);
    EXPECT_EQ(reader.GetSettings()->GetIntegerOr("SfxVolume", 0), 50);
    // The fallback is false, so the true seen here was really read from the saved file.
    EXPECT_TRUE(reader.GetSettings()->GetBoolean("UseGameThread", false));

    // A folder where the file should be: the save fails, says so, and the
    // folder is untouched.
    std::filesystem::remove(m_user + "settings.xml");
    // The saved file had to be removed first, since a folder cannot be made under a name that a
    // regular file holds.
    std::filesystem::create_directories(m_user + "settings.xml");
    testsupport::LogCapture log;
    EXPECT_FALSE(app.SaveSettings());
    EXPECT_TRUE(log.contains("SaveSettings"));
    EXPECT_TRUE(std::filesystem::is_directory(m_user + "settings.xml"));
}

}  // namespace

namespace {

// The local time zone for one test.
class TimeZone {
public:
    // Sets the zone for as long as the object lives. The old value is copied before setenv can
    // overwrite it, and tzset makes the C library take up the change, here and again in the
    // destructor.
    explicit TimeZone(const char* zone)
    {
        const char* old = getenv("TZ");
        m_had = old != nullptr;
        m_old = old ? old : "";
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone()
    {
        // A variable that was not set is removed again; setting it to an empty text would be a
        // different state.
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

// Sizes come in as KB and are shown as MB: 4096 in total less 3072 available leaves 1024 used. Of
// 400 primitives 300 are batched, which is 75 percent and leaves 100 unbatched. The text between
// the carets at the start of a line is its colour in hexadecimal.
TEST(DebugOverlayText, InformationLinesCarryTheirColoursAndFigures)
{
    TimeZone utc("UTC");
    Opal::DebugInfoFacts f;
    f.version = "1.2.3";
    f.now = 1797191864;  // Sun Dec 13 19:57:44 2026 UTC
    f.windowed = true;
    f.renderKind = 1;
    f.gameThread = true;
    f.clientWidth = 1280;
    f.clientHeight = 720;
    f.bitDepth = 32;
    f.monitorWidth = 1920;
    f.monitorHeight = 1080;
    f.refreshRate = 60;
    f.rendererName = "llvmpipe (LLVM 15.0.6, 256 bits)";
    f.osName = "Debian GNU/Linux 12 (bookworm)";
    f.osVersion = "6.1.0 ";
    f.videoTotalKB = 4 * 1024 * 1024;
    f.videoAvailableKB = 3 * 1024 * 1024;
    f.primitives = 400;
    f.batchedPrimitives = 300;
    const std::vector<KString> expected = {
        "^FFFFFF^Game Version: 1.2.3, Current Time: Sun Dec 13 19:57:44 2026",
        "^FFFF00^Windowed OpenGL [MultiThreaded]",
        "^FFFF00^BackBuffer: 1280x720x32  DisplayMode: 1920x1080 @ 60Hz",
        "^FF8000^llvmpipe (LLVM 15.0.6, 256 bits)",
        "^FF00FF^Debian GNU/Linux 12 (bookworm) 6.1.0 ",
        "^00FF80^Video Memory: [1024 MB] Used / [3072 MB] Avail / [4096 MB] Total",
        "^b0b0b0^Primitives Drawn: [ 400 ] Batched:  300 [75%] UnBatched:  100 [25%]",
    };
    EXPECT_EQ(Opal::BuildDebugInfoLines(f), expected);
}

TEST(DebugOverlayText, DeviceThreadingAndEmptyCountersTable)
{
    TimeZone utc("UTC");
    struct Case {
        const char* name;
        bool windowed;
        int kind;
        bool gameThread;
        uint32_t total, available, drawn, batched;
        const char* device;
        const char* memory;
        const char* primitives;
    };
    // The first row has nothing drawn, and both shares must be 0 percent without a division by
    // zero. In the second, 4096 KB free of 1024 would make the used amount wrap around in unsigned
    // arithmetic, so it is held at 0, and 12 batched of 10 drawn is held at 10. An unknown device
    // has an empty name, which leaves two spaces in the line.
    const Case cases[] = {
        {"full screen, Direct3D 9, one thread, nothing drawn", false, 3, false, 0, 0, 0, 0,
         "^FFFF00^Fullscreen DX9 [SingleThreaded]", "^00FF80^Video Memory: [0 MB] Used / [0 MB] Avail / [0 MB] Total",
         "^b0b0b0^Primitives Drawn: [ 0 ] Batched:  0 [0%] UnBatched:  0 [0%]"},
        {"unknown device, more free than the total, more batched than drawn", true, 0, true, 1024, 4096, 10, 12,
         "^FFFF00^Windowed  [MultiThreaded]", "^00FF80^Video Memory: [0 MB] Used / [4 MB] Avail / [1 MB] Total",
         "^b0b0b0^Primitives Drawn: [ 10 ] Batched:  10 [100%] UnBatched:  0 [0%]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opal::DebugInfoFacts f;
        f.windowed = c.windowed;
        f.renderKind = c.kind;
        f.gameThread = c.gameThread;
        f.videoTotalKB = c.total;
        f.videoAvailableKB = c.available;
        f.primitives = c.drawn;
        f.batchedPrimitives = c.batched;
        const std::vector<KString> lines = Opal::BuildDebugInfoLines(f);
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[1], c.device);
        EXPECT_EQ(lines[5], c.memory);
        EXPECT_EQ(lines[6], c.primitives);
    }
}

// A day below ten is padded with a space, not a zero, to keep the column width.
TEST(DebugOverlayText, LocalTimePadsTheDayAndFollowsTheZone)
{
    {
        TimeZone utc("UTC");
        EXPECT_EQ(Opal::FormatLocalTime(1772694489), "Thu Mar  5 07:08:09 2026");
    }
    // In this notation the sign counts hours west of Greenwich, so UTC-2 is two hours ahead and
    // 07:08:09 becomes 09:08:09. The UTC object above sits in its own block so that it is undone
    // before this one starts.
    TimeZone east("UTC-2");
    EXPECT_EQ(Opal::FormatLocalTime(1772694489), "Thu Mar  5 09:08:09 2026");
}

TEST(DebugOverlayText, MouseLines)
{
    EXPECT_EQ(Opal::BuildMouseInfoLines(-64, 320, "Draw FPS:  60 Hz"),
              (std::vector<KString>{"Mouse: -64, 320", "Draw FPS:  60 Hz"}));
}

TEST(AppAnalytics, NameIsTheTitleInLowerCaseWithUnderscores)
{
    // Every space becomes one underscore. Leading, trailing and double spaces are neither trimmed
    // nor merged, and an empty title gives an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"Dovang App", "dovang_app"}, {"Veltra", "veltra"}, {" Two  Spaces ", "_two__spaces_"}, {"", ""}};
    for (const auto& [title, name] : cases) {
        SCOPED_TRACE(title);
        EXPECT_EQ(Opal::AnalyticsName(title), name);
    }
}

TEST(AppLoopEnd, VertexCacheWarningAboveThreeQuarters)
{
    struct Case {
        int32_t bytes;
        const char* line;
        bool warning;
    };
    // Three quarters of 16384 KB is 12288 KB, or 12582912 bytes, and exactly that much gives no
    // warning yet. 13000000 bytes are 12695.3 KB, shown without the fraction and above the limit.
    // The usage line is logged in all three cases.
    const Case cases[] = {
        {0, "Max used vertex cache = 0 KB / [16384KB]", false},
        {12582912, "Max used vertex cache = 12288 KB / [16384KB]", false},
        {13000000, "Max used vertex cache = 12695 KB / [16384KB]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        testsupport::LogCapture log;
        Opal::LogVertexCacheUse(c.bytes);
        EXPECT_TRUE(log.contains(c.line)) << log.text();
        EXPECT_EQ(log.contains("WARNING: Max used vertex cache > 75 percent of 16384 KB"), c.warning);
    }
}

}  // namespace
