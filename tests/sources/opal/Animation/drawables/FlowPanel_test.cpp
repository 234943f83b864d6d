/*
 * Checks how a panel arranges its children in a row, a column or wrapping rows. The Panel helper
 * turns short size strings into XML, reads the panel and lays it out through InitAll; Xs and Ys
 * then collect the children's positions for comparison with hand-worked lists. Further tests cover
 * skipped children, automatic sizing, layout scripts on children and the written attributes.
 */
#include "sources/opal/Animation/drawables/FlowPanel.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/sources/opal/Animation/drawables/DrawablesTestSupport.h"

using OpalAnimation::FlowPanel;
using namespace drawables_test;

namespace {

class FlowPanelTest : public DrawablesTest {
protected:
    // A panel read from its attributes holding children of the given
    // "w,h" sizes (a trailing " hidden" or " ignore" marks one), laid out.
    std::unique_ptr<FlowPanel> Panel(const std::string& attributes, const std::vector<std::string>& sizes)
    {
        std::string xml = "<FlowPanel layoutnew='' " + attributes + ">";
        for (const std::string& s : sizes) {
            const std::size_t space = s.find(' ');
            // Without a mark, space is npos and substr takes the whole string as the size.
            const std::string size = s.substr(0, space);
            // The test for npos is needed because npos + 1 wraps to 0 and would return the size as
            // the mark.
            const std::string mark = space == std::string::npos ? "" : s.substr(space + 1);
            // An ignored child gets a position far from the flow, so a test can tell that the
            // panel left it alone.
            xml += "<DisplayObject size='" + size + "'" + (mark == "hidden" ? " visible='0'" : "") +
                   (mark == "ignore" ? " tags='flow_ignore' position='500,500'" : "") + "/>";
        }
        xml += "</FlowPanel>";
        auto panel = Read<FlowPanel>(xml);
        if (panel)
            panel->InitAll();
        return panel;
    }
    // Hidden and ignored children are included, so an index here matches the index in the sizes
    // passed to Panel.
    static std::vector<float> Xs(FlowPanel& panel)
    {
        std::vector<float> xs;
        for (std::size_t i = 0; i < panel.GetChildCount(); ++i)
            xs.push_back(panel.GetChildAt(i)->GetX());
        return xs;
    }
    static std::vector<float> Ys(FlowPanel& panel)
    {
        std::vector<float> ys;
        for (std::size_t i = 0; i < panel.GetChildCount(); ++i)
            ys.push_back(panel.GetChildAt(i)->GetY());
        return ys;
    }
};

// For alignment the row counts a padding after its last child too: 50+30+20+3*10=130. Centred in
// 200 it starts at (200-130)/2=35, and aligned right at 70. In a panel only 100 wide it starts at
// 0 rather than at -30.
TEST_F(FlowPanelTest, RowsAndColumnsAlign)
{
    struct Case {
        std::string attributes;
        std::vector<float> positions;
        bool horizontal;
    } cases[] = {
        {"flow_dir='h' padding='10' size='200,50'", {0.0f, 60.0f, 100.0f}, true},
        {"flow_dir='Horizontal' padding='10' size='200,50' align='center'", {35.0f, 95.0f, 135.0f}, true},
        {"flow_dir='h' padding='10' size='200,50' align='right'", {70.0f, 130.0f, 170.0f}, true},
        {"flow_dir='h' padding='10' size='100,50' align='bottom'", {0.0f, 60.0f, 100.0f}, true},
        {"flow_dir='Vertical' padding='10' size='50,200'", {0.0f, 60.0f, 100.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto panel = c.horizontal ? Panel(c.attributes, {"50,10", "30,10", "20,10"})
                                  : Panel(c.attributes, {"10,50", "10,30", "10,20"});
        ASSERT_TRUE(panel);
        EXPECT_EQ(c.horizontal ? Xs(*panel) : Ys(*panel), c.positions);
    }
}

// Wrapping is the flow when flow_dir is absent or empty. Two children take 40+5+40=85; a third
// would end at 130, past 100, so it starts a row at 20+5=25. The centred rows do not count a
// trailing padding: (100-85)/2=7.5 is rounded down to 7, and the second child follows at 7+45=52.
TEST_F(FlowPanelTest, WrappingRowsAndTheirAlignment)
{
    const std::vector<std::string> four = {"40,20", "40,20", "40,20", "40,20"};
    auto left = Panel("padding='5' size='100,200'", four);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->GetFlowDir(), 2);
    EXPECT_EQ(Xs(*left), (std::vector<float>{0.0f, 45.0f, 0.0f, 45.0f}));
    EXPECT_EQ(Ys(*left), (std::vector<float>{0.0f, 0.0f, 25.0f, 25.0f}));
    auto centred = Panel("flow_dir='' padding='5' size='100,200' align='middle'", four);
    EXPECT_EQ(Xs(*centred), (std::vector<float>{7.0f, 52.0f, 7.0f, 52.0f}));
}

TEST_F(FlowPanelTest, HiddenAndIgnoredChildrenLeaveNoGap)
{
    auto panel = Panel("flow_dir='h' padding='10' size='300,50'", {"50,10", "40,10 hidden", "30,10 ignore", "20,10"});
    ASSERT_TRUE(panel);
    const std::vector<float> xs = Xs(*panel);
    EXPECT_FLOAT_EQ(xs[0], 0.0f);
    EXPECT_FLOAT_EQ(xs[2], 500.0f);
    // Directly after the first child, 50+10; the two skipped ones add neither width nor padding.
    EXPECT_FLOAT_EQ(xs[3], 60.0f);
}

// The automatic size has padding only between children: 50+30+20+2*10=120. In the wrapped panel
// six children make three rows of two, so the height is 3*20+2*5=70.
TEST_F(FlowPanelTest, AutoSizeFollowsTheFlow)
{
    auto row = Panel("flow_dir='h' padding='10' size='10,10' auto_size='true'", {"50,10", "30,10", "20,10"});
    EXPECT_FLOAT_EQ(row->GetWidth(), 120.0f);
    EXPECT_FLOAT_EQ(row->GetHeight(), 10.0f);
    auto wrapped =
        Panel("padding='5' size='100,10' auto_size='HEIGHT'", {"40,20", "40,20", "40,20", "40,20", "40,20", "40,20"});
    EXPECT_FLOAT_EQ(wrapped->GetHeight(), 70.0f);
}

// The panel removes x and y statements from a child's layout, as they would compete with the flow,
// and keeps the rest. An ignored child keeps its layout unchanged.
TEST_F(FlowPanelTest, ChildrenLoseTheirPositionStatements)
{
    auto panel = Read<FlowPanel>(
        "<FlowPanel layoutnew='' size='200,50' flow_dir='h'>"
        "<DisplayObject layout='x=5;y=6;width=30'/>"
        "<DisplayObject tags='flow_ignore' layout='x=7'/></FlowPanel>");
    ASSERT_TRUE(panel);
    panel->InitAll();
    EXPECT_EQ(panel->GetChildAt(0)->GetLayout(), "width=30;");
    EXPECT_EQ(panel->GetChildAt(1)->GetLayout(), "x=7");
    EXPECT_FLOAT_EQ(panel->GetChildAt(0)->GetX(), 0.0f);
}

TEST_F(FlowPanelTest, WritesItsFlowAndReadsItBack)
{
    auto panel = Panel("flow_dir='v' padding='4' size='50,200' align='c' auto_size='height'", {"10,10"});
    const std::string xml = WriteObject(*panel, Opal::DOMDOC_XML);
    // The short form v is written out as the full word; reading that back must give the same
    // direction.
    EXPECT_NE(xml.find("flow_dir=\"vertical\""), std::string::npos) << xml;
    auto back = Read<FlowPanel>(xml);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetFlowDir(), 1);
    EXPECT_EQ(back->GetAlign(), 0);
    EXPECT_EQ(back->GetAutoSize(), 1);
    EXPECT_FLOAT_EQ(back->GetPadding(), 4.0f);
    EXPECT_EQ(back->GetChildCount(), 1u);
}

}  // namespace
