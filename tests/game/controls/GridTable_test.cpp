/*
 * Checks how a scrolling grid of cells turns its attributes into geometry, and how dragging, the
 * wheel, the pointer and drawing work from it. The fixture puts a prototype cell in the library
 * and builds each grid through one helper, which also attaches a listener that logs cell events as
 * text. Scroll offsets run from a lower limit, zero or negative, up to 0, so the cells move up as
 * the offset falls.
 */
#include "game/controls/GridTable.h"

#include <gtest/gtest.h>

#include "tests/sources/opal/Animation/controls/ControlsTestSupport.h"
#include "tests/support/opal/RecordingGraphics.h"

namespace {

class CellLog : public GridTableListener {
public:
    void OnCellHighlighted(GridTable* t, OpalAnimation::DisplayObject* c) override { Add("hi", t, c); }
    void OnCellUnhighlighted(GridTable* t, OpalAnimation::DisplayObject* c) override { Add("un", t, c); }
    void OnCellClicked(GridTable* t, OpalAnimation::DisplayObject* c) override { Add("click", t, c); }
    // Logs an entry such as "hi 4", with -1 for a cell the table does not hold. The search stays
    // below GetCellCount, because GetCell with a larger index adds cells and would change the
    // table under test.
    void Add(const char* what, GridTable* t, OpalAnimation::DisplayObject* c)
    {
        int index = -1;
        for (int i = 0; i < t->GetCellCount(); ++i)
            if (t->GetCell(i) == c)
                index = i;
        log.push_back(std::string(what) + " " + std::to_string(index));
    }
    std::vector<std::string> log;
};

class GridTableTest : public controls_test::ControlsTest {
protected:
    GridTableTest()
    {
        auto cell = Read("<DisplayObject name='Cell' width='90' height='90'/>");
        library.prototypes["Cell"] = std::move(cell);
    }
    // A grid at (100, 100) of the given size read from its attributes.
    GridTable* MakeGrid(const std::string& attributes, float w, float h)
    {
        auto* grid = ReadInto<GridTable>("<GridTable name='g' prototype='Cell' " + attributes + "/>", &library);
        if (grid == nullptr)
            return nullptr;
        grid->SetX(100);
        grid->SetY(100);
        grid->SetWidth(w);
        grid->SetHeight(h);
        grid->Init();
        grid->listener = &cells;
        return grid;
    }
    CellLog cells;
};

}  // namespace

TEST_F(GridTableTest, AColumnGridWithFixedCellHeightScrollsBetweenItsLimits)
{
    GridTable* grid = MakeGrid("cols='3' cell_height='100' reserve='7'", 300, 250);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetTypeName(), "GridTable");
    // Seven cells in 3 columns need 3 rows. Each column is 300 / 3 = 100 wide, and the rows are
    // 300 high in all, so 250 - 300 gives the lower limit of -50.
    const GridTable::Geometry g = grid->GetGeometry();
    EXPECT_EQ(g.columns, 3);
    EXPECT_EQ(g.rowsUsed, 3);
    EXPECT_EQ(g.cellWidth, 100);
    EXPECT_EQ(grid->GetScroll().lowerLimit, -50);
    EXPECT_EQ(grid->GetScroll().upperLimit, 0);
    int x = 0;
    int y = 0;
    grid->GetCellPosition(4, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);

    grid->MouseDown(150, 200);
    grid->MouseDrag(150, 120);
    EXPECT_EQ(grid->GetScrollOffset(), -50) << "dragging up by 80 stops at the lower limit";
    grid->MouseDrag(150, 400);
    EXPECT_EQ(grid->GetScrollOffset(), 0) << "and down stops at the top";
}

