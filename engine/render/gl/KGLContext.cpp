/*
 * Keeps one process-wide OpenGL context and the window it draws to, and sets the SDL attributes
 * both depend on. The usual order is to probe for multisampling, set the window attributes, make
 * the window, create the context on it and then initialise GLEW. SDL's attributes are global state
 * that the probe resets, so the probe must come before the window attributes are set.
 */
#include "engine/render/gl/KGLContext.h"

#include <GL/glew.h>
#include <SDL.h>

#include "engine/system/KLog.h"

namespace {

// The window is borrowed and is never destroyed here. It is stored only once its context has
// become current.
SDL_Window* g_window = nullptr;
SDL_GLContext g_context = nullptr;

// One hidden window with `samples` multisampling; true when the context
// made on it has sample buffers.
bool tryMultisample(int32_t samples)
{
    // The reset must come first, since it would also wipe the profile and version set next.
    SDL_GL_ResetAttributes();
    KGLContext::setContextAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    SDL_Window* window = SDL_CreateWindow("dummy", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 100, 100,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    // Window creation itself can fail when no visual offers the wanted samples, which counts as
    // unsupported.
    if (window == nullptr)
        return false;
    bool found = false;
    // Creating a context makes it current, so the caller's context is noted beforehand and
    // restored at the end.
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
        int buffers = 0;
        int got = 0;
        SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers);
        SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &got);
        // The driver may grant fewer samples than asked: a request for 4 that yields 2 fails here,
        // and the probe then tries 2.
        found = buffers > 0 && got >= samples;
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
    if (previous)
        SDL_GL_MakeCurrent(previousWindow, previous);
    return found;
}

}  // namespace

int32_t KGLContext::probeMultisample()
{
    // Without SDL's video subsystem no window can be made, so the answer is 0 without trying.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        KLog::print("OpenGL: MSAA NOT supported.");
        return 0;
    }
    int32_t samples = 0;
    if (tryMultisample(4)) {
        samples = 4;
        KLog::print("OpenGL: 4x MSAA supported.");
    } else if (tryMultisample(2)) {
        samples = 2;
        KLog::print("OpenGL: 2x MSAA supported.");
    } else {
        KLog::print("OpenGL: MSAA NOT supported.");
    }
    // Clears the multisample request, which would otherwise carry over to the next window.
    SDL_GL_ResetAttributes();
    return samples;
}

void KGLContext::setWindowAttributes(bool depth, int32_t samples)
{
    SDL_GL_ResetAttributes();
    setContextAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // Multisampling brings depth and stencil even when depth is false, matching the format the
    // probe tested: false with 4 samples still asks for 24 and 8 bits.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth || samples > 0 ? 24 : 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, depth || samples > 0 ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
}

void KGLContext::setContextAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
}

bool KGLContext::create(SDL_Window* window)
{
    // The old context goes first, so a failed call leaves no context at all, not the earlier one.
    release();
    if (window == nullptr) {
        KLog::print("OpenGL: ChoosePixelFormat ERROR");
        return false;
    }
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) {
        // The window was made without an OpenGL visual.
        KLog::print("OpenGL: SetPixelFormat ERROR");
        return false;
    }
    // Set again because the attributes may have been reset since the window was made, and SDL
    // reads them when it creates the context.
    setContextAttributes();
    g_context = SDL_GL_CreateContext(window);
    if (g_context == nullptr) {
        KLog::print("OpenGL: wglCreateContext ERROR");
        KLog::print("OpenGL: %s", SDL_GetError());
        return false;
    }
    if (SDL_GL_MakeCurrent(window, g_context) != 0) {
        KLog::print("OpenGL: wglMakeCurrent ERROR");
        KLog::print("OpenGL: %s", SDL_GetError());
        release();
        return false;
    }
    g_window = window;
    return true;
}

void KGLContext::release()
{
    if (g_context) {
        SDL_GL_MakeCurrent(g_window, nullptr);
        SDL_GL_DeleteContext(g_context);
    }
    g_context = nullptr;
    g_window = nullptr;
}

bool KGLContext::exists()
{
    return g_context != nullptr;
}

bool KGLContext::isCurrentOnThisThread()
{
    // SDL tracks the current context per thread, so the comparison fails on other threads.
    return g_context == nullptr || SDL_GL_GetCurrentContext() == g_context;
}

SDL_Window* KGLContext::window()
{
    return g_window;
}

void KGLContext::swap()
{
    if (g_window && g_context)
        SDL_GL_SwapWindow(g_window);
}

bool KGLContext::initGlew()
{
    // Needs a current context, so it belongs after a successful create.
    const GLenum result = glewInit();
    if (result == GLEW_OK)
        return true;
    if (result == GLEW_ERROR_NO_GLX_DISPLAY && glGetString(GL_VERSION) != nullptr)
        return true;
    return false;
}
