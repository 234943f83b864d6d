// Pictures of the recording renderer over the OpenGL back end.

#include "tests/support/gl/GLTestSupport.h"

#include "engine/render/KGraphic.h"
#include "engine/render/KGraphicDeferred.h"

using namespace gltest;

// The back end rounds a render target up to powers of two: the wrapper
// answers the texture's size as the device makes it, already in the frame
// that records the target, since texture coordinates of what is drawn from
// it count against the whole texture.
TEST(KGraphicDeferredGL, ARecordedRenderTargetAnswersTheTextureTheDeviceMakes)
{
    DeferredGLWindow gl(640, 480);
    ASSERT_NE(gl.window, nullptr) << SDL_GetError();
    ASSERT_TRUE(gl.create());
    struct Case {
        int w, h;
    };
    const Case cases[] = {{1024, 768}, {100, 60}, {1000, 700}, {64, 64}, {30, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::unique_ptr<KGraphic> picture(gl.renderer->createGraphic());
        auto* wrapper = dynamic_cast<KGraphicDeferred*>(picture.get());
        ASSERT_NE(wrapper, nullptr);
        float recordedWidth = 0.0f;
        float recordedHeight = 0.0f;
        gl.frame([&] {
            ASSERT_TRUE(picture->makeRenderTarget(c.w, c.h, true, true, false));
            recordedWidth = picture->getTextureWidth(0);
            recordedHeight = picture->getTextureHeight(0);
        });
        gl.frame([] {});  // the pass that replays the target's creation
        KGraphic* device = wrapper->getDevicePicture();
        ASSERT_TRUE(device->isRenderTarget());
        EXPECT_GE(device->getTextureWidth(0), static_cast<float>(c.w));
        EXPECT_GE(device->getTextureHeight(0), static_cast<float>(c.h));
        EXPECT_EQ(recordedWidth, device->getTextureWidth(0));
        EXPECT_EQ(recordedHeight, device->getTextureHeight(0));
        EXPECT_EQ(picture->getTextureWidth(0), device->getTextureWidth(0));
        EXPECT_EQ(picture->getTextureHeight(0), device->getTextureHeight(0));
    }
}
