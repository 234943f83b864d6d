/*
 * Checks layers that take their content from XML files, from nested elements or from both, and the
 * plain coloured layer. The fixture writes small layer files into a temporary folder and makes it
 * the game folder, so that paths in the XML resolve there. Tests then read or open layers and look
 * at child order, the remaining layout text, logged errors, scaling and the XML written back. The
 * resource system and game folder are shared by the whole process, so the fixture sets them up and
 * resets them around each test.
 */
#include "sources/opal/Animation/drawables/SpriteLayer.h"

#include <gtest/gtest.h>

#include "sources/opal/Animation/drawables/ColorLayer.h"
#include "tests/engine/files/FilesTestSupport.h"
#include "tests/sources/opal/Animation/drawables/DrawablesTestSupport.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/temp/TempFolder.h"

using OpalAnimation::ColorLayer;
using OpalAnimation::DisplayObject;
using OpalAnimation::SpriteLayer;
using namespace drawables_test;

namespace {

class SpriteLayerTest : public DrawablesTest {
protected:
    SpriteLayerTest()
    {
        // Clears whatever resource state an earlier test left before starting afresh. The folder
        // member already exists here, since members are constructed before this body runs.
        KResource::cleanup();
        KResource::initialize();
        KPathRules::setGameFolder(folder.path().c_str());
        files_test::writeFile(folder / "b.xml",
                              "<Layer name='fromB' width='50'><Layout><DisplayObject name='b1'/></Layout></Layer>");
        files_test::writeFile(folder / "a.xml",
                              "<Layer path='b.xml'><Layout><DisplayObject name='a1'/></Layout></Layer>");
        // A layer that names itself as its source, to show that the recursion is cut.
        files_test::writeFile(folder / "self.xml",
                              "<Layer path='self.xml'><Layout><DisplayObject name='s1'/></Layout></Layer>");
        files_test::writeFile(folder / "other.xml", "<Panel><Layout><DisplayObject name='o1'/></Layout></Panel>");
        files_test::writeFile(folder / "broken.xml", "<Layers><Layer");
    }
    ~SpriteLayerTest() override
    {
        // Runs before the folder member is destroyed, so resources are released while their files
        // still exist.
        KResource::cleanup();
        KPathRules::setGameFolder("");
    }
    static std::string ChildNames(DisplayObject& object)
    {
        // A space follows each name, the last one included, so expected strings end in a space.
        std::string names;
        for (std::size_t i = 0; i < object.GetChildCount(); ++i)
            names += std::string(object.GetChildAt(i)->GetName()) + " ";
        return names;
    }
    TempFolder folder{"layers"};
};

TEST_F(SpriteLayerTest, LayerFilesLoadInOrderAndNestedFilesComeFirst)
{
    auto layer = Read<SpriteLayer>("<Layer path='" + std::string("a.xml") +
                                   "' x='7'><Layout><DisplayObject name='own'/></Layout></Layer>");
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->GetTypeName(), "Layer");
    EXPECT_FALSE(layer->GetMouseVisible());
    EXPECT_EQ(ChildNames(*layer), "b1 a1 own ");
    EXPECT_FLOAT_EQ(layer->GetX(), 7.0f);
    // b's "width" dropped the default width statement; a's reset did not
    // bring it back because b was opened inside a.
    EXPECT_EQ(layer->GetLayout(), "height=parent.height;");
}

TEST_F(SpriteLayerTest, GeometryAttributesDropTheStatementsTheyWouldFight)
{
    // A geometry attribute removes the default statement for the same dimension, and rect removes
    // both. In the row with a path, opening the file resets the layer, so the whole default
    // returns although width was given.
    struct Case {
        std::string xml;
        std::string layout;
    } cases[] = {
        {"<Layer width='10'/>", "height=parent.height;"},
        {"<Layer height='10'/>", "width=parent.width;"},
        {"<Layer rect='0,0,5,5'/>", ""},
        {"<Layer width='10' path='self.xml'/>", "width=parent.width,height=parent.height"},
        {"<Layer layout='x=3'/>", "x=3"},
    };
    testsupport::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        auto layer = Read<SpriteLayer>(c.xml);
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer->GetLayout(), c.layout);
    }
}

