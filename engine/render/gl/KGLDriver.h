#pragma once

// What the OpenGL back end asks the driver about itself: extension lookups,
// strings and integer limits. Every such question goes through the installed
// driver table, so tests can present a device without shaders, with small
// textures or without framebuffer objects (Mesa cannot hide its extensions
// without crashing). The default table asks GLEW and OpenGL.

#include <GL/glew.h>

#include "engine/system/KString.h"

class KGLDriver {
public:
    virtual ~KGLDriver() = default;

    // GLEW's lookup of an OpenGL extension name ("GL_ARB_multitexture").
    virtual bool hasExtension(const char* name);
    // glGetString; none when the driver answers none.
    virtual const char* getString(GLenum name);
    // glGetIntegerv of one value.
    virtual GLint getInteger(GLenum name);
    // The window system's extension list (GLX or EGL) of the current context,
    // space separated; empty when there is none.
    virtual KString windowSystemExtensions();

    // The table in force (the default one unless a test installed another).
    static KGLDriver& current();
    // Installs a table (not owned); none restores the default.
    static void install(KGLDriver* driver);
};

// True when `word` is one whole space-separated word of `list`.
bool KGLHasWord(const char* list, const char* word);
