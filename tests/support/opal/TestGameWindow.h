#pragma once

// A real game window for end-to-end tests under Xvfb: the SDL2 window layer
// with the in-memory render back end of tests/support/render, focus events
// kept under the test's control, and helpers that push SDL input events.
// Link engine_window, test_support_render and SDL2.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/os/KSystem.h"
#include "engine/render/KDeferredRenderer.h"
#include "engine/window/KWindowSDL.h"
#include "platform/window/KPlatformVideo.h"
#include "tests/support/display/DisplayStart.h"
#include "tests/support/display/PushedEventsOnly.h"
#include "tests/support/render/MockRenderSystem.h"
#include "tests/support/wait/StateWait.h"

namespace testsupport {

class TestGameWindow {
public:
    TestGameWindow()
    {
        // A display server under load may refuse a connection for a moment.
        started = testsupport::StartDisplayWithRetries([] { return KPlatform::startVideo(); });
        // Other test programs on the same display may take the focus or move
        // the display's pointer; only the focus and pointer events this window
        // pushes get through.
        testsupport::LetOnlyPushedFocusAndPointerThrough();
        KSystem::initTimer();
        window = std::make_unique<KWindowSDL>(new KDeferredRenderer(new mockrender::MockRenderSystem()));
    }
    ~TestGameWindow()
    {
        window.reset();
        SDL_SetEventFilter(nullptr, nullptr);
        if (started)
            KPlatform::stopVideo();
    }
    TestGameWindow(const TestGameWindow&) = delete;
    TestGameWindow& operator=(const TestGameWindow&) = delete;

    bool Open() { return started && window->createGameWindow(1024, 768, -1, true, "Veltra widget test"); }
    uint32_t Id() const { return SDL_GetWindowID(static_cast<SDL_Window*>(window->getHwnd())); }

    void Focus(bool gained)
    {
        PushWindowEvent(Id(), gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
    }
    void Motion(int x, int y, uint32_t state = 0)
    {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = Id();
        MarkPushed(e);
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = state;
        SDL_PushEvent(&e);
    }
    void Button(int x, int y, uint8_t button, bool down, uint8_t clicks = 1)
    {
        SDL_Event e;
        SDL_zero(e);
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = Id();
        MarkPushed(e);
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    void Wheel(int notches, int x, int y)
    {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = Id();
        MarkPushed(e);
        e.wheel.y = notches;
        e.wheel.preciseY = static_cast<float>(notches);
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        e.wheel.mouseX = x;
        e.wheel.mouseY = y;
        SDL_PushEvent(&e);
    }
    void Key(SDL_Scancode scancode, SDL_Keycode sym, bool down)
    {
        SDL_Event e;
        SDL_zero(e);
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = Id();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = sym;
        SDL_PushEvent(&e);
    }
    void Text(const std::string& utf8)
    {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_TEXTINPUT;
        e.text.windowID = Id();
        SDL_strlcpy(e.text.text, utf8.c_str(), sizeof(e.text.text));
        SDL_PushEvent(&e);
    }
    // Pumps the window until `done` holds or the state wait runs out.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = testsupport::StateDeadline();
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            window->processMessages();
            SDL_Delay(1);
        }
        return true;
    }

    bool started = false;
    std::unique_ptr<KWindowSDL> window;
};

}  // namespace testsupport
