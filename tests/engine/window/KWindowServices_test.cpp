/*
 * Checks the window services of KSystem as they behave without a display: the factory that makes a
 * window for a registered kind of render system, the busy wait, the clipboard and the cursor. A
 * mock render system takes the place of a real one. The factories and the current game window
 * belong to the process, so the factory test deletes its window and takes its factory out again at
 * the end.
 */
#include "engine/os/KSystem.h"
#include "engine/render/KDeferredRenderer.h"
#include "engine/window/KWindow.h"
#include "engine/window/KWindowServices.h"
#include "tests/support/render/MockRenderSystem.h"

#include <gtest/gtest.h>

namespace {

KRenderSystem* makeMock()
{
    return new mockrender::MockRenderSystem();
}

TEST(WindowServices, FactoryMakesWindowsOfRegisteredKinds)
{
    // Until a factory is registered and a window made, these calls answer null instead of failing.
    EXPECT_EQ(KSystem::createGameWindow(2), nullptr);
    EXPECT_EQ(KSystem::createGameWindow(K_RENDER_DIRECT3D9), nullptr);  // nothing registered
    EXPECT_EQ(KSystem::createGraphic(), nullptr);
    EXPECT_EQ(KSystem::createShaderProgram(), nullptr);

    KSystem::setRenderSystemFactory(K_RENDER_OPENGL, &makeMock);
    KWindow* window = KSystem::createGameWindow(K_RENDER_OPENGL);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(KSystem::getGameWindow(), window);
    // The window does not hold the mock directly but a KDeferredRenderer, which still reports the
    // type that was asked for.
    ASSERT_NE(dynamic_cast<KDeferredRenderer*>(window->getRenderSystem()), nullptr);
    EXPECT_EQ(window->getRenderSystem()->getType(), K_RENDER_OPENGL);
    window->setRenderHints(2048, 1);
    EXPECT_EQ(window->getRenderSystem()->fields().minTextureSize, 2048);
    EXPECT_EQ(window->getRenderSystem()->fields().requestFlags, 1u);
    KGraphic* graphic = KSystem::createGraphic();
    EXPECT_NE(graphic, nullptr);
    delete graphic;

    // No system window yet: nothing to pump, no focus, frames are not timed yet.
    EXPECT_FALSE(window->isForeground());
    // The same value KFrameTiming gives before it has samples.
    EXPECT_EQ(window->getFrameDuration(), 16.666666666666668);
    // Going full screen needs a system window, whereas leaving it succeeds because nothing has to
    // change.
    EXPECT_FALSE(window->toggleFullscreen(true));
    EXPECT_TRUE(window->toggleFullscreen(false));  // already windowed
    window->setQuit(true);
    EXPECT_TRUE(window->isQuitRequested());
    delete window;
    // Deleting the window also clears the pointer KSystem keeps to it.
    EXPECT_EQ(KSystem::getGameWindow(), nullptr);
    KSystem::setRenderSystemFactory(K_RENDER_OPENGL, nullptr);
}

TEST(WindowServices, BusyWaitSpinsForTheTime)
{
    KSystem::initTimer();
    const uint32_t start = KSystem::getMilliseconds();
    KSystem::busyWait(15, true);  // no window: nothing to pump
    // The unsigned difference stays right even if the millisecond counter wraps during the wait.
    EXPECT_GE(KSystem::getMilliseconds() - start, 15u);
    KSystem::busyWait(0, false);
}

TEST(WindowServices, ClipboardWithoutWindowSystemIsEmpty)
{
    EXPECT_FALSE(KSystem::setClipboardText("x"));
    EXPECT_EQ(KSystem::getClipboardText(), "");
    KSystem::hideCursor();
    // The hidden state is kept by KSystem itself, so it changes even without a window system.
    EXPECT_TRUE(KSystem::isCursorHidden());
    KSystem::showCursor();
    EXPECT_FALSE(KSystem::isCursorHidden());
}

}  // namespace
