#include <gtest/gtest.h>

#include <memory>

#include "engine/os/KSystem.h"
#include "engine/render/dx9/KRenderSystemDX9.h"
#include "engine/render/gl/KRenderSystemGL.h"
#include "engine/window/KWindow.h"
#include "engine/window/KWindowServices.h"
#include "platform/window/KPlatformVideo.h"
#include "tests/engine/render/RenderTestSupport.h"

// The OpenGL window leaves driver allocations made from code without frame
// pointers, which no suppression can name; the Direct3D 9 side of this start
// allocates nothing and is leak-checked by the back end's unit tests.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

namespace {

KRenderSystem* makeGL() { return new KRenderSystemGL(); }

// The shell's start: the kind the Render property names first, the other
// kind when that window or its device cannot be made.
std::unique_ptr<KWindow> openWindow(KRenderSystemType first)
{
    const KRenderSystemType kinds[2] = {first, first == K_RENDER_OPENGL ? K_RENDER_DIRECT3D9 : K_RENDER_OPENGL};
    for (KRenderSystemType kind : kinds) {
        std::unique_ptr<KWindow> window(KSystem::createGameWindow(kind));
        if (window && window->createGameWindow(640, 480, -1, true, "Veltra D3D9 fallback"))
            return window;
    }
    return nullptr;
}

} // namespace

TEST(Direct3D9Start, FallsBackToOpenGL)
{
    ASSERT_TRUE(KPlatform::startVideo()) << KPlatform::lastError();
    KSystem::initTimer();
    KSystem::setRenderSystemFactory(K_RENDER_DIRECT3D9, &KRenderSystemDX9::createDefault);
    KSystem::setRenderSystemFactory(K_RENDER_OPENGL, &makeGL);
    {
        LogCapture log;
        std::unique_ptr<KWindow> window = openWindow(K_RENDER_DIRECT3D9);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(log.contains("D3D9: couldn't open d3d9.dll, ERROR"));
        ASSERT_NE(window->getRenderSystem(), nullptr);
        EXPECT_EQ(window->getRenderSystem()->getType(), K_RENDER_OPENGL);
        EXPECT_NE(window->getHwnd(), nullptr);
    }
    KSystem::setRenderSystemFactory(K_RENDER_DIRECT3D9, nullptr);
    KSystem::setRenderSystemFactory(K_RENDER_OPENGL, nullptr);
    KPlatform::stopVideo();
}
