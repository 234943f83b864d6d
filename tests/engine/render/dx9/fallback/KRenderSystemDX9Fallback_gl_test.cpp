/*
 * Requests a Direct3D 9 window where d3d9.dll cannot be opened and checks that the window ends up
 * on OpenGL. Both tests register the two back ends, open the window through KSystem, look at its
 * render system and clear the registrations again, because those outlive the window. The tests
 * differ in who starts the window system: one starts and stops it itself, the other leaves that to
 * the window and counts the starts.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/os/KSystem.h"
#include "engine/render/dx9/KRenderSystemDX9.h"
#include "engine/render/gl/KRenderSystemGL.h"
#include "engine/window/KWindow.h"
#include "engine/window/KWindowServices.h"
#include "platform/window/KPlatformVideo.h"
#include "tests/engine/render/RenderTestSupport.h"

TEST(Direct3D9Start, FallsBackToOpenGL)
{
    ASSERT_TRUE(KPlatform::startVideo()) << KPlatform::lastError();
    KSystem::initTimer();
    KSystem::setRenderSystemFactory(K_RENDER_DIRECT3D9, &KRenderSystemDX9::createDefault);
    KRenderSystemGL::registerWithWindow();
    {
        LogCapture log;
        std::unique_ptr<KWindow> window(
            KSystem::openGameWindow(K_RENDER_DIRECT3D9, 640, 480, true, "Veltra D3D9 fallback"));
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

// The window system comes up once for both attempts: stopping it after the
// failed back end and starting it again for the next could miss the display.
TEST(Direct3D9Start, TheWindowSystemStartsOnceForBothAttempts)
{
    ASSERT_FALSE(KPlatform::isVideoStarted());
    KSystem::initTimer();
    KSystem::setRenderSystemFactory(K_RENDER_DIRECT3D9, &KRenderSystemDX9::createDefault);
    KRenderSystemGL::registerWithWindow();
    // Starts made by earlier tests may already be in the count, so the check below uses the
    // difference.
    const int before = KPlatform::videoBringUps();
    {
        LogCapture log;
        std::unique_ptr<KWindow> window(
            KSystem::openGameWindow(K_RENDER_DIRECT3D9, 640, 480, true, "Veltra D3D9 fallback"));
        ASSERT_NE(window, nullptr) << KPlatform::lastError();
        ASSERT_NE(window->getRenderSystem(), nullptr);
        EXPECT_EQ(window->getRenderSystem()->getType(), K_RENDER_OPENGL);
        EXPECT_TRUE(KPlatform::isVideoStarted());
    }
    EXPECT_EQ(KPlatform::videoBringUps() - before, 1);
    // The window died with the block above, and the video start it had made must have ended with
    // it.
    EXPECT_FALSE(KPlatform::isVideoStarted());
    KSystem::setRenderSystemFactory(K_RENDER_DIRECT3D9, nullptr);
    KSystem::setRenderSystemFactory(K_RENDER_OPENGL, nullptr);
}
