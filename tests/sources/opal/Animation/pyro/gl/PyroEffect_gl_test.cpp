// A particle effect of the content, pre-rolled in a layout beside a render
// target, drawn on the OpenGL back end with a fixed seed and compared with a
// committed golden image (solid regions exact, edges within 2;
// scripts/update_golden.sh PyroEffectGL writes it again).

#include "tests/support/gl/GLTestSupport.h"

#include <memory>
#include <string>

#include "engine/render/KBatch.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/pyro/PyroEffect.h"
#include "sources/opal/Animation/pyro/PyroEffectInstance.h"
#include "sources/opal/Animation/pyro/PyroLibrary.h"
#include "sources/opal/Animation/render/RenderTargetDO.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/library/store/Library.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/opal/GLAppFixture.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/render/GoldenImage.h"

using namespace gltest;

namespace {

// The area read back equals the layout's root size: the render target fills the left 128 pixels
// and the effect's background the right 128.
constexpr int kAreaWidth = 256;
constexpr int kAreaHeight = 128;

class PyroEffectGL : public testsupport::GLAppFixture<> {
protected:
    void SetUp() override { GLAppFixture::SetUp(); }
    void TearDown() override
    {
        // Members would otherwise live until the fixture's destructor, which runs after
        // `TearDown`. The display objects go before the library they were read with, and both
        // before the base class tears down.
        root.reset();
        library.reset();
        GLAppFixture::TearDown();
    }

    testsupport::TestLayoutServices layout;
    std::unique_ptr<Opal::Library> library;
    std::unique_ptr<OpalAnimation::DisplayObject> root;
};

}  // namespace

TEST_F(PyroEffectGL, APreRolledEffectBesideARenderTargetMatchesItsGolden)
{
    library = std::make_unique<Opal::Library>();
    auto pyro = std::make_unique<PyroLibrary>();
    // The golden comparison needs the same particles on every run, so the seed is fixed before the
    // effect is loaded.
    pyro->SetSeed(7);
    ASSERT_TRUE(pyro->Load((std::string(VELTRA_SOURCE_DIR) + "/content/particles/gate_2e000.pyro").c_str(), nullptr));
    // The layout's `library='fx'` refers to this entry, so it is stored before the layout is read.
    library->SetLibObject("fx", std::move(pyro));
    // The effect sits at x = 192, the middle of the right half (128 + 64). Its `update='4,0.05'`
    // asks for 4 steps of 0.05 seconds, which is the 0.2 checked after `InitAll`.
    auto doc = displayobject_test::ParseDoc(
        "<DisplayObject size='256,128'>"
        "<RenderTarget name='t' size='128,128'><FillRect layoutnew='' size='128,128' bgcolor='40,60,120,255'/>"
        "<FillRect layoutnew='' x='32' y='32' size='64,64' bgcolor='250,200,60,255'/></RenderTarget>"
        "<FillRect layoutnew='' x='128' size='128,128' bgcolor='30,30,50,255'/>"
        "<PyroEffect name='sparks' library='fx' particles='gate_2e000' x='192' y='70' update='4,0.05'/>"
        "</DisplayObject>");
    root = OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), library.get());
    ASSERT_TRUE(root);
    root->InitAll();
    auto* effect = dynamic_cast<PyroEffect*>(root->FindChild("sparks"));
    ASSERT_NE(nullptr, effect);
    ASSERT_NE(nullptr, effect->GetInstance()->GetEmitter());
    EXPECT_NEAR(0.2f, effect->GetInstance()->GetTime(), 1e-5f);
    auto* target = dynamic_cast<OpalAnimation::RenderTargetDO*>(root->FindChild("t"));
    ASSERT_NE(nullptr, target);
    // Two frames, so that the render target shows its texture.
    for (int frame = 0; frame < 2; ++frame) {
        // No `Update` runs in this loop, so both frames show the effect at the same pre-rolled
        // time. The first frame draws the target's children directly; the overlay then renders
        // them into the texture, after the batch has ended, and the second frame draws that
        // texture.
        rs().beginFrame(true);
        Opal::Graphics g(true);
        g.BeginBatch();
        root->Render(&g);
        g.EndBatch();
        if (frame == 0)
            target->DrawOverlay(&g);
    }
    // Direct children and a filled texture can look alike, so the state is checked apart from the
    // picture.
    ASSERT_EQ(OpalAnimation::RenderTargetDO::kContentReady, target->GetState());
    const std::vector<uint32_t> drawn = testsupport::ReadFrame(kAreaWidth, kAreaHeight, kHeight);
    EXPECT_TRUE(testsupport::MatchesGolden(drawn, kAreaWidth, kAreaHeight,
                                           std::string(VELTRA_FIXTURES) + "/pyro/effect_beside_target.png"));
}
