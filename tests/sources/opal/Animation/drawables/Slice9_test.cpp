/*
 * Checks how a nine-piece frame cuts its image and where the pieces land on screen. The fixture
 * puts four one-cel images of different sizes into the library; a test reads a frame from XML,
 * renders it through the recording device and compares the recorded vertices or draw count with
 * sums worked out by hand. InitAll comes before the checks on the default grid, which is derived
 * from the image's size.
 */
#include "sources/opal/Animation/drawables/Slice9.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/sources/opal/Animation/drawables/DrawablesTestSupport.h"

using OpalAnimation::Slice9;
using namespace drawables_test;

namespace {

class Slice9Test : public DrawablesTest {
protected:
    Slice9Test()
    {
        library.images["frame"] = MakeAtlas(&recorder.device, 90, 60, 1, 1);
        library.images["box"] = MakeAtlas(&recorder.device, 100, 80, 1, 1);
        library.images["tile"] = MakeAtlas(&recorder.device, 30, 30, 1, 1);
        library.images["speck"] = MakeAtlas(&recorder.device, 2, 2, 1, 1);
    }
    // The distinct screen x and y positions of the last draw's vertices.
    std::pair<std::set<float>, std::set<float>> Lines(std::size_t draw)
    {
        std::set<float> xs, ys;
        for (const KBatchVertex& v : recorder.device.draws[draw].vertices) {
            xs.insert(v.x);
            // Recorded y grows upward, so it is negated to compare with screen positions that grow
            // downward.
            ys.insert(-v.y);
        }
        return {xs, ys};
    }
};

TEST_F(Slice9Test, GridOfThirdsPixelsAndFractions)
{
    // Fractions scale with the cel: 0.25 of 100 x 80 gives 25 and 20, so the far lines are 300 -
    // 25 = 275 and 200 - 20 = 180. The pixel grid 10,10,20,20 leaves 100 - 30 = 70 on the right
    // and 80 - 30 = 50 below, hence 230 and 150.
    struct Case {
        const char* xml;
        std::set<float> xs, ys;
    } cases[] = {
        // 29.7 x 19.8 corners: the right column keeps the cel's rest (30.6),
        // the bottom row 20.4; positions are rounded down.
        {"<Slice9 image='frame' size='300,200'/>", {0.0f, 29.0f, 269.0f, 300.0f}, {0.0f, 19.0f, 179.0f, 200.0f}},
        {"<Slice9 image='box' size='300,200' grid='0.25,0.25,0.5,0.5'/>",
         {0.0f, 25.0f, 275.0f, 300.0f},
         {0.0f, 20.0f, 180.0f, 200.0f}},
        {"<Slice9 image='box' size='300,200' grid='10,10,20,20'/>",
         {0.0f, 10.0f, 230.0f, 300.0f},
         {0.0f, 10.0f, 150.0f, 200.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        auto frame = Read<Slice9>(c.xml);
        ASSERT_TRUE(frame);
        frame->InitAll();
        ASSERT_EQ(Render(*frame), 1u);
        // Nine pieces of two triangles, three vertices per triangle, all in a single draw.
        EXPECT_EQ(recorder.device.draws[0].vertices.size(), 54u);
        const auto [xs, ys] = Lines(0);
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(ys, c.ys);
    }
    auto thirds = Read<Slice9>("<Slice9 image='frame'/>");
    thirds->InitAll();
    EXPECT_FLOAT_EQ(thirds->GetGrid().x, 29.7f);
    EXPECT_FLOAT_EQ(thirds->GetGrid().height, 19.8f);
}

TEST_F(Slice9Test, TiledFrameRepeatsItsMiddlePieces)
{
    // Thirds of 10 drawn at 55 x 35: 4 x 2 centre tiles, 2 edges per row and
    // per column, 4 corners.
    auto frame = Read<Slice9>("<Slice9 image='tile' size='55,35' tiled='1'/>");
    ASSERT_TRUE(frame);
    EXPECT_EQ(Render(*frame), 4u * 2u + 2u * 2u + 2u * 4u + 4u);
    // The eight centre tiles come first, so index 7 is the last. The middle is about 35 x 15,
    // which leaves a cut tile of 5 x 5 after three whole columns and one whole row.
    const Opal::RectF lastCentreTile = recorder.Bounds(7);
    EXPECT_FLOAT_EQ(lastCentreTile.width, 5.0f);
    EXPECT_FLOAT_EQ(lastCentreTile.height, 5.0f);
}

TEST_F(Slice9Test, TiledFrameWithASubPixelMiddleDrawsItsCornersOnly)
{
    // A third of a 2 pixel image is 0.66, too small a piece to repeat across 500 x 400.
    auto frame = Read<Slice9>("<Slice9 image='speck' size='500,400' tiled='1'/>");
    ASSERT_TRUE(frame);
    EXPECT_EQ(Render(*frame), 4u);
}

TEST_F(Slice9Test, WritesTheGridOnlyWhenItHasASize)
{
    auto frame = Read<Slice9>("<Slice9 image='box' grid='10,10,20,20' tiled='1'/>");
    std::string xml = WriteObject(*frame, Opal::DOMDOC_XML);
    EXPECT_NE(xml.find("grid=\"10.000000,10.000000,20.000000,20.000000\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("tiled="), std::string::npos) << xml;
    // A zero width makes the grid count as unset, although its height is 10.
    frame->SetGrid(Opal::RectF(5.0f, 5.0f, 0.0f, 10.0f));
    xml = WriteObject(*frame, Opal::DOMDOC_XML);
    EXPECT_EQ(xml.find("grid="), std::string::npos) << xml;
    auto back = Read<Slice9>(xml);
    ASSERT_TRUE(back);
    back->InitAll();
    // With no grid in the XML, the default comes back: 0.33 * 100 = 33.
    EXPECT_FLOAT_EQ(back->GetGrid().width, 33.0f);
}

}  // namespace
