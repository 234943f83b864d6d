#pragma once

// Helpers shared by the OpenGL back-end tests: a hidden SDL window with the
// device created on it, a log capture, pixel read-back and solid quads.

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL.h>
#include <unistd.h>

#include <cstdlib>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/KDeferredRenderer.h"
#include "engine/render/KGeometry.h"
#include "engine/render/KTexture.h"
#include "engine/render/gl/KGLContext.h"
#include "engine/render/gl/KGLDriver.h"
#include "engine/render/gl/KRenderSystemGL.h"
#include "engine/system/KLog.h"
#include "tests/support/log/LogCapture.h"

namespace gltest {

using Rgba = std::array<int, 4>;

using testsupport::LogCapture;

// A driver table that hides extensions and can cap the texture size.
class ScriptedDriver : public KGLDriver {
public:
    std::vector<std::string> hidden;
    GLint maxTextureSize = -1;

    bool hasExtension(const char* name) override
    {
        for (const std::string& h : hidden) {
            if (h == name)
                return false;
        }
        return KGLDriver::hasExtension(name);
    }
    GLint getInteger(GLenum name) override
    {
        if (name == GL_MAX_TEXTURE_SIZE && maxTextureSize >= 0)
            return maxTextureSize;
        return KGLDriver::getInteger(name);
    }
};

// Installs a driver table for the scope of a test.
struct DriverScope {
    explicit DriverScope(KGLDriver* driver) { KGLDriver::install(driver); }
    ~DriverScope() { KGLDriver::install(nullptr); }
};

// SDL's video and its OpenGL library, loaded once for the process so the
// driver stays loaded between windows (and its own allocations stay
// attributable to it).
inline void initVideo()
{
    static const bool loaded = [] {
        // llvmpipe rasterises on the calling thread: no driver threads are
        // left running when the leak checker stops the process at exit.
        setenv("LP_NUM_THREADS", "0", 0);
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        return SDL_GL_LoadLibrary(nullptr) == 0;
    }();
    (void)loaded;
}

// A hidden window made the way the game window is (attributes prepared by
// the back end first, no multisampling for exact pixels) and a device on it.
class GLWindow {
public:
    explicit GLWindow(int width = 1280, int height = 1024, uint32_t requestFlags = K_REQUEST_RENDER_TARGET_TEST,
                      int32_t minTextureSize = 2048)
    {
        initVideo();
        const uint32_t flags = KRenderSystemGL::prepareWindow(requestFlags, false);
        window = SDL_CreateWindow("veltra gl test", 0, 0, width, height, flags | SDL_WINDOW_HIDDEN);
        KRenderSystemFields& f = device.fields();
        f.window = window;
        f.backBufferWidth = width;
        f.backBufferHeight = height;
        f.minTextureSize = minTextureSize;
        f.requestFlags = requestFlags;
    }
    ~GLWindow()
    {
        device.cleanup();
        if (window)
            SDL_DestroyWindow(window);
    }
    bool create() { return device.createGameWindow(); }

    SDL_Window* window = nullptr;
    KRenderSystemGL device;
};

// A hidden window as GLWindow makes it, drawn through the recording renderer
// around the device, as the game draws: pictures, render targets and
// programs are the renderer's wrappers, and a frame reaches the back buffer
// when it is replayed.
class DeferredGLWindow {
public:
    DeferredGLWindow(int width, int height)
    {
        initVideo();
        const uint32_t flags = KRenderSystemGL::prepareWindow(K_REQUEST_RENDER_TARGET_TEST, false);
        window = SDL_CreateWindow("veltra gl test", 0, 0, width, height, flags | SDL_WINDOW_HIDDEN);
        renderer = std::make_unique<KDeferredRenderer>(new KRenderSystemGL);
        KRenderSystemFields& f = renderer->fields();
        f.window = window;
        f.backBufferWidth = width;
        f.backBufferHeight = height;
        f.minTextureSize = 2048;
        f.requestFlags = K_REQUEST_RENDER_TARGET_TEST;
    }
    ~DeferredGLWindow()
    {
        renderer->cleanup();
        renderer.reset();
        if (window)
            SDL_DestroyWindow(window);
    }
    bool create() { return renderer->createGameWindow(); }
    // One pass of the main loop: `record` draws (recorded), and the replay
    // puts the frame recorded in the pass before into the back buffer, where
    // it stays until the next pass.
    template <typename Record>
    void frame(Record&& record)
    {
        renderer->discardFrame();
        renderer->flushDynamicGeometry();
        renderer->setClearColor(0, 0, 0, 1);
        renderer->beginFrame(true);
        record();
        renderer->replay(false);
    }

