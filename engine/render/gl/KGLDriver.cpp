/*
 * Answers questions about the OpenGL driver through a replaceable object, with GLEW and OpenGL
 * behind the default one. Callers reach it through current(), and the extension list it returns
 * can be searched by whole words.
 */
#include "engine/render/gl/KGLDriver.h"

#include <dlfcn.h>

#include <cstring>

namespace {

KGLDriver g_defaultDriver;
KGLDriver* g_driver = &g_defaultDriver;

using GetDisplayFn = void* (*)();
using QueryGlxFn = const char* (*)(void*, int);
using QueryEglFn = const char* (*)(void*, int);

constexpr int kEglExtensions = 0x3055;  // EGL_EXTENSIONS

}  // namespace

bool KGLHasWord(const char* list, const char* word)
{
    // An empty word is refused, as strstr would match it everywhere.
    if (list == nullptr || word == nullptr || *word == '\0')
        return false;
    const size_t length = std::strlen(word);
    // A hit inside a longer name is skipped and the search resumes one character on. For
    // "EGL_KHR_image" in "EGL_KHR_image_base EGL_KHR_image", the hit at 0 is followed by an
    // underscore and fails; the one at 19 ends the list and succeeds.
    for (const char* at = std::strstr(list, word); at != nullptr; at = std::strstr(at + 1, word)) {
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == '\0' || at[length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

bool KGLDriver::hasExtension(const char* name)
{
    return glewGetExtension(name) == GL_TRUE;
}

const char* KGLDriver::getString(GLenum name)
{
    return reinterpret_cast<const char*>(glGetString(name));
}

GLint KGLDriver::getInteger(GLenum name)
{
    // Stays 0 when OpenGL rejects the name, since an error leaves the value untouched.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

KString KGLDriver::windowSystemExtensions()
{
    // Looked up at run time: the same binary runs on GLX (X11) and on EGL
    // (the offscreen video driver), whichever made the current context.
    // Proc-address lookups are not used for these: they may hand back a
    // dispatch stub for any name.
    auto glxContext = reinterpret_cast<GetDisplayFn>(dlsym(RTLD_DEFAULT, "glXGetCurrentContext"));
    auto glxDisplay = reinterpret_cast<GetDisplayFn>(dlsym(RTLD_DEFAULT, "glXGetCurrentDisplay"));
    auto glxQuery = reinterpret_cast<QueryGlxFn>(dlsym(RTLD_DEFAULT, "glXQueryExtensionsString"));
    // The GLX functions may be present while EGL made the context, so a current GLX context is
    // required too.
    if (glxContext && glxDisplay && glxQuery && glxContext() != nullptr) {
        if (void* display = glxDisplay()) {
            const char* list = glxQuery(display, 0);
            return KString(list ? list : "");
        }
    }
    // RTLD_NOLOAD yields a handle only if the library is already loaded, so asking never pulls EGL
    // in.
    void* egl = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (egl == nullptr)
        return KString();
    auto eglContext = reinterpret_cast<GetDisplayFn>(dlsym(egl, "eglGetCurrentContext"));
    auto eglDisplay = reinterpret_cast<GetDisplayFn>(dlsym(egl, "eglGetCurrentDisplay"));
    auto eglQuery = reinterpret_cast<QueryEglFn>(dlsym(egl, "eglQueryString"));
    KString result;
    if (eglContext && eglDisplay && eglQuery && eglContext() != nullptr) {
        if (void* display = eglDisplay()) {
            const char* list = eglQuery(display, kEglExtensions);
            result = list ? list : "";
        }
    }
    // Gives back the reference dlopen took.
    dlclose(egl);
    return result;
}

KGLDriver& KGLDriver::current()
{
    return *g_driver;
}

void KGLDriver::install(KGLDriver* driver)
{
    // Only the pointer is kept, so the driver must outlive its installation.
    g_driver = driver ? driver : &g_defaultDriver;
}
