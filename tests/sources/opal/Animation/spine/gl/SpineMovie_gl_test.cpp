// The content's hero mid-walk on the OpenGL back end, over a light
// background so that its multiply shadow and additive glow show, compared
// with a committed golden image (solid regions exact, edges within 2;
// scripts/update_golden.sh SpineMovieGL writes it again).

#include "tests/support/gl/GLTestSupport.h"

#include <memory>
#include <string>

#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/spine/SpineMovie.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/library/store/Library.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/support/opal/GLAppFixture.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/render/GoldenImage.h"

using namespace gltest;

namespace {

// Side of the square that is read back and compared. The root and the background in the layout are
// 256 wide and high as well, so these sizes have to change together, along with the golden image.
constexpr int kArea = 256;

class SpineMovieGL : public testsupport::GLContentFixture<> {
protected:
    // The tree goes before the library it was read from, and both before the base fixture is torn
    // down. Left to the destructors, they would outlive that teardown.
    void TearDown() override
    {
        root.reset();
        library.reset();
        GLContentFixture::TearDown();
    }

    testsupport::TestLayoutServices layout;
    std::unique_ptr<Opal::Library> library = std::make_unique<Opal::Library>();
    std::unique_ptr<OpalAnimation::DisplayObject> root;
};

}  // namespace

TEST_F(SpineMovieGL, TheHeroMidWalkWithItsMultiplyAndAdditiveSlotsMatchesItsGolden)
{
    // The lower rectangle covers y 200 to 256, so the hero placed at y 226 stands inside that
    // band.
    auto doc = displayobject_test::ParseDoc(
        "<DisplayObject size='256,256'>"
        "<FillRect layoutnew='' size='256,256' bgcolor='210,225,240,255'/>"
        "<FillRect layoutnew='' y='200' size='256,56' bgcolor='120,190,110,255'/>"
        "<SpineMovie name='hero' x='128' y='226' atlas='skeletal/hero.atlas' anim='skeletal/hero.json'"
        " loop='walk'/>"
        "</DisplayObject>");
    root = OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), library.get());
    ASSERT_TRUE(root);
    library->Load(true);
    root->InitAll();
    auto* hero = dynamic_cast<OpalAnimation::SpineMovie*>(root->FindChild("hero"));
    ASSERT_NE(nullptr, hero);
    // The layout already names "walk" as its loop; starting it again at time 0 fixes the starting
    // point, which the comparison with a stored picture needs.
    ASSERT_TRUE(hero->GotoAndPlay("walk", 0.0f, 0));
    // The first update passes no time, so the pose drawn depends on the single step of 0.3 that
    // follows.
    hero->Update(0.0f);
    hero->Update(0.3f);
    rs().beginFrame(true);
    Opal::Graphics g(true);
    // The batch is closed before the frame is read back, since draws may be held until then.
    g.BeginBatch();
    root->Render(&g);
    g.EndBatch();
    const std::vector<uint32_t> drawn = testsupport::ReadFrame(kArea, kArea, kHeight);
    EXPECT_TRUE(
        testsupport::MatchesGolden(drawn, kArea, kArea, std::string(VELTRA_FIXTURES) + "/skeletal/hero_walk.png"));
}
