#pragma once

// Test programs share one display server, so another program's window can
// take this one's focus (a window mapped over it, or under the pointer) and
// move the display's pointer over it. A test that drives its window with
// pushed SDL events lets only those through: the focus and pointer events it
// pushes carry kPushedMark (MarkPushed), and the filter drops the others.
// Keys, text and the window's other events pass untouched.
//
// SDL forgets the filter when its event system stops, so a test sets it
// again after the window system was started anew.

#include <SDL2/SDL.h>

namespace testsupport {

inline constexpr int kPushedMark = 0x5EED;

// Marks a focus or pointer event as one the test pushes.
inline void MarkPushed(SDL_Event& e)
{
    switch (e.type) {
    case SDL_WINDOWEVENT: e.window.data1 = kPushedMark; break;
    case SDL_MOUSEMOTION: e.motion.which = kPushedMark; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: e.button.which = kPushedMark; break;
    case SDL_MOUSEWHEEL: e.wheel.which = kPushedMark; break;
    default: break;
    }
}

// The SDL event filter (SDL_SetEventFilter) that drops the focus and pointer
// events the test did not push.
inline int OnlyPushedFocusAndPointer(void*, SDL_Event* e)
{
    switch (e->type) {
    case SDL_MOUSEMOTION: return e->motion.which == kPushedMark;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e->button.which == kPushedMark;
    case SDL_MOUSEWHEEL: return e->wheel.which == kPushedMark;
    case SDL_WINDOWEVENT:
        if (e->window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e->window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            return e->window.data1 == kPushedMark;
        return 1;
    default: return 1;
    }
}

// Pushes a window event (a focus change, say) for the window, marked as the
// test's. Safe on any thread.
inline void PushWindowEvent(uint32_t windowId, uint8_t what)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId;
    e.window.event = what;
    MarkPushed(e);
    SDL_PushEvent(&e);
}

// A focus event the test pushed still waits in SDL's queue: the window has
// not taken it yet. Safe on any thread (it only peeks).
inline bool PushedFocusEventQueued()
{
    SDL_Event events[64];
    const int n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int k = 0; k < n; ++k) {
        const SDL_WindowEvent& w = events[k].window;
        if ((w.event == SDL_WINDOWEVENT_FOCUS_GAINED || w.event == SDL_WINDOWEVENT_FOCUS_LOST) &&
            w.data1 == kPushedMark)
            return true;
    }
    return false;
}

// Sets the filter and drops what it would have dropped from the queue.
inline void LetOnlyPushedFocusAndPointerThrough()
{
    SDL_SetEventFilter(&OnlyPushedFocusAndPointer, nullptr);
    SDL_FilterEvents(&OnlyPushedFocusAndPointer, nullptr);
}

}  // namespace testsupport