    SDL_Window* window = nullptr;
    std::unique_ptr<KDeferredRenderer> renderer;
};

// A window with its device created; every test starts with a cleared frame
// drawing into the back buffer.
class GLFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        gl = std::make_unique<GLWindow>(kWidth, kHeight);
        ASSERT_NE(gl->window, nullptr) << SDL_GetError();
        ASSERT_TRUE(gl->create());
        rs().setClearColor(0, 0, 0, 1);
        rs().beginFrame(true);
    }
    void TearDown() override { gl.reset(); }

    KRenderSystemGL& rs() { return gl->device; }

    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 1024;
    std::unique_ptr<GLWindow> gl;
};

// The pixel at (x, y) of what is being drawn into, counted from the top-left
// corner of the back buffer (or from the bottom-left of a render target,
// where rows are stored top-first by the flipped projection).
inline Rgba readPixel(int x, int y, int height, bool fromTop = true)
{
    unsigned char p[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, fromTop ? height - 1 - y : y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

// The two triangles of a solid rectangle in screen pixels (y down).
inline std::vector<KBatchVertex> quad(float x1, float y1, float x2, float y2, Rgba c, float u1 = 0, float v1 = 0,
                                      float u2 = 1, float v2 = 1)
{
    auto vertex = [&](float x, float y, float u, float v) {
        KBatchVertex k;
        k.x = x;
        k.y = -y;
        k.u = u;
        k.v = v;
        k.r = c[0] / 255.0f;
        k.g = c[1] / 255.0f;
        k.b = c[2] / 255.0f;
        k.a = c[3] / 255.0f;
        return k;
    };
    return {vertex(x1, y1, u1, v1), vertex(x2, y1, u2, v1), vertex(x2, y2, u2, v2),
            vertex(x1, y1, u1, v1), vertex(x2, y2, u2, v2), vertex(x1, y2, u1, v2)};
}

// Draws a rectangle with whatever the texture stages hold.
inline bool drawQuad(KRenderSystem& rs, float x1, float y1, float x2, float y2, Rgba c)
{
    const std::vector<KBatchVertex> v = quad(x1, y1, x2, y2, c);
    KGeometry g;
    g.addVertices(v.data(), static_cast<int32_t>(v.size()), K_PRIMITIVE_TRIANGLE_LIST);
    return rs.drawGeometry(g);
}

// Draws an untextured rectangle with source-alpha blending.
inline bool fillRect(KRenderSystem& rs, float x1, float y1, float x2, float y2, Rgba c)
{
    KGraphicState plain;
    rs.setTexture(&plain, 0);
    return drawQuad(rs, x1, y1, x2, y2, c);
}

// Draws a rectangle showing a whole texture (colour white, no blending).
inline bool drawTexture(KRenderSystem& rs, KTexture* texture, float x1, float y1, float x2, float y2)
{
    KGraphicState state;
    state.m_currentTexture = texture;
    state.m_blend = false;
    KTextureStageCommand command;
    command.kind = KTextureStageCommand::KIND_APPLY;
    command.stage = 0;
    command.state.copyStateFrom(state);
    rs.applyTextureCommand(command);
    glDisable(GL_BLEND);
    return drawQuad(rs, x1, y1, x2, y2, {255, 255, 255, 255});
}

inline ::testing::AssertionResult near(Rgba actual, Rgba expected, int tolerance = 2)
{
    for (int i = 0; i < 4; ++i) {
        if (std::abs(actual[i] - expected[i]) > tolerance) {
            return ::testing::AssertionFailure() << "got (" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                 << ", " << actual[3] << ") expected (" << expected[0] << ", "
                                                 << expected[1] << ", " << expected[2] << ", " << expected[3] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace gltest
