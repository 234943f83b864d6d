// The dialog windows' guide from the shipped content (the main library's
// skeletal movie "ShamanMan") on the OpenGL back end: four guides side by
// side over a light background, each started with one window's pose and
// brought to a fixed time: "welcome" at the top of its wave, "cheer" at the
// top of its jump, "sad" with its head down and no pose in its idle.
// Compared with a committed golden image (solid regions exact, edges within
// 2; VELTRA_UPDATE_GOLDEN=1 writes it again).

#include "tests/support/gl/GLTestSupport.h"

#include <memory>
#include <string>

#include "game/controls/Shaman.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/library/store/Library.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/support/opal/GLAppFixture.h"
#include "tests/support/render/GoldenImage.h"

using namespace gltest;

namespace {

constexpr int kAreaWidth = 512;
constexpr int kAreaHeight = 256;

class ShamanGL : public testsupport::GLContentFixture<> {
protected:
    void TearDown() override
    {
        library.reset();
        GLContentFixture::TearDown();
    }
    std::unique_ptr<Shaman> ReadShaman(const std::string& attributes)
    {
        const std::unique_ptr<Opal::DOMDoc> doc = displayobject_test::ParseDoc("<Shaman " + attributes + "/>");
        std::unique_ptr<OpalAnimation::DisplayObject> object =
            OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), library.get());
        auto* shaman = dynamic_cast<Shaman*>(object.get());
        if (shaman == nullptr)
            return nullptr;
        (void)object.release();
        shaman->InitAll();
        return std::unique_ptr<Shaman>(shaman);
    }

    std::unique_ptr<Opal::Library> library = std::make_unique<Opal::Library>();
};

}  // namespace

TEST_F(ShamanGL, FourPosesOfTheShippedGuideMatchTheirGolden)
{
    ASSERT_TRUE(library->OpenRepository("skeletal/library"));
    library->Load(true);
    struct Pose {
        const char* pose;
        float seconds;
    };
    // The entrance lasts 0.6 s; then the wave's raised hand, the jump's top,
    // the drooped head, the middle of the idle.
    const Pose poses[] = {{"welcome", 0.85f}, {"cheer", 0.9f}, {"sad", 1.1f}, {"", 1.6f}};
    std::vector<std::unique_ptr<Shaman>> guides;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(poses[i].pose);
        guides.push_back(
            ReadShaman(std::string("pose='") + poses[i].pose + "' x='" + std::to_string(64 + 128 * i) + "' y='236'"));
        ASSERT_NE(guides.back(), nullptr);
        ASSERT_NE(guides.back()->GetMovie(), nullptr);
        guides.back()->Start();
        ASSERT_TRUE(guides.back()->IsRunning());
        for (float t = 0.0f; t + 0.001f < poses[i].seconds; t += 0.05f)
            guides.back()->Update(0.05f);
    }
    rs().setClearColor(0.85f, 0.9f, 0.8f, 1.0f);
    rs().beginFrame(true);
    Opal::Graphics g(true);
    g.BeginBatch();
    for (const auto& guide : guides)
        guide->Render(&g);
    g.EndBatch();
    const std::vector<uint32_t> drawn = testsupport::ReadFrame(kAreaWidth, kAreaHeight, kHeight);
    EXPECT_TRUE(testsupport::MatchesGolden(drawn, kAreaWidth, kAreaHeight,
                                           std::string(VELTRA_FIXTURES) + "/skeletal/shaman_poses.png"));
}
