#pragma once

// Touch emulation: with touch mode on, left-button mouse input becomes touch
// events (phase 0 began, 1 moved, 2 ended) followed by synthetic mouse events,
// as a touch screen delivers them: a press gives a button down and a move, a
// release is held back 20 ms (flushed by the window's flips), and two taps
// less than 500 ms apart add a double click.

#include "engine/window/KWindowEvent.h"

#include <cstdint>

class KTouchEmulator {
public:
    // Before the handler sees an event: turns mouse input into touches or drops
    // it (type 0). `now` stamps the event; the window size goes into touches.
    void translate(KWindowEvent* event, uint32_t now, int32_t windowWidth, int32_t windowHeight,
                   const KWindowEventHandler& handler);
    // After the handler accepted an event: the synthetic mouse events.
    void emitMouse(const KWindowEvent& event, const KWindowEventHandler& handler);
    // Advances a pending delayed release by the milliseconds since the last
    // flip; sends it (button up, then a move to -1000, -1000) when due.
    void flushDelayedUp(int32_t elapsedMs, const KWindowEventHandler& handler);

    bool isTouching() const { return m_touching; }
    bool isReleasePending() const { return m_releaseCountdown >= 0; }

private:
    void sendRelease(int32_t x, int32_t y, const KWindowEventHandler& handler);

    bool m_touching = false;
    int32_t m_lastX = -1;
    int32_t m_lastY = -1;
    int32_t m_releaseCountdown = -1;
    int32_t m_releaseX = 0;
    int32_t m_releaseY = 0;
    int32_t m_doubleTaps = 0;
    int64_t m_lastTapTime = -1;
};

namespace KSystem {

// The process-wide touch emulation used by the game window.
KTouchEmulator& touchEmulator();
void translateTouchEvent(KWindowEvent* event, const KWindowEventHandler& handler);
void emitMouseFromTouch(const KWindowEvent& event, const KWindowEventHandler& handler);
void flushDelayedTouchUp(int32_t elapsedMs, const KWindowEventHandler& handler);

// Touch mode switches getMouseX/getMouseY to the touch position.
void setTouchMode(bool touchMode);
bool isTouchMode();
// Stores the touch position; phase 2 (ended) moves it to -1000, -1000.
void setTouchMouse(int32_t x, int32_t y, int32_t phase);
// 0 without a window; in touch mode the touch position; otherwise the
// cursor in client pixels.
int32_t getMouseX();
int32_t getMouseY();

}  // namespace KSystem
