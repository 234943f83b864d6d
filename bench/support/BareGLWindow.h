#pragma once

// A bare SDL + OpenGL window made as the game's is (1024 x 768, the pixel
// format the OpenGL back end asks for, its multisample probe included): the
// reference the benchmarks measure the game and its shell against. Needs an
// X display. The benchmark links engine_render_gl, SDL2 and GLEW.

#include <GL/glew.h>
#include <SDL.h>

#include "engine/render/gl/KRenderSystemGL.h"

namespace benchsupport {

class BareGLWindow {
public:
    // Starts SDL's video and opens the window with its context; see ready().
    BareGLWindow()
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return;
        m_video = true;
        const uint32_t flags = KRenderSystemGL::prepareWindow(K_REQUEST_RENDER_TARGET_TEST, true);
        m_window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1024, 768, flags);
        m_context = m_window != nullptr ? SDL_GL_CreateContext(m_window) : nullptr;
    }
    ~BareGLWindow()
    {
        if (m_context != nullptr)
            SDL_GL_DeleteContext(m_context);
        if (m_window != nullptr)
            SDL_DestroyWindow(m_window);
        if (m_video)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    BareGLWindow(const BareGLWindow&) = delete;
    BareGLWindow& operator=(const BareGLWindow&) = delete;

    // Whether the window and its context were made.
    bool ready() const { return m_context != nullptr; }

    // One pass of the bare loop: the pending events, a clear and a swap.
    void Frame()
    {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {}
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(m_window);
    }

private:
    bool m_video = false;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
};

}  // namespace benchsupport
