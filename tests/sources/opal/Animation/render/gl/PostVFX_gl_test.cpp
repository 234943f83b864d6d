// A post effect on the OpenGL back end: its children are rendered into a
// texture, which is then drawn through a shader that inverts the colours.

#include "tests/support/gl/GLTestSupport.h"

#include <memory>
#include <string>

#include "engine/render/KBatch.h"
#include "engine/render/KShaderProgram.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/render/PostVFX.h"
#include "sources/opal/Animation/render/RenderTargetDO.h"
#include "sources/opal/Animation/render/ShaderProgram.h"
#include "sources/opal/graphics/Graphics.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/opal/TestEventRegistry.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/opal/TestObjectLibrary.h"
#include "tests/support/opal/GLAppFixture.h"

using namespace gltest;

namespace {

// Draws post effects and shader programs with real OpenGL shaders and judges them by pixels read
// back from the screen. Load wraps the given layout in a 100 x 50 object at (100, 100),
// initialises it and runs a first update; ScreenFrame then draws the shared root, and the tests
// read the result. An effect's texture is filled only after a frame's drawing, so the inverted
// picture can show from the following frame on, and each test has to fill the texture before it
// expects that picture.
class PostVFXGL : public testsupport::GLAppFixture<> {
protected:
    void SetUp() override { GLAppFixture::SetUp(); }
    void TearDown() override
    {
        // Members outlive TearDown, so the objects, with their programs and textures, are dropped
        // by hand before the base fixture tears down.
        root.reset();
        GLAppFixture::TearDown();
    }

    OpalAnimation::PostVFX* Load(const std::string& inner)
    {
        auto doc =
            displayobject_test::ParseDoc("<DisplayObject x='100' y='100' size='100,50'>" + inner + "</DisplayObject>");
        root = OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), &library);
        if (!root)
            return nullptr;
        root->InitAll();
        root->Update(0.01f);
        // Null when no child is called "fx" or it is not a PostVFX. The root stays loaded even
        // then, so a test may ignore the result and search the root itself.
        return dynamic_cast<OpalAnimation::PostVFX*>(root->FindChild("fx"));
    }

    // One frame drawn on a cleared screen.
    void ScreenFrame()
    {
        rs().beginFrame(true);
        Opal::Graphics g(true);
        g.BeginBatch();
        root->Render(&g);
        g.EndBatch();
    }

    void ExpectInvertedPicture()
    {
        // Screen (110, 110) is (10, 10) inside the object: red, inverted to cyan.
        EXPECT_TRUE(near(readPixel(110, 110, kHeight), {0, 255, 255, 255}));
        // The bottom-left quarter is red too; a picture mirrored left to right would put the blue
        // here.
        EXPECT_TRUE(near(readPixel(140, 140, kHeight), {0, 255, 255, 255}));
        // Blue at (90, 40) inside the object turns yellow. A picture drawn upside down would show
        // cyan here.
        EXPECT_TRUE(near(readPixel(190, 140, kHeight), {255, 255, 0, 255}));
        // Points just outside the object stay black; inverting beyond its rectangle would turn
        // them white.
        EXPECT_TRUE(near(readPixel(90, 90, kHeight), {0, 0, 0, 255}));
        EXPECT_TRUE(near(readPixel(210, 140, kHeight), {0, 0, 0, 255}));
    }

    testsupport::TestLayoutServices layout;
    testsupport::TestEventRegistry events;
    testsupport::TestObjectLibrary library;
    // Declared last and so destroyed first, before the library it was read with.
    std::unique_ptr<OpalAnimation::DisplayObject> root;
};

const std::string kInvert = std::string(VELTRA_FIXTURES) + "/shaders/invert";

// Red everywhere, blue in the bottom-right quarter.
const char* const kChildren =
    "<FillRect layoutnew='' size='100,50' bgcolor='255,0,0,255'/>"
    "<FillRect layoutnew='' x='50' y='25' size='50,25' bgcolor='0,0,255,255'/>";

}  // namespace

TEST_F(PostVFXGL, OwnTextureIsDrawnThroughTheInvertShader)
{
    OpalAnimation::PostVFX* fx = Load("<PostVFX name='fx' path='" + kInvert + "'>" + kChildren + "</PostVFX>");
    ASSERT_NE(fx, nullptr);
    ASSERT_NE(fx->GetProgram(), nullptr);
    // The pixel checks mean something only if the shader really built, so a program pointer alone
    // is not enough.
    ASSERT_TRUE(fx->GetProgram()->isValid());
    ASSERT_NE(fx->GetTexture(), nullptr);

    // First frame: the children themselves, rendered into the texture after.
    ScreenFrame();
    // Still plain red: the texture had no content when this frame was drawn.
    EXPECT_TRUE(near(readPixel(110, 110, kHeight), {255, 0, 0, 255}));
    ASSERT_TRUE(fx->IsContentReady());

    // Then the texture through the shader, refreshed after each frame.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        // The second round catches feedback: if the inverted output got back into the texture,
        // inverting it again would bring the red back.
        root->Update(0.01f);
        ScreenFrame();
        ExpectInvertedPicture();
    }
}

TEST_F(PostVFXGL, RenderTargetsTextureIsDrawnThroughTheInvertShader)
{
    OpalAnimation::PostVFX* fx = Load(std::string("<RenderTarget name='rt' layoutnew='' size='100,50'>") + kChildren +
                                      "</RenderTarget><PostVFX name='fx' use_rtt='rt' path='" + kInvert + "'/>");
    ASSERT_NE(fx, nullptr);
    ASSERT_TRUE(fx->UsesSharedTexture());
    auto* rt = dynamic_cast<OpalAnimation::RenderTargetDO*>(root->FindChild("rt"));
    ASSERT_NE(rt, nullptr);
    {
        Opal::Graphics g(true);
        root->Render(&g);
        // DrawOverlay is the step that renders the children into the texture. Without it the
        // effect would have no picture to sample in the frame below.
        rt->DrawOverlay(&g);
    }
    // The render target is hidden: what shows is the effect's picture of
    // its texture.
    rt->visible = false;
    root->Update(0.01f);
    ScreenFrame();
    ExpectInvertedPicture();
}

// Built-in and scripted uniforms reach the OpenGL program of a plain shader
// program object.
TEST_F(PostVFXGL, ShaderProgramUniformsReachTheDevice)
{
    const std::string path = std::string(VELTRA_FIXTURES) + "/shaders/uniforms";
    // The result is ignored because this layout has no "fx", so Load returns null here.
    Load("<ShaderProgram name='sp' path='" + path + "' script='fx.amount = 0.25'>" +
         "<FillRect layoutnew='' size='100,50' bgcolor='255,255,255,255'/></ShaderProgram>");
    auto* program = dynamic_cast<OpalAnimation::ShaderProgram*>(root->FindChild("sp"));
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->GetProgram(), nullptr);
    ASSERT_TRUE(program->GetProgram()->isValid());
    // Load has already advanced time by 0.01, so the total is 0.135 while the last step is exactly
    // 0.125.
    root->Update(0.125f);
    ScreenFrame();
    // The blue of 64 matches the script's amount on a white fill: 0.25 * 255 = 63.75.
    EXPECT_TRUE(near(readPixel(150, 125, kHeight), {128, 128, 64, 255}));
    EXPECT_TRUE(near(readPixel(90, 90, kHeight), {0, 0, 0, 255}));
}
