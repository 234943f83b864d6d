// The game window made through the window services with the OpenGL back end
// registered: the window is prepared for multisampling before it exists, the
// device comes up on it, and frames recorded through the recording renderer
// reach the back buffer when the next pass replays them.

#include "tests/support/gl/GLTestSupport.h"

#include "engine/render/KDeferredRenderer.h"
#include "engine/window/KWindow.h"
#include "engine/window/KWindowServices.h"

using namespace gltest;

namespace {

// The registration for one test; the services forget it afterwards.
struct Registration {
    Registration() { KRenderSystemGL::registerWithWindow(); }
    ~Registration()
    {
        KSystem::setRenderSystemFactory(K_RENDER_OPENGL, nullptr);
        KSystem::setWindowPreparation(K_RENDER_OPENGL, nullptr);
    }
};

}  // namespace

TEST(KGameWindowGL, RegisteredBackEndOpensTheWindowAndPresentsRecordedFrames)
{
    initVideo();  // keeps SDL video and the GL library up after the window stops its own start
    LogCapture log;
    Registration registration;
    constexpr int kWidth = 640;
    constexpr int kHeight = 480;
    std::unique_ptr<KWindow> window(KSystem::createGameWindow(K_RENDER_OPENGL));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->createGameWindow(kWidth, kHeight, -1, true, "Veltra GL window test")) << log.text();

    auto* renderer = dynamic_cast<KDeferredRenderer*>(window->getRenderSystem());
    ASSERT_NE(renderer, nullptr);
    auto* device = dynamic_cast<KRenderSystemGL*>(renderer->getBackEnd());
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(KGLContext::exists());
    EXPECT_EQ(KGLContext::window(), window->getHwnd());
    EXPECT_TRUE(renderer->isCapable(K_CAPS_SHADERS));
    EXPECT_NE(device->getColorProgram(), nullptr);

    // The probe ran before the window was made, and the window got its
    // format. (Lines other tests logged while no log was open come first.)
    const std::string text = log.text();
    const char* const inOrder[] = {
        "KWindow32: creating 640x480 game window (windowed mode)",
        "OpenGL: 4x MSAA supported.",
        "OpenGL: game window successfully created, actual size is 640x480",
        "OpenGL: MSAA is supported and set @ 4x",
        "KWindow32: game window successfully created, actual size is 640x480",
    };
    const size_t start = text.find(inOrder[0]);
    size_t at = start;
    for (const char* line : inOrder) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << text;
    }
    EXPECT_EQ(device->getMultisampleSamples(), 4);
    EXPECT_EQ(text.find("ERROR", start), std::string::npos) << text;

    // Each pass in the shell's order: flush (recording starts), record,
    // replay the previous pass's frame, present, discard. What pass N
    // records is on the back buffer once pass N + 1 has replayed it.
    struct Pass {
        Rgba clear;  // what this pass records: a clear and a white square
        Rgba shown;  // the back buffer's centre after this pass's replay
        bool squareShown;
    };
    const Pass passes[] = {
        {{255, 0, 0, 255}, {0, 0, 0, 255}, false},  // nothing was recorded before
        {{0, 255, 0, 255}, {255, 0, 0, 255}, true},
        {{0, 0, 255, 255}, {0, 255, 0, 255}, true},
    };
    const Rgba white = {255, 255, 255, 255};
    for (size_t i = 0; i < std::size(passes); ++i) {
        const Pass& pass = passes[i];
        SCOPED_TRACE("pass " + std::to_string(i));
        ASSERT_TRUE(renderer->flushDynamicGeometry());
        renderer->setClearColor(pass.clear[0] / 255.0f, pass.clear[1] / 255.0f, pass.clear[2] / 255.0f, 1);
        renderer->beginFrame(true);
        EXPECT_TRUE(fillRect(*renderer, 10, 10, 50, 50, white));  // recorded, answers true
        renderer->replay(false);
        EXPECT_TRUE(near(readPixel(kWidth / 2, kHeight / 2, kHeight), pass.shown));
        EXPECT_TRUE(near(readPixel(30, 30, kHeight), pass.squareShown ? white : pass.shown));
        window->flipBackBuffer(false);
        renderer->discardFrame();
    }
    EXPECT_EQ(log.text().find("ERROR", start), std::string::npos) << log.text();
}
