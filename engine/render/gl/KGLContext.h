#pragma once

// The OpenGL context of the game window on SDL2: the window attributes that
// must be chosen before SDL makes the window (SDL fixes the visual at window
// creation), the multisample probe on a hidden window, the one process-wide
// context, presenting, and GLEW's initialisation.

#include <cstdint>

struct SDL_Window;

class KGLContext {
public:
    // Samples of the best multisampled format the driver offers (4, 2 or 0),
    // found on a hidden 100 x 100 window. Logs "OpenGL: 4x MSAA supported.",
    // "OpenGL: 2x MSAA supported." or "OpenGL: MSAA NOT supported.".
    static int32_t probeMultisample();
    // Sets SDL's attributes for the next window: double-buffered RGBA, depth
    // (24 bits with 8 of stencil) when wanted, and `samples` multisampling
    // (0 for none). Call before the window is created.
    static void setWindowAttributes(bool depth, int32_t samples);
    // A compatibility-profile context of version 2.0 or later.
    static void setContextAttributes();

    // Makes the context on the window and makes it current. On failure logs
    // the step that failed, releases what was made and returns false.
    [[nodiscard]] static bool create(SDL_Window* window);
    // Makes no context current and deletes it; harmless without one.
    static void release();
    static bool exists();
    // True on the thread the context is current on, and anywhere while no
    // context exists: OpenGL calls belong to that thread (VELTRA_ASSERT).
    static bool isCurrentOnThisThread();
    static SDL_Window* window();
    static void swap();

    // GLEW's entry points and extension flags. Under EGL Debian's GLEW
    // reports "no GLX display" although every entry point works: that is
    // accepted when the context answers GL_VERSION.
    static bool initGlew();
};
