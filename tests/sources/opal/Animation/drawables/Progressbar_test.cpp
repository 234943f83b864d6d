/*
 * Checks a bar that shows part of an image according to its progress. The fixture supplies a wide
 * and a tall image, and the tests compare the recorded bounds and texture coordinates with the
 * expected part, then check clamping and the written attributes.
 */
#include "sources/opal/Animation/drawables/Progressbar.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/sources/opal/Animation/drawables/DrawablesTestSupport.h"

using OpalAnimation::Progressbar;
using namespace drawables_test;

namespace {

class ProgressbarTest : public DrawablesTest {
protected:
    ProgressbarTest()
    {
        // Both are 200 long in the direction of growth, so 0.25 gives 50 and 0.5 gives 100.
        library.images["wide"] = MakeAtlas(&recorder.device, 200, 20, 1, 1);
        library.images["tall"] = MakeAtlas(&recorder.device, 20, 200, 1, 1);
    }
};

// Aligned right or bottom, the drawn part ends at the far edge: 200-50=150 and 200-100=100. The
// last row shows that a size attribute does not resize the image and that progress defaults to
// full.
TEST_F(ProgressbarTest, GrowsFromTheChosenEdge)
{
    struct Case {
        const char* xml;
        Opal::RectF drawn;
    } cases[] = {
        {"<ProgressBar image='wide' progress='0.25'/>", {0.0f, 0.0f, 50.0f, 20.0f}},
        {"<ProgressBar image='wide' progress='0.25' align='RIGHT'/>", {150.0f, 0.0f, 50.0f, 20.0f}},
        {"<ProgressBar image='tall' progress='0.5' align='top'/>", {0.0f, 0.0f, 20.0f, 100.0f}},
        {"<ProgressBar image='tall' progress='0.5' align='bottom'/>", {0.0f, 100.0f, 20.0f, 100.0f}},
        {"<ProgressBar image='wide' align='left' size='10,10'/>", {0.0f, 0.0f, 200.0f, 20.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        auto bar = Read<Progressbar>(c.xml);
        ASSERT_TRUE(bar);
        ASSERT_EQ(Render(*bar), 1u);
        const Opal::RectF b = recorder.Bounds(0);
        EXPECT_FLOAT_EQ(b.x, c.drawn.x);
        EXPECT_FLOAT_EQ(b.y, c.drawn.y);
        EXPECT_FLOAT_EQ(b.width, c.drawn.width);
        EXPECT_FLOAT_EQ(b.height, c.drawn.height);
    }
    auto right = Read<Progressbar>("<ProgressBar image='wide' progress='0.25' align='right'/>");
    Render(*right);
    const auto& vertices = recorder.device.draws[0].vertices;
    const float u0 = std::min_element(vertices.begin(), vertices.end(), [](auto& a, auto& b) { return a.u < b.u; })->u;
    const float u1 = std::max_element(vertices.begin(), vertices.end(), [](auto& a, auto& b) { return a.u < b.u; })->u;
    // The bar reveals the image's right quarter instead of squeezing it: it begins at 150 of 200.
    // A ratio is used so the image need not end at u = 1.
    EXPECT_NEAR(u0 / u1, 0.75f, 1e-4f);
}

// Attribute, setter and animation value 1 reach the same progress, and each is limited to the
// range 0 to 1: 1.7 becomes 1, -3 becomes 0.
TEST_F(ProgressbarTest, ProgressIsClampedWhereverItComesFrom)
{
    auto bar = Read<Progressbar>("<ProgressBar image='wide' progress='1.7'/>");
    ASSERT_TRUE(bar);
    EXPECT_FLOAT_EQ(bar->GetProgress(), 1.0f);
    bar->SetProgress(-3.0f);
    EXPECT_FLOAT_EQ(bar->GetAnimationValue(1), 0.0f);
    bar->SetAnimationValue(1, 1.5f);
    EXPECT_FLOAT_EQ(bar->GetProgress(), 1.0f);
    Progressbar fresh;
    EXPECT_FLOAT_EQ(fresh.GetProgress(), 1.0f);
}

TEST_F(ProgressbarTest, WritesDirectionAndProgressAndReadsThemBack)
{
    auto bar = Read<Progressbar>("<ProgressBar image='tall' align='top' progress='0.5'/>");
    const std::string xml = WriteObject(*bar, Opal::DOMDOC_XML);
    EXPECT_NE(xml.find("align=\"top\""), std::string::npos) << xml;
    auto back = Read<Progressbar>(xml);
    ASSERT_TRUE(back);
    // Direction 2 is what align='top' reads as, so the edge survives the round trip.
    EXPECT_EQ(back->GetDirection(), 2);
    EXPECT_FLOAT_EQ(back->GetProgress(), 0.5f);
    EXPECT_EQ(back->GetImageName(), "tall");
}

}  // namespace