TEST_F(SpriteLayerTest, SelfIncludingAndBadFilesLeaveTheLayerReset)
{
    testsupport::LogCapture log;
    // One layer is reused for all four files, so children left from an earlier file would show up
    // in the later checks.
    SpriteLayer layer;
    layer.OpenLayerFile("self.xml", &library);
    // The file's own child is read once: the nested attempt to open the same file is refused with
    // a single error, and the rest of the element still loads.
    EXPECT_EQ(ChildNames(layer), "s1 ") << log.text();
    EXPECT_EQ(log.count("ERROR: OpalAnimation::OpenDocumentScope: "), 1);

    // The child s1 from the previous file must be gone, so a failed opening clears the layer too.
    layer.OpenLayerFile("missing.xml", &library);
    EXPECT_EQ(layer.GetChildCount(), 0u);
    EXPECT_TRUE(log.contains("SpriteLayer::OpenLayerFile: Could not open file: "));
    layer.OpenLayerFile("broken.xml", &library);
    EXPECT_EQ(layer.GetChildCount(), 0u);
    EXPECT_TRUE(log.contains("ERROR: OpalAnimation::SpriteLayer::OpenLayerFile() Parsing "));
    // Well-formed XML, but its root is a Panel, so its child is not taken over.
    layer.OpenLayerFile("other.xml", &library);
    EXPECT_EQ(layer.GetChildCount(), 0u);
}

TEST_F(SpriteLayerTest, FitContentCoversTheParent)
{
    // The larger ratio is used on both axes: for 200 x 100 in 400 x 400 that is max(2, 4) = 4. A
    // clamp holds its own axis to its own ratio, here width to 2. The position centres the
    // unscaled size: (400 - 200) / 2 = 100 and (400 - 100) / 2 = 150. With a zero width, scale and
    // position stay as they were.
    struct Case {
        bool clampHeight, clampWidth;
        float w, h, sx, sy, x, y;
    } cases[] = {
        {false, false, 200.0f, 100.0f, 4.0f, 4.0f, 100.0f, 150.0f},
        {false, true, 200.0f, 100.0f, 2.0f, 4.0f, 100.0f, 150.0f},
        {false, false, 100.0f, 200.0f, 4.0f, 4.0f, 150.0f, 100.0f},
        {true, false, 100.0f, 200.0f, 4.0f, 2.0f, 150.0f, 100.0f},
        {false, false, 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " clamps " << c.clampHeight << c.clampWidth);
        DisplayObject parent;
        parent.SetWidth(400.0f);
        parent.SetHeight(400.0f);
        auto* layer = new SpriteLayer;
        // Attached before fitting, because the fit is measured against the parent's size.
        parent.AddChild(layer, true);
        layer->SetWidth(c.w);
        layer->SetHeight(c.h);
        layer->FitContent(c.clampHeight, c.clampWidth);
        EXPECT_FLOAT_EQ(layer->GetScaleX(), c.sx);
        EXPECT_FLOAT_EQ(layer->GetScaleY(), c.sy);
        EXPECT_FLOAT_EQ(layer->GetX(), c.x);
        EXPECT_FLOAT_EQ(layer->GetY(), c.y);
    }
}

TEST_F(SpriteLayerTest, WritesItsContentInsideALayoutElement)
{
    auto layer = Read<SpriteLayer>("<Layer tags='t'><Layout><DisplayObject name='c'/></Layout></Layer>");
    const std::string xml = WriteObject(*layer, Opal::DOMDOC_XML);
    EXPECT_NE(xml.find("<Layout"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Effects"), std::string::npos) << xml;
    // Reading the output back shows that the child is found again inside the Layout element.
    auto back = Read<SpriteLayer>(xml);
    ASSERT_TRUE(back);
    EXPECT_EQ(ChildNames(*back), "c ");
    EXPECT_TRUE(back->HasTag("t"));
}

TEST_F(SpriteLayerTest, ColorLayerFillsItsRectangleOnly)
{
    auto layer = Read<ColorLayer>("<ColorLayer rect='10.9,0,100.5,50' color='255,0,0,128' x='40'/>");
    ASSERT_TRUE(layer);
    // The x attribute has no effect; the rectangle alone places the layer, so the fill starts at
    // 10 and not at 50.
    EXPECT_FLOAT_EQ(layer->GetX(), 0.0f);
    ASSERT_EQ(Render(*layer), 1u);
    const Opal::RectF b = recorder.Bounds(0);
    // The rectangle holds whole numbers: 10.9 becomes 10 and 100.5 becomes 100, and the written
    // XML shows the same values.
    EXPECT_FLOAT_EQ(b.x, 10.0f);
    EXPECT_FLOAT_EQ(b.width, 100.0f);
    EXPECT_FLOAT_EQ(b.height, 50.0f);
    EXPECT_EQ(recorder.DrawColors().front(), Opal::Color(255, 0, 0, 128));

    // Without a rect the layer falls back to 1024 x 768.
    auto full = Read<ColorLayer>("<ColorLayer/>");
    EXPECT_EQ(full->GetRect().width, 1024);
    EXPECT_EQ(full->GetRect().height, 768);
    const std::string xml = WriteObject(*layer, Opal::DOMDOC_XML);
    EXPECT_NE(xml.find("rect=\"10,0,100,50\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("color=\"255,0,0,128\""), std::string::npos) << xml;
}

}  // namespace
