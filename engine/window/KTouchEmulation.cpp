/*
 * Turns left-button mouse input into single-finger touches, then sends the mouse events that go
 * with them. For each input event translate comes first and rewrites it in place or empties it;
 * emitMouse then takes the result and calls the handler. Two things outlive an event: the release
 * countdown, which flushDelayedUp runs down, and the double taps that translate counts and
 * emitMouse sends. The KSystem functions drive one process-wide emulator, while the position for
 * the mouse getters is stored apart from it.
 */
#include "engine/window/KTouchEmulation.h"

#include "engine/os/KSystem.h"
#include "engine/window/KWindow.h"
#include "platform/window/KPlatformVideo.h"

#include <atomic>

namespace {

constexpr int32_t kReleaseDelayMs = 20;
constexpr int64_t kDoubleTapMs = 500;
// Lies outside the client area, so after a release the pointer rests on nothing in the window.
constexpr int32_t kAway = -1000;

KWindowEvent mouseEvent(KWindowEventType type, int32_t x, int32_t y)
{
    KWindowEvent e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.button = 1;
    return e;
}

// Taken by value: the handler may change its copy without touching the caller's event.
void send(const KWindowEventHandler& handler, KWindowEvent e)
{
    if (handler)
        handler(&e);
}

void makeTouch(KWindowEvent* e, int32_t phase, int32_t w, int32_t h)
{
    e->type = K_EVENT_TOUCH;
    e->touchPhase = phase;
    e->touchDown = phase == K_TOUCH_ENDED ? 0 : 1;
    e->touchIndex = 0;
    e->touchCount = 1;
    e->touchX = e->x;
    e->touchY = e->y;
    e->windowWidth = w;
    e->windowHeight = h;
    e->dotsPerInch = 96;
}

std::atomic<bool> g_touchMode{false};
std::atomic<int32_t> g_touchX{kAway};
std::atomic<int32_t> g_touchY{kAway};

}  // namespace

void KTouchEmulator::sendRelease(int32_t x, int32_t y, const KWindowEventHandler& handler)
{
    send(handler, mouseEvent(K_EVENT_MOUSEUP, x, y));
    send(handler, mouseEvent(K_EVENT_MOUSEMOVE, kAway, kAway));
}

void KTouchEmulator::translate(KWindowEvent* e, uint32_t now, int32_t w, int32_t h, const KWindowEventHandler& handler)
{
    switch (e->type) {
    case K_EVENT_MOUSEMOVE:
        e->time = static_cast<int32_t>(now);
        // A finger that is not down has no position to report, so plain hovering is dropped.
        if (!m_touching) {
            e->type = K_EVENT_NONE;
            return;
        }
        makeTouch(e, K_TOUCH_MOVED, w, h);
        m_lastX = e->x;
        m_lastY = e->y;
        return;
    case K_EVENT_MOUSEUP:
    case K_EVENT_DEACTIVATED:
        // Losing focus ends a touch just as the button does, since the button up may never arrive.
        // Without a touch, a deactivation passes through unchanged.
        if (m_touching && (e->type == K_EVENT_DEACTIVATED || e->button == 1)) {
            e->time = static_cast<int32_t>(now);
            makeTouch(e, K_TOUCH_ENDED, w, h);
            m_touching = false;
            m_lastX = m_lastY = -1;
        } else if (e->type == K_EVENT_MOUSEUP) {
            e->type = K_EVENT_NONE;
        }
        return;
    case K_EVENT_MOUSEDOWN:
    case K_EVENT_DBLCLICK: {
        e->time = static_cast<int32_t>(now);
        if (e->button != 1) {
            e->type = K_EVENT_NONE;
            return;
        }
        if (m_touching || m_releaseCountdown >= 0) {
            // Still touching (a release went missing): the release goes where
            // the touch was last seen.
            int32_t x = m_releaseCountdown >= 0 ? m_releaseX : m_lastX;
            int32_t y = m_releaseCountdown >= 0 ? m_releaseY : m_lastY;
            // Cleared before the handler runs, so a nested call finds no release pending. A press
            // 10 ms after a release thus sends the old button up at once, ahead of the new touch.
            m_releaseCountdown = -1;
            m_touching = false;
            m_lastX = m_lastY = -1;
            sendRelease(x, y, handler);
        }
        makeTouch(e, K_TOUCH_BEGAN, w, h);
        m_touching = true;
        m_lastX = e->x;
        m_lastY = e->y;
        // Presses at 1000 and 1400 make a pair, and the reset to -1 lets a third at 1600 start
        // afresh instead of pairing again. A press exactly 500 ms later counts as a new first tap.
        if (m_lastTapTime >= 0 && static_cast<int64_t>(now) - m_lastTapTime < kDoubleTapMs) {
            ++m_doubleTaps;
            m_lastTapTime = -1;
        } else {
            m_lastTapTime = now;
        }
        return;
    }
    default: return;
    }
}

