// SDL input pushed into a real window (run under xvfb-run) reaches a widget
// through the window layer and the widget manager.

#include "sources/opal/Animation/widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "tests/support/opal/RecordingWidget.h"
#include "tests/support/opal/TestEventRegistry.h"
#include "tests/support/opal/TestGameWindow.h"

using testsupport::CallLog;
using testsupport::RecordingWidget;

namespace {

// Stands in for the application's event dispatch: window events become the
// listener calls the manager receives (button 1 left, 2 right, 3 middle; a
// double click is code 2 or -2; 120 wheel units per step).
bool Dispatch(Opal::EventListener& listener, const KWindowEvent& e)
{
    // The right button becomes -1 and the middle one 3; other numbers count as left. A double
    // click doubles the code, so a right one gives -2, while the middle button keeps 3 because it
    // has no double-click code.
    const auto code = [](int button, bool twice) {
        const int base = button == 2 ? -1 : (button == 3 ? 3 : 1);
        return twice && base != 3 ? base * 2 : base;
    };
    switch (e.type) {
    case K_EVENT_MOUSEMOVE: listener.MouseMove(e.x, e.y); break;
    case K_EVENT_MOUSEDOWN: listener.MouseDown(e.x, e.y, code(e.button, false)); break;
    case K_EVENT_DBLCLICK: listener.MouseDown(e.x, e.y, code(e.button, true)); break;
    case K_EVENT_MOUSEUP: listener.MouseUp(e.x, e.y, code(e.button, false)); break;
    // Turns wheel units into steps: -240 units give -2.
    case K_EVENT_WHEEL: listener.MouseWheel(e.wheelDelta / 120); break;
    case K_EVENT_KEYDOWN: listener.KeyDown(e.keyCode); break;
    case K_EVENT_KEYUP: listener.KeyUp(e.keyCode); break;
    case K_EVENT_UNICHAR: listener.KeyChar(static_cast<uint32_t>(e.character)); break;
    default: break;
    }
    return true;
}

class WidgetInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion leaves SetUp early, so the manager is not created and the test body
        // is skipped. TearDown still runs, which is why it checks for a window first.
        ASSERT_TRUE(window.Open());
        manager = std::make_unique<Opal::WidgetManager>();
        manager->width = 1024;
        manager->height = 768;
        target = new RecordingWidget(&log, "w", 100, 100, 200, 100);
        target->wants_focus = true;
        manager->AddChild(target, true);
        // The handler captures this and uses the manager, so it has to be removed before the
        // manager is destroyed. TearDown does it in that order.
        window.window->setEventHandler([this](KWindowEvent* e) { return Dispatch(manager->Events(), *e); });
        window.Focus(true);
        // Handles the messages queued by opening and focusing the window before the test sends its
        // own input.
        window.window->processMessages();
    }
    void TearDown() override
    {
        if (window.window)
            window.window->setEventHandler(nullptr);
        manager.reset();
    }
    bool Logged(const std::string& call)
    {
        // Input arrives through the window's message queue, so the call pumps messages until the
        // entry shows up. It searches the whole log, so an equal entry from earlier would end the
        // wait at once.
        return window.PumpUntil([&] { return std::find(log.begin(), log.end(), call) != log.end(); });
    }

    testsupport::TestEventRegistry registry;
    testsupport::TestGameWindow window;
    CallLog log;
    std::unique_ptr<Opal::WidgetManager> manager;
    RecordingWidget* target = nullptr;
};

TEST_F(WidgetInput, PointerButtonsWheelKeysAndTextReachTheWidget)
{
    window.Motion(150, 120);
    ASSERT_TRUE(Logged("w:MouseMove(50,20)"));
    window.Button(150, 120, SDL_BUTTON_LEFT, true);
    window.Button(150, 120, SDL_BUTTON_LEFT, false);
    ASSERT_TRUE(Logged("w:MouseUp(50,20,1)"));
    window.Wheel(-2, 150, 120);
    ASSERT_TRUE(Logged("w:MouseWheel(-2)"));
    window.Key(SDL_SCANCODE_A, SDLK_a, true);
    window.Key(SDL_SCANCODE_A, SDLK_a, false);
    ASSERT_TRUE(Logged("w:KeyUp(25)"));
    // The two bytes are the UTF-8 form of one character and must arrive as a single KeyChar with
    // its code point, 233.
    window.Text("\xC3\xA9");  // U+00E9
    ASSERT_TRUE(Logged("w:KeyChar(233)"));
    // The waits above just look for single entries; this comparison pins the complete sequence,
    // including the focus change before the press.
    EXPECT_EQ(log, (CallLog{"w:MouseEnter()", "w:MouseMove(50,20)", "w:GotFocus()", "w:MouseDown(50,20)",
                            "w:MouseDown(50,20,1,1)", "w:MouseUp(50,20)", "w:MouseUp(50,20,1)", "w:MouseWheel(-2)",
                            "w:KeyDown(25)", "w:KeyUp(25)", "w:KeyChar(233)"}));
}

TEST_F(WidgetInput, DragOffAndRightDoubleClickThroughTheWindow)
{
    target->logMoves = false;
    window.Motion(150, 120);
    window.Button(150, 120, SDL_BUTTON_LEFT, true);
    // Leaves the widget with the left button held. The local point is 600 - 100 = 500 and 500 -
    // 100 = 400, far outside its 200 by 100 area, and the widget still gets the drag.
    window.Motion(600, 500, SDL_BUTTON_LMASK);
    window.Button(600, 500, SDL_BUTTON_LEFT, false);
    ASSERT_TRUE(Logged("w:MouseUp(500,400,1)"));
    EXPECT_EQ(log, (CallLog{"w:MouseEnter()", "w:GotFocus()", "w:MouseDown(50,20)", "w:MouseDown(50,20,1,1)",
                            "w:MouseDrag(500,400)", "w:MouseLeave()", "w:MouseUp(500,400)", "w:MouseUp(500,400,1)"}));
    // Cleared so that the next wait and search see just the double click.
    log.clear();
    window.Motion(110, 110);
    window.Button(110, 110, SDL_BUTTON_RIGHT, true, 2);
    window.Button(110, 110, SDL_BUTTON_RIGHT, false, 2);
    ASSERT_TRUE(Logged("w:MouseUp(10,10,-1)"));
    // The window's right double click reaches the manager as code -2 and the widget as button -1
    // with two clicks. Its place among the other entries is left open.
    EXPECT_NE(std::find(log.begin(), log.end(), "w:MouseDown(10,10,-1,2)"), log.end());
}

}  // namespace
