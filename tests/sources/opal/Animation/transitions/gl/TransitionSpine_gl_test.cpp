// The "Plant" transition half way through covering a 256 x 192 game area on
// the OpenGL back end: over a light screen, the dark green cover at half
// strength under the content's leaves of "Fadder1" playing "TransitionOut",
// the movie scaled to the game area. Compared with a committed golden image
// (solid regions exact, edges within 2; VELTRA_UPDATE_GOLDEN=1 writes it
// again).

#include "tests/support/gl/GLTestSupport.h"

#include <memory>
#include <string>

#include "sources/opal/Animation/spine/SpineMovie.h"
#include "sources/opal/Animation/transitions/TransitionSpine.h"
#include "sources/opal/app/ScreenScale.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/library/AppLibrary.h"
#include "sources/opal/library/store/Library.h"
#include "tests/support/opal/GLAppFixture.h"
#include "tests/support/render/GoldenImage.h"

using namespace gltest;

namespace {

constexpr int kGameWidth = 256;
constexpr int kGameHeight = 192;

class TransitionSpineGL : public testsupport::GLContentFixture<> {
protected:
    void SetUp() override
    {
        GLContentFixture::SetUp();
        savedScale = Opal::GetScreenScale();
        Opal::ScreenScale scale;
        scale.gameWidth = static_cast<float>(kGameWidth);
        scale.gameHeight = static_cast<float>(kGameHeight);
        Opal::SetScreenScale(scale);
        Transitions::TransitionPlant::ResetChangeCount();
    }
    void TearDown() override
    {
        Opal::SetAppObjectLibrary(nullptr);
        library.reset();
        Opal::SetScreenScale(savedScale);
        GLContentFixture::TearDown();
    }

    Opal::ScreenScale savedScale;
    std::unique_ptr<Opal::Library> library = std::make_unique<Opal::Library>();
};

}  // namespace

TEST_F(TransitionSpineGL, APlantHalfWayThroughCoveringMatchesItsGolden)
{
    // The content's skeletal library alone (its sounds are not needed here).
    ASSERT_TRUE(library->OpenRepository("skeletal/library"));
    library->Load(true);
    Opal::SetAppObjectLibrary(library.get());
    Transitions::TransitionPlant plant;
    ASSERT_NE(nullptr, plant.GetMovie());
    ASSERT_TRUE(plant.TransitionOut());
    plant.OnUpdate(0.25f);                        // half of the part's 0.5 s
    rs().setClearColor(0.8f, 0.85f, 0.9f, 1.0f);  // the leaving screen, light, under the cover
    rs().beginFrame(true);
    Opal::Graphics g(true);
    g.BeginBatch();
    plant.Draw(&g);
    g.EndBatch();
    const std::vector<uint32_t> drawn = testsupport::ReadFrame(kGameWidth, kGameHeight, kHeight);
    EXPECT_TRUE(testsupport::MatchesGolden(drawn, kGameWidth, kGameHeight,
                                           std::string(VELTRA_FIXTURES) + "/skeletal/plant_half_out.png"));
}