void KTouchEmulator::emitMouse(const KWindowEvent& e, const KWindowEventHandler& handler)
{
    if (e.type == K_EVENT_TOUCH) {
        if (e.touchPhase == K_TOUCH_BEGAN)
            send(handler, mouseEvent(K_EVENT_MOUSEDOWN, e.touchX, e.touchY));
        if (e.touchPhase == K_TOUCH_BEGAN || e.touchPhase == K_TOUCH_MOVED)
            send(handler, mouseEvent(K_EVENT_MOUSEMOVE, e.touchX, e.touchY));
        // Only notes where the touch ended; the button up itself comes from flushDelayedUp, or
        // from translate when another press arrives first.
        if (e.touchPhase == K_TOUCH_ENDED) {
            m_releaseX = e.touchX;
            m_releaseY = e.touchY;
            m_releaseCountdown = kReleaseDelayMs;
        }
    }
    // Runs after the touch branch, so a second tap reaches the handler as button down, move,
    // double click.
    while (m_doubleTaps > 0) {
        send(handler, mouseEvent(K_EVENT_DBLCLICK, e.touchX, e.touchY));
        --m_doubleTaps;
    }
}

void KTouchEmulator::flushDelayedUp(int32_t elapsedMs, const KWindowEventHandler& handler)
{
    if (m_releaseCountdown < 0)
        return;
    // With 16 ms between calls, 20 drops to 4 and the next call sends the release. A remainder
    // equal to the elapsed time is due.
    if (m_releaseCountdown > elapsedMs) {
        m_releaseCountdown -= elapsedMs;
        return;
    }
    m_releaseCountdown = -1;
    sendRelease(m_releaseX, m_releaseY, handler);
}

namespace KSystem {

KTouchEmulator& touchEmulator()
{
    static KTouchEmulator emulator;
    return emulator;
}

void translateTouchEvent(KWindowEvent* event, const KWindowEventHandler& handler)
{
    // Without a window the touch carries a size of 1 x 1 instead of 0.
    int32_t w = 1;
    int32_t h = 1;
    if (KWindow* window = getGameWindow()) {
        w = window->getClientWidth();
        h = window->getClientHeight();
    }
    touchEmulator().translate(event, getMilliseconds(), w, h, handler);
}

void emitMouseFromTouch(const KWindowEvent& event, const KWindowEventHandler& handler)
{
    touchEmulator().emitMouse(event, handler);
}

void flushDelayedTouchUp(int32_t elapsedMs, const KWindowEventHandler& handler)
{
    touchEmulator().flushDelayedUp(elapsedMs, handler);
}

void setTouchMode(bool touchMode)
{
    g_touchMode = touchMode;
}

bool isTouchMode()
{
    return g_touchMode;
}

void setTouchMouse(int32_t x, int32_t y, int32_t phase)
{
    if (phase == K_TOUCH_ENDED) {
        x = kAway;
        y = kAway;
    }
    g_touchX = x;
    g_touchY = y;
}

int32_t getMouseX()
{
    if (!getGameWindow())
        return 0;
    if (g_touchMode)
        return g_touchX;
    int32_t x = 0, y = 0;
    KPlatform::mousePosition(&x, &y);
    return x;
}

int32_t getMouseY()
{
    if (!getGameWindow())
        return 0;
    if (g_touchMode)
        return g_touchY;
    int32_t x = 0, y = 0;
    KPlatform::mousePosition(&x, &y);
    return y;
}

}  // namespace KSystem
