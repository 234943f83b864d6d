/*
 * Feeds raw pointer calls to GridInput and compares the cell events that reach a recording
 * listener. GridInput asks the grid which cell lies under the point, remembers the hovered cell
 * and reports changes. The order of events is part of what is checked.
 */
#include "game/grid/GridInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/game/RecordingGridListener.h"

namespace {

using Recorder = testsupport::RecordingGridListener;
using Events = std::vector<std::string>;

}  // namespace

TEST(GridInput, DoubleClickGivesOneDown)
{
    auto grid = CreateGrid(1, 13, 10, -1);
    Recorder r;
    GridInput in(*grid, &r);
    in.MouseDown(70, 10, 1, 1);
    // The last argument is the click count; the second click of a double click sends nothing.
    // Pixel 70 lies in column 1, as cells are 64 wide.
    in.MouseDown(70, 10, 1, 2);
    EXPECT_EQ(r.events, (Events{"down 1,0 1"}));
}

TEST(GridInput, DragFromOutsideEveryCell)
{
    // On a hexagonal grid the top-left corner is covered by no cell.
    auto grid = CreateGrid(2, 13, 10, -1);
    Recorder r;
    GridInput in(*grid, &r);
    in.MouseEnter();
    // The press hits no cell, so no down event follows, but the drag still starts, from -1,-1.
    in.MouseDown(1, 1, 1, 1);
    const Opal::Vector2 a = grid->GetCellCenter(0, 0);
    const Opal::Vector2 b = grid->GetCellCenter(1, 0);
    in.MouseDrag(a.x, a.y);
    // Still inside cell 0,0: a drag is reported only when the cell changes.
    in.MouseDrag(a.x + 1, a.y);
    in.MouseDrag(b.x, b.y);
    EXPECT_EQ(r.events, (Events{"enter", "drag -1,-1 0,0", "drag 0,0 1,0"}));
}

TEST(GridInput, LeavingWhilePressedAndCornersKeepTheHoveredCell)
{
    auto grid = CreateGrid(2, 13, 10, -1);
    Recorder r;
    GridInput in(*grid, &r);
    const Opal::Vector2 a = grid->GetCellCenter(2, 1);
    in.MouseMove(a.x, a.y);
    in.MouseMove(1, 1);  // no cell here: the hovered cell stays
    EXPECT_EQ(in.GetHovered(), (GridCell{2, 1}));
    in.MouseUp(a.x, a.y);
    // Leaving with the button held names the cell twice, then clears it to -1,-1.
    in.MouseLeave(true);
    EXPECT_EQ(r.events, (Events{"cellenter 2,1", "up 2,1", "cellleave 2,1", "leavepressed 2,1", "leave"}));
    EXPECT_EQ(in.GetHovered(), (GridCell{-1, -1}));
}

TEST(GridInput, WithoutAListenerTheHoveredCellIsStillKept)
{
    auto grid = CreateGrid(1, 13, 10, -1);
    GridInput in(*grid, nullptr);
    in.MouseMove(100, 100);
    EXPECT_EQ(in.GetHovered(), (GridCell{1, 1}));
    in.MouseDown(100, 100, 1, 1);
    in.MouseLeave(false);
    EXPECT_EQ(in.GetHovered(), (GridCell{-1, -1}));
}