TEST_F(GridTableTest, KeysApplyInDocumentOrder)
{
    struct Case {
        const char* attributes;
        int columns, rowsUsed, cellWidth, cellHeight;
    };
    // 6 cells in a 300 x 200 grid.
    const Case cases[] = {
        {"rows='2' cell_height='40'", 0, 0, 0, 40},  // cell_height after rows clears rows
        {"cell_height='40' rows='2'", 3, 2, 100, 40},
        {"cols='3' cell_height='50'", 3, 2, 100, 50},
        {"cell_width='60' cols='2'", 2, 3, 60, 66},
        {"rows='2' cell_width='30'", 3, 2, 30, 100},
        {"cols='1+2'", 3, 2, 100, 100},
        {"cols='-4'", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        GridTable* grid = MakeGrid(std::string(c.attributes) + " reserve='6'", 300, 200);
        ASSERT_NE(grid, nullptr);
        const GridTable::Geometry g = grid->GetGeometry();
        EXPECT_EQ(g.columns, c.columns);
        EXPECT_EQ(g.rowsUsed, c.rowsUsed);
        EXPECT_EQ(g.cellWidth, c.cellWidth);
        EXPECT_EQ(g.cellHeight, c.cellHeight);
        manager->RemoveAllChildren(true);
    }
}

TEST_F(GridTableTest, TheWheelEasesItsNotchesAndExtendsAMoveInTheSameDirection)
{
    GridTable* grid = MakeGrid("cols='1' cell_height='100' reserve='10'", 100, 200);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetScroll().lowerLimit, -800);
    grid->MouseWheel(-1);
    EXPECT_EQ(grid->GetScroll().target, -50);
    EXPECT_FLOAT_EQ(grid->GetScroll().duration, 0.25f);
    grid->Update(0.1f);
    const int midway = grid->GetScrollOffset();
    EXPECT_LT(midway, 0);
    EXPECT_GT(midway, -50);

    // Two more notches add -100 to the target of -50. The move has already run for 0.1 s, so its
    // duration becomes 0.1 + 0.25, and its start stays at 0.
    grid->MouseWheel(-2);
    EXPECT_EQ(grid->GetScroll().target, -150) << "same direction: the target moves on";
    EXPECT_FLOAT_EQ(grid->GetScroll().duration, 0.35f) << "and the time is elapsed + 0.25";
    EXPECT_EQ(grid->GetScroll().startValue, 0);

    grid->MouseWheel(1);
    EXPECT_EQ(grid->GetScroll().startValue, midway) << "the other way starts a new move from where it is";
    // midway lies above -50, so this target is above 0: a target may pass the limit, but the
    // offset reached is held at 0. The 40 steps below make 0.4 s, more than the move needs.
    EXPECT_EQ(grid->GetScroll().target, midway + 50);
    for (int i = 0; i < 40; ++i)
        grid->Update(0.01f);
    EXPECT_EQ(grid->GetScrollOffset(), 0) << "the move ends at the top limit";
}

TEST_F(GridTableTest, TheCellUnderThePointerIsHighlightedAndAReleaseClicksIt)
{
    GridTable* grid = MakeGrid("cols='3' cell_height='100' reserve='7'", 300, 250);
    ASSERT_NE(grid, nullptr);
    Events().MouseMove(100 + 150, 100 + 150);  // column 1, row 1: cell 4
    EXPECT_EQ(grid->GetHighlighted(), 4);
    EXPECT_FLOAT_EQ(grid->GetCell(4)->GetScaleX(), 1.05f);
    Events().MouseDown(250, 250, 1);
    Events().MouseMove(250, 180);
    EXPECT_EQ(grid->GetScrollOffset(), -50);
    Events().MouseUp(250, 180, 1);
    EXPECT_EQ(cells.log, (std::vector<std::string>{"hi 4", "click 4"}))
        << "the cell highlighted at the press is clicked after a drag";
    cells.log.clear();

    Events().MouseMove(100 + 250, 100 + 10);  // row 0 shifted by -50: row 0 at y 60 -> cell 2
    EXPECT_EQ(grid->GetHighlighted(), 2);
    EXPECT_FLOAT_EQ(grid->GetCell(4)->GetScaleX(), 1.0f);
    Events().MouseMove(100 + 50, 100 + 240);  // y 290 in cells: row 2, cell 6
    EXPECT_EQ(grid->GetHighlighted(), 6);
    // Column 1 of row 2 is index 2 * 3 + 1 = 7, past the last cell, 6. The highlight is dropped
    // here, so leaving the grid afterwards logs no second "un" entry.
    Events().MouseMove(100 + 150, 100 + 240);  // cell 7 does not exist
    EXPECT_EQ(grid->GetHighlighted(), -1);
    Events().MouseMove(900, 700);
    EXPECT_EQ(cells.log, (std::vector<std::string>{"un 4", "hi 2", "un 2", "hi 6", "un 6"}));
}

