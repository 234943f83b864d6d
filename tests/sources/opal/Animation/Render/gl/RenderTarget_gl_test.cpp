// A render target on the OpenGL back end: its children are drawn into the
// texture after the frame and the texture is shown in the object's place.

#include "tests/engine/render/gl/GLTestSupport.h"

#include <memory>
#include <string>

#include "engine/render/KBatch.h"
#include "sources/opal/Animation/DisplayObject/DisplayObjectReader.h"
#include "sources/opal/Animation/DisplayObject/RegisterDisplayObjects.h"
#include "sources/opal/Animation/Drawables/RegisterDrawables.h"
#include "sources/opal/Animation/Render/RegisterRenderObjects.h"
#include "sources/opal/Animation/Render/RenderTargetDO.h"
#include "sources/opal/graphics/Graphics.h"
#include "tests/sources/opal/Animation/DisplayObject/LayoutDocs.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/opal/TestObjectLibrary.h"

using namespace gltest;

namespace {

class RenderTargetGL : public GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        app.renderSystem = &rs();
        Opal::SetAppServices(&app);
        KBatch::setRenderSystem(&rs());
        OpalAnimation::RegisterAnimationDisplayObjects();
        OpalAnimation::RegisterDrawables();
        OpalAnimation::RegisterRenderObjects();
    }
    void TearDown() override
    {
        KBatch::setRenderSystem(nullptr);
        Opal::SetAppServices(nullptr);
        GLFixture::TearDown();
    }
    testsupport::TestAppServices app;
    testsupport::TestLayoutServices layout;
    testsupport::TestObjectLibrary library;
};

}  // namespace

TEST_F(RenderTargetGL, ShowsItsChildrenFromTheTexture)
{
    auto doc = displayobject_test::ParseDoc(
        "<DisplayObject><RenderTarget name='t' x='100' y='100' size='100,50'>"
        "<FillRect name='red' layoutnew='' size='100,50' bgcolor='255,0,0,255'/>"
        "<FillRect layoutnew='' x='50' y='25' size='50,25' bgcolor='0,0,255,255'/>"
        "</RenderTarget></DisplayObject>");
    std::unique_ptr<OpalAnimation::DisplayObject> root =
        OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), &library);
    ASSERT_TRUE(root);
    root->InitAll();
    root->Update(0.01f);
    auto* target = dynamic_cast<OpalAnimation::RenderTargetDO*>(root->FindChild("t"));
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->GetTexture(), nullptr);

    // The frame's drawing, then the overlay step renders the texture.
    {
        Opal::Graphics g(true);
        root->Render(&g);
        target->DrawOverlay(&g);
    }
    ASSERT_EQ(target->GetState(), OpalAnimation::RenderTargetDO::kContentReady);

    // Next frame: the object shows the texture, rendered before the red
    // child was hidden; the children themselves are not drawn.
    target->FindChild("red")->visible = false;
    rs().beginFrame(true);
    {
        Opal::Graphics g(true);
        g.BeginBatch();
        root->Render(&g);
        g.EndBatch();
    }
    EXPECT_TRUE(near(readPixel(110, 110, kHeight), {255, 0, 0, 255}));
    EXPECT_TRUE(near(readPixel(190, 140, kHeight), {0, 0, 255, 255}));
    EXPECT_TRUE(near(readPixel(140, 140, kHeight), {255, 0, 0, 255}));
    EXPECT_TRUE(near(readPixel(90, 90, kHeight), {0, 0, 0, 255}));
    EXPECT_TRUE(near(readPixel(210, 140, kHeight), {0, 0, 0, 255}));
}
