/*
 * Covers a rectangle that takes its parent's size unless it is given a geometry of its own, and
 * that paints a background followed by an outline. InRoot reads one from XML into a 1024 x 768
 * root and initialises the tree; the tests then check its size or the recorded draws. The final
 * test sizes a rectangle through AttachToParent instead, without a root.
 */
#include "sources/opal/Animation/drawables/FillRect.h"

#include <gtest/gtest.h>

#include "tests/sources/opal/Animation/drawables/DrawablesTestSupport.h"

using OpalAnimation::DisplayObject;
using OpalAnimation::FillRect;
using namespace drawables_test;

namespace {

class FillRectTest : public DrawablesTest {
protected:
    // A 1024 x 768 root holding the FillRect read from `xml`; InitAll run.
    FillRect* InRoot(const char* xml)
    {
        root = std::make_unique<DisplayObject>();
        root->SetWidth(1024.0f);
        root->SetHeight(768.0f);
        auto fill = Read<FillRect>(xml);
        if (!fill)
            return nullptr;
        // Taken before the move, since fill is empty once the root has taken ownership.
        FillRect* raw = fill.get();
        root->AddChild(std::move(fill));
        root->InitAll();
        return raw;
    }
    std::unique_ptr<DisplayObject> root;
};

// One geometry attribute is enough to end parent filling, and whatever was not given stays 0:
// x='10' leaves no size, and the layout row gets 1024/2=512 wide but 0 high. SIZE shows that
// attribute names ignore case.
TEST_F(FillRectTest, CoversItsParentUntilGivenAGeometry)
{
    struct Case {
        const char* xml;
        float x, width, height;
        bool fillParent;
    } cases[] = {
        {"<FillRect bgcolor='0,0,0,128'/>", 0.0f, 1024.0f, 768.0f, true},
        {"<FillRect bgcolor='0,0,0,128' x='10'/>", 10.0f, 0.0f, 0.0f, false},
        {"<FillRect SIZE='40,30'/>", 0.0f, 40.0f, 30.0f, false},
        {"<FillRect layout='width=parent.width/2'/>", 0.0f, 512.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        FillRect* fill = InRoot(c.xml);
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill->GetFillParent(), c.fillParent);
        EXPECT_FLOAT_EQ(fill->GetX(), c.x);
        EXPECT_FLOAT_EQ(fill->GetWidth(), c.width);
        EXPECT_FLOAT_EQ(fill->GetHeight(), c.height);
        // Detached before it is deleted, so the root holds no dangling child when the next case
        // replaces it.
        root->RemoveChild(fill);
        delete fill;
    }
}

TEST_F(FillRectTest, FillsThenOutlinesInTheWorldColour)
{
    FillRect* fill = InRoot("<FillRect color='255,0,0,255' bgcolor='0,0,0,128' outlinecolor='white'/>");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->GetBgColor(), Opal::Color(0, 0, 0, 128));
    root->SetAlpha(0.5f);
    ASSERT_GE(Render(*root), 2u);
    const std::vector<Opal::Color> colors = recorder.DrawColors();
    // The root's alpha multiplies the background's own: 128/255*0.5 is about 0.25. The red color
    // attribute plays no part in the fill.
    EXPECT_EQ(colors.front(), Opal::Color(0.0f, 0.0f, 0.0f, 128.0f / 255.0f * 0.5f));
    EXPECT_EQ(colors.back(), Opal::Color(1.0f, 1.0f, 1.0f, 0.5f));
    const Opal::RectF b = recorder.Bounds(0);
    EXPECT_FLOAT_EQ(b.width, 1024.0f);
    EXPECT_FLOAT_EQ(b.height, 768.0f);
}

TEST_F(FillRectTest, TransparentColoursDrawNothing)
{
    FillRect* fill = InRoot("<FillRect bgcolor='255,255,255,0'/>");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(Render(*root), 0u);
    fill->SetOutlineColor(Opal::Color(1.0f, 0.0f, 0.0f, 1.0f));
    const std::size_t outlineOnly = Render(*root);
    EXPECT_GE(outlineOnly, 1u);
    // The outline may take several draws, so each is checked; a different colour would mean the
    // transparent background was painted as well.
    for (const Opal::Color& c : recorder.DrawColors())
        EXPECT_EQ(c, Opal::Color(1.0f, 0.0f, 0.0f, 1.0f));
}

// The size is set at once, without InitAll, to what is left of the owner beyond the part's
// position: 300-100=200 wide and 20 high. The part does not become a child of the owner. Writing
// leaves out the outline colour and layout that were not set.
TEST_F(FillRectTest, AttachToParentSizesAtOnceAndWritesColours)
{
    DisplayObject owner;
    owner.SetWidth(300.0f);
    owner.SetHeight(20.0f);
    FillRect part;
    part.SetX(100.0f);
    part.AttachToParent(&owner);
    EXPECT_FLOAT_EQ(part.GetWidth(), 200.0f);
    EXPECT_FLOAT_EQ(part.GetHeight(), 20.0f);
    EXPECT_EQ(owner.GetChildCount(), 0u);

    part.SetBgColor(Opal::Color(10, 20, 30, 40));
    const std::string xml = WriteObject(part, Opal::DOMDOC_XML);
    EXPECT_NE(xml.find("<FillRect"), std::string::npos) << xml;
    EXPECT_NE(xml.find("bgcolor=\"10,20,30,40\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("outlinecolor"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("layout"), std::string::npos) << xml;
}

}  // namespace
