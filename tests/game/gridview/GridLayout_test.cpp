// The grid layout widget under a real widget manager: pointer events on the
// screen become cell events in the grid's own pixels.

#include "game/gridview/GridLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/grid/Grid.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "tests/support/game/RecordingGridListener.h"
#include "tests/support/opal/TestEventRegistry.h"

namespace {

using Events = std::vector<std::string>;

// A square 13 x 10 grid of 64-pixel cells placed at (100, 50) on an
// 1280 x 1024 screen.
class GridLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = std::make_unique<Opal::WidgetManager>();
        manager->width = 1280;
        manager->height = 1024;
        grid = CreateGrid(1, 13, 10, -1);
        layout = new GridLayout(grid.get(), &listener);
        layout->SetX(100.0f);
        layout->SetY(50.0f);
        manager->AddChild(layout, true);
    }
    void TearDown() override { manager.reset(); }
    Opal::EventListener& In() { return manager->Events(); }
    // The screen point of a cell's centre.
    std::pair<int, int> At(int column, int row)
    {
        const Opal::Vector2 p = layout->GetCellScreenPosition(column, row);
        return {int(p.x), int(p.y)};
    }

    testsupport::TestEventRegistry registry;
    testsupport::RecordingGridListener listener;
    std::unique_ptr<Grid> grid;
    std::unique_ptr<Opal::WidgetManager> manager;
    GridLayout* layout = nullptr;
};

}  // namespace

TEST_F(GridLayoutTest, TakesTheGridsSizeAndPlacesCellsOnTheScreen)
{
    EXPECT_EQ(layout->GetWidth(), float(grid->GetWidth()));
    EXPECT_EQ(layout->GetHeight(), float(grid->GetHeight()));
    const Opal::Vector2 c = grid->GetCellCenter(2, 3);
    const Opal::Vector2 s = layout->GetCellScreenPosition(2, 3);
    EXPECT_FLOAT_EQ(s.x, c.x + 100.0f);
    EXPECT_FLOAT_EQ(s.y, c.y + 50.0f);
    // Scaled to a half: neighbouring cells lie half as far apart on screen.
    layout->SetScaleX(0.5f);
    layout->SetScaleY(0.5f);
    const float step = grid->GetCellCenterX(1, 0) - grid->GetCellCenterX(0, 0);
    EXPECT_FLOAT_EQ(layout->GetCellScreenPosition(1, 0).x - layout->GetCellScreenPosition(0, 0).x, step * 0.5f);
}

TEST_F(GridLayoutTest, HoverPressDragAndReleaseBecomeCellEvents)
{
    auto [x1, y1] = At(1, 1);
    auto [x2, y2] = At(2, 1);
    In().MouseMove(x1, y1);
    In().MouseDown(x1, y1, 1);
    In().MouseMove(x2, y2);
    In().MouseUp(x2, y2, 1);
    EXPECT_EQ(listener.events, (Events{"enter", "cellenter 1,1", "down 1,1 1", "drag 1,1 2,1", "up 2,1"}));
    EXPECT_EQ(layout->GetHovered(), (GridCell{2, 1}));
}

TEST_F(GridLayoutTest, ClickCodesAndDoubleClicks)
{
    auto [x, y] = At(4, 4);
    In().MouseMove(x, y);
    listener.events.clear();
    In().MouseDown(x, y, Opal::kClickRight);
    In().MouseUp(x, y, Opal::kClickRight);
    In().MouseDown(x, y, Opal::kClickLeft);
    In().MouseUp(x, y, Opal::kClickLeft);
    In().MouseDown(x, y, Opal::kClickLeftDouble);
    In().MouseUp(x, y, Opal::kClickLeft);
    EXPECT_EQ(listener.events, (Events{"down 4,4 -1", "up 4,4", "down 4,4 1", "up 4,4", "up 4,4"}));
}

TEST_F(GridLayoutTest, LeavingWithTheButtonHeldReportsTheHoveredCell)
{
    auto [x, y] = At(0, 9);
    In().MouseMove(x, y);
    In().MouseDown(x, y, 1);
    // Off the widget to the left while pressed.
    In().MouseMove(10, y);
    EXPECT_EQ(listener.events,
              (Events{"enter", "cellenter 0,9", "down 0,9 1", "cellleave 0,9", "leavepressed 0,9", "leave"}));
    EXPECT_EQ(layout->GetHovered(), (GridCell{-1, -1}));
}

TEST_F(GridLayoutTest, DisabledLayoutHearsNothing)
{
    layout->SetDisabled(true);
    auto [x, y] = At(3, 3);
    In().MouseMove(x, y);
    In().MouseDown(x, y, 1);
    In().MouseUp(x, y, 1);
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(GridLayoutTest, CreatedByNameWithoutAGridAndClonedWithoutOne)
{
    // No document names the grid's input widget, so the program does not
    // register it; this test does, to check what a copy keeps.
    static const OpalAnimation::CDisplayObjectConcreteCreator<GridLayout> creator("GridLayout", 0);
    std::unique_ptr<OpalAnimation::DisplayObject> made = OpalAnimation::CreateDisplayObject("GridLayout");
    ASSERT_NE(dynamic_cast<GridLayout*>(made.get()), nullptr);
    EXPECT_EQ(made->GetTypeName(), KString("GridLayout"));
    std::unique_ptr<OpalAnimation::DisplayObject> copy = OpalAnimation::CloneDisplayObject(layout);
    auto* copied = dynamic_cast<GridLayout*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetGrid(), nullptr);
    EXPECT_EQ(copied->GetWidth(), layout->GetWidth());
    // Pointer calls without a grid are ignored.
    copied->MouseDown(10, 10, 1, 1);
    EXPECT_EQ(copied->GetHovered(), (GridCell{-1, -1}));
}