TEST_F(GridTableTest, CellCountsLimitsAndEmptySlots)
{
    GridTable* grid = MakeGrid("cols='2' cell_height='50'", 100, 100);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCellCount(), 0);
    ASSERT_NE(grid->GetCell(5), nullptr);
    EXPECT_EQ(grid->GetCellCount(), 6);
    EXPECT_EQ(grid->GetScroll().lowerLimit, 0) << "GetCell leaves the limits";
    // Setting the count works out the limits again even though it is already 6: 3 rows of 50
    // against a height of 100 give -50.
    grid->SetCellCount(6);
    EXPECT_EQ(grid->GetScroll().lowerLimit, -50);
    grid->SetCellCount(2);
    EXPECT_EQ(grid->GetScroll().lowerLimit, 0);
    EXPECT_EQ(grid->GetCellCount(), 2);

    // 20 cells in 2 columns make 10 rows, each derived as 100 / 10 = 10 high, so the rows fit
    // exactly and leave nothing to scroll.
    GridTable* derived = MakeGrid("cols='2' reserve='20'", 100, 100);
    ASSERT_NE(derived, nullptr);
    derived->MouseDown(0, 90);
    derived->MouseDrag(0, 10);
    EXPECT_EQ(derived->GetScrollOffset(), 0) << "a derived cell height never scrolls";

    // The second prototype comes after the one MakeGrid writes and takes its place. No such
    // prototype exists, so the 3 slots stay null, and pointer and drawing calls have to pass over
    // them.
    GridTable* missing = MakeGrid("cols='2' cell_height='50' reserve='3' prototype='Nothing'", 100, 100);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetCellCount(), 3);
    EXPECT_EQ(missing->GetCell(0), nullptr);
    missing->MouseMove(10, 10);
    missing->MouseUp(10, 10);
    EXPECT_EQ(missing->GetHighlighted(), -1);
    testsupport::RecordingGraphics recorder;
    missing->Render(recorder.get());
    EXPECT_EQ(missing->GetLastDrawnCells(), 0);
}

TEST_F(GridTableTest, DrawingVisitsOnlyTheVisibleRows)
{
    GridTable* grid = MakeGrid("cols='4' cell_height='100'", 400, 300);
    ASSERT_NE(grid, nullptr);
    grid->SetCellCount(4000);
    testsupport::RecordingGraphics recorder;
    grid->Render(recorder.get());
    EXPECT_EQ(grid->GetLastDrawnCells(), 16) << "rows 0..3: a row starting on the bottom edge counts";
    // The bound is 6 rows of 4, so a walk over all 4000 cells would fail here.
    EXPECT_LE(grid->GetLastVisitedCells(), 24);
    grid->MouseDown(0, 0);
    // The lower limit is 300 - 100000 = -99700, so this drag is not cut. At -50050 row 500 starts
    // at y -50 and row 503 at 250, the last one above the bottom edge.
    grid->MouseDrag(0, -50050);
    grid->Render(recorder.get());
    EXPECT_EQ(grid->GetLastDrawnCells(), 16) << "rows 500..503, the first partly shown";
    EXPECT_LE(grid->GetLastVisitedCells(), 32);
}

TEST_F(GridTableTest, AClonedGridMakesItsOwnCellsAndHasNoListener)
{
    GridTable* grid = MakeGrid("cols='3' cell_height='100' reserve='4'", 300, 250);
    ASSERT_NE(grid, nullptr);
    grid->SetCellCount(9);
    std::unique_ptr<OpalAnimation::DisplayObject> copy = grid->Clone(true);
    auto* clone = dynamic_cast<GridTable*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->listener, nullptr);
    EXPECT_EQ(clone->GetCellCount(), 4);
    EXPECT_NE(clone->GetCell(0), grid->GetCell(0));
    clone->SetCellCount(9);
    clone->Init();
    // Nine cells make 3 rows, 50 more than the height. Falling back to the 4 reserved cells would
    // give 2 rows and a limit of 0, so Init has to keep the count.
    EXPECT_EQ(clone->GetScroll().lowerLimit, -50);
    EXPECT_EQ(grid->GetCellCount(), 9);
}
