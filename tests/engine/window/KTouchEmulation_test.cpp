/*
 * Checks how mouse messages become touch events in touch mode, and which mouse events are
 * delivered along with them. TouchRun sends messages through dispatchWindowMessage and writes what
 * the handler receives into a text log, which the tests compare. A press gives the touch, a mouse
 * down and a move at once, while a release gives only the end of the touch; its mouse up waits in
 * the emulator until enough flip time has passed or the next press comes.
 */
#include "engine/window/KTouchEmulation.h"
#include "engine/window/KWindowProc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs messages through the window procedure in touch mode at given times and
// writes the delivered events as "type" or "type/phase" and "@x,y".
class TouchRun {
public:
    TouchRun()
    {
        // The handler holds a pointer to this object, so a TouchRun has to stay where it was made;
        // a copy would write into the log of the first one.
        handler = [this](KWindowEvent* e) {
            if (!log.empty())
                log += ' ';
            log += std::to_string(e->type);
            if (e->type == K_EVENT_TOUCH)
                log += '/' + std::to_string(e->touchPhase);
            // The move sent after a release has x at -1000, which takes the pointer off whatever
            // it was over.
            if (e->x == -1000)
                log += "@away";
            return true;
        };
    }
    void message(uint32_t msg, uint32_t now, int x = 100, int y = 200)
    {
        KWindowMessage m;
        m.message = msg;
        m.x = x;
        m.y = y;
        // The context is new for each message; what lasts from one message to the next, such as a
        // pending release, lives in touch.
        KWindowProcContext c;
        c.touchMode = true;
        c.touch = &touch;
        c.now = now;
        c.clientWidth = 1024;
        c.clientHeight = 768;
        dispatchWindowMessage(m, handler, c);
    }
    // Stands for a frame flip, elapsed being the milliseconds since the one before.
    void flip(int32_t elapsed) { touch.flushDelayedUp(elapsed, handler); }
    // Empties the log as well, so a check sees only the events since the last take.
    std::string take()
    {
        std::string s = log;
        log.clear();
        return s;
    }

    KTouchEmulator touch;
    KWindowEventHandler handler;
    std::string log;
};

TEST(TouchEmulation, PressMoveRelease)
{
    TouchRun t;
    t.message(KWM_LBUTTONDOWN, 1000);
    EXPECT_EQ(t.take(), "100/0 3 1");
    t.message(KWM_MOUSEMOVE, 1010);
    EXPECT_EQ(t.take(), "100/1 1");
    t.message(KWM_LBUTTONUP, 1020);
    EXPECT_EQ(t.take(), "100/2");
    EXPECT_TRUE(t.touch.isReleasePending());
    // 16 ms is too early for the mouse up; the second flip brings the sum to 32.
    t.flip(16);
    EXPECT_EQ(t.take(), "");
    t.flip(16);  // 20 ms have passed
    EXPECT_EQ(t.take(), "2 1@away");
    EXPECT_FALSE(t.touch.isReleasePending());
    t.flip(16);
    EXPECT_EQ(t.take(), "");
}

TEST(TouchEmulation, TouchFields)
{
    KTouchEmulator touch;
    KWindowEvent e;
    e.type = K_EVENT_MOUSEDOWN;
    e.button = 1;
    e.x = 30;
    e.y = 40;
    // The event is rewritten in place from a mouse press to a touch, and the empty handler leaves
    // the extra mouse events without a receiver.
    touch.translate(&e, 777, 1024, 768, KWindowEventHandler());
    EXPECT_EQ(e.type, K_EVENT_TOUCH);
    EXPECT_EQ(e.touchPhase, K_TOUCH_BEGAN);
    EXPECT_EQ(e.touchDown, 1);
    EXPECT_EQ(e.touchCount, 1);
    EXPECT_EQ(e.touchX, 30);
    EXPECT_EQ(e.touchY, 40);
    EXPECT_EQ(e.windowWidth, 1024);
    EXPECT_EQ(e.windowHeight, 768);
    EXPECT_EQ(e.dotsPerInch, 96);
    EXPECT_EQ(e.time, 777);
}

TEST(TouchEmulation, Sequences)
{
    struct Step {
        uint32_t message;
        uint32_t now;
        int32_t flip;  // > 0: a flip with this many elapsed ms instead of a message
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* expected;
    };
    // The pending release runs on flip time, not on message time: in the row with a flip of 5 the
    // next press comes 990 ms later, yet the release is still waiting and goes out before the new
    // touch. The flip of 30 after it then finds nothing to send. A double click uses up both its
    // taps, so a third tap 90 ms after the second release gives no second one. Deactivation during
    // a touch delivers the touch's end in place of event 14.
    const Case cases[] = {
        {"two taps 300 ms apart give one double click after the second touch",
         {{KWM_LBUTTONDOWN, 1000, 0}, {KWM_LBUTTONUP, 1050, 0}, {KWM_LBUTTONDOWN, 1300, 0}},
         "100/0 3 1 100/2 2 1@away 100/0 3 1 8"},
        {"taps 600 ms apart do not",
         {{KWM_LBUTTONDOWN, 1000, 0}, {KWM_LBUTTONUP, 1050, 0}, {0, 0, 30}, {KWM_LBUTTONDOWN, 1600, 0}},
         "100/0 3 1 100/2 2 1@away 100/0 3 1"},
        {"a third quick tap starts a new pair",
         {{KWM_LBUTTONDOWN, 1000, 0},
          {KWM_LBUTTONUP, 1010, 0},
          {KWM_LBUTTONDOWN, 1100, 0},
          {KWM_LBUTTONUP, 1110, 0},
          {KWM_LBUTTONDOWN, 1200, 0}},
         "100/0 3 1 100/2 2 1@away 100/0 3 1 8 100/2 2 1@away 100/0 3 1"},
        {"a press while a release is pending sends that release first",
         {{KWM_LBUTTONDOWN, 1000, 0}, {KWM_LBUTTONUP, 1010, 0}, {0, 0, 5}, {KWM_LBUTTONDOWN, 2000, 0}, {0, 0, 30}},
         "100/0 3 1 100/2 2 1@away 100/0 3 1"},
        {"a right click produces nothing", {{KWM_RBUTTONDOWN, 1000, 0}, {KWM_RBUTTONUP, 1010, 0}}, ""},
        {"moves without a touch are dropped", {{KWM_MOUSEMOVE, 1000, 0}}, ""},
        {"deactivation ends a touch", {{KWM_LBUTTONDOWN, 1000, 0}, {KWM_ACTIVATE, 1010, 0}}, "100/0 3 1 100/2"},
        {"deactivation without a touch passes", {{KWM_ACTIVATE, 1010, 0}}, "14"},
    };
    for (const Case& c : cases) {
        TouchRun t;
        for (const Step& s : c.steps) {
            // A step with a flip time ignores its message and now fields.
            if (s.flip > 0)
                t.flip(s.flip);
            else
                t.message(s.message, s.now);
        }
        EXPECT_EQ(t.take(), c.expected) << c.name;
    }
}

TEST(TouchEmulation, TouchMousePosition)
{
    KSystem::setTouchMouse(5, 6, K_TOUCH_MOVED);
    KSystem::setTouchMode(true);
    EXPECT_TRUE(KSystem::isTouchMode());
    // No window: the getters answer 0.
    EXPECT_EQ(KSystem::getMouseX(), 0);
    // The mode belongs to the process, so it is switched off for the tests that follow.
    KSystem::setTouchMode(false);
}

}  // namespace
