/*
 * Pins down the geometry of the three grid types: 1 is square, 2 is hexagonal with pointy tops and
 * 3 is hexagonal with flat tops. Sizes, hit tests, cell centres, neighbours and directions are
 * checked against each other as well as against fixed numbers. Directions run from 1 to 8, with 0
 * for none. A step moves a cell by a direction, and GetDirection leads from two cells back to it.
 */
#include "game/grid/Grid.h"

#include <gtest/gtest.h>

#include "game/grid/GridHex.h"

TEST(GridSquare, DefaultBoardMeasuresAndHitTests)
{
    auto g = CreateGrid(1, 13, 10, -1);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->GetGridType(), 1);
    // 13 columns and 10 rows of 64 pixels give 832 x 640. The far edges are outside: 831,639 is
    // the last point hit and x = 832 misses.
    EXPECT_EQ(g->GetWidth(), 832);
    EXPECT_EQ(g->GetHeight(), 640);
    int c = -1;
    int r = -1;
    EXPECT_TRUE(g->HitTest(831, 639, c, r));
    EXPECT_EQ(c, 12);
    EXPECT_EQ(r, 9);
    EXPECT_FALSE(g->HitTest(832, 0, c, r));
    EXPECT_FALSE(g->HitTest(-1, 5, c, r));
    EXPECT_EQ(g->GetCellCenter(0, 0), Opal::Vector2(32, 32));
    EXPECT_EQ(g->GetCellRect(2, 1), Opal::RectD(128, 64, 64, 64));
    // The arguments are first column, first row, columns and rows, so 3 x 4 cells from cell 1,2
    // measure 192 x 256 pixels.
    EXPECT_EQ(g->GetRangeRect(1, 2, 3, 4), Opal::RectD(64, 128, 192, 256));
}

TEST(GridSquare, EdgeBands)
{
    auto g = CreateGrid(1, 13, 10, -1);
    struct Case {
        float x, y;
        GridDirection expected;
    };
    // A point counts for an edge only when it is near exactly one: the corner 5,5 and the middle
    // 32,32 both give none. The last case shows that the bands are measured within the cell, not
    // from the grid's origin.
    const Case cases[] = {
        {5, 32, GridLeft}, {60, 32, GridRight}, {32, 5, GridUp},    {32, 60, GridDown},
        {5, 5, GridNone},  {32, 32, GridNone},  {-5, 32, GridNone}, {64 + 5, 64 + 32, GridLeft},  // another cell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(g->HitTestEdge(c.x, c.y), c.expected);
    }
}

TEST(GridSquare, StepsEveryDirectionButOnlyEdgesAreValid)
{
    auto g = CreateGrid(1, 13, 10, -1);
    // An unlikely value, so that a write to the out cell shows.
    GridCell to{-7, -7};
    EXPECT_TRUE(g->Step({3, 3}, to, 2));
    EXPECT_EQ(to, (GridCell{4, 4}));
    // On a square grid Step takes diagonals although they are not valid directions; callers that
    // want edge neighbours must ask IsValidDirection too.
    EXPECT_FALSE(g->IsValidDirection(2));
    EXPECT_TRUE(g->IsValidDirection(7));
    // An unknown direction leaves the out cell alone.
    to = {-7, -7};
    EXPECT_FALSE(g->Step({3, 3}, to, 9));
    EXPECT_FALSE(g->Step({3, 3}, to, 0));
    EXPECT_EQ(to, (GridCell{-7, -7}));
    // Step may leave the grid.
    EXPECT_TRUE(g->Step({0, 0}, to, 6));
    EXPECT_EQ(to, (GridCell{-1, -1}));
    // The cells need not touch: any cell in the same row or column gives a direction, while a
    // diagonal one gives none.
    EXPECT_EQ(g->GetDirection(5, 2, 0, 2), GridLeft);
    EXPECT_EQ(g->GetDirection(5, 2, 5, 9), GridDown);
    EXPECT_EQ(g->GetDirection(5, 2, 5, 2), GridNone);
    EXPECT_EQ(g->GetDirection(5, 2, 6, 3), GridNone);
    EXPECT_TRUE(g->AreNeighbours(0, 0, 1, 0));
    EXPECT_FALSE(g->AreNeighbours(0, 0, 1, 1));
    EXPECT_FALSE(g->AreNeighbours(0, 0, 0, 0));
    // Column 13 is off the grid, so it is no neighbour even though Step could reach it.
    EXPECT_FALSE(g->AreNeighbours(12, 0, 13, 0));
}

TEST(GridHex, PointyTopMeasures)
{
    auto g = CreateGrid(2, 13, 10, -1);
    ASSERT_TRUE(g);
    auto* hex = dynamic_cast<GridHex*>(g.get());
    ASSERT_TRUE(hex);
    // The value lies just below 19, and truncating it to an integer loses a whole pixel. The
    // height below depends on that.
    EXPECT_FLOAT_EQ(hex->GetSinPart(), 18.999998f);
    EXPECT_NEAR(hex->GetColumnStep(), 65.81793f, 1e-4);
    EXPECT_EQ(g->GetWidth(), 887);
    // s truncates to 18, so not 589.
    EXPECT_EQ(g->GetHeight(), 588);
    auto flat = CreateGrid(3, 13, 10, -1);
    EXPECT_EQ(flat->GetWidth(), 759);
    EXPECT_EQ(flat->GetHeight(), 690);
}

TEST(GridHex, ParityDecidesDiagonalNeighbours)
{
    auto g = CreateGrid(2, 13, 10, -1);
    // Rows are staggered. From even row 2 the diagonal below reaches column 2 but not 4; from odd
    // row 3 it reaches column 4 but not 2.
    EXPECT_TRUE(g->AreNeighbours(3, 2, 2, 3));
    EXPECT_FALSE(g->AreNeighbours(3, 2, 4, 3));
    EXPECT_TRUE(g->AreNeighbours(3, 3, 4, 4));
    EXPECT_FALSE(g->AreNeighbours(3, 3, 2, 4));
    EXPECT_FALSE(g->IsValidDirection(3));
    EXPECT_TRUE(g->IsValidDirection(1));
    // Step and GetDirection are inverse on both parities, and every stepped
    // cell is a neighbour.
    for (auto type : {2, 3}) {
        auto grid = CreateGrid(type, 13, 10, -1);
        // These four cells cover every mix of even and odd column and row, and lie far enough
        // inside that each step stays on the grid.
        for (GridCell from : {GridCell{4, 4}, GridCell{5, 5}, GridCell{4, 5}, GridCell{5, 4}}) {
            for (int d = 1; d <= 8; ++d) {
                SCOPED_TRACE(testing::Message()
                             << "type " << type << " from " << from.column << "," << from.row << " d " << d);
                GridCell to;
                const bool stepped = grid->Step(from, to, d);
                // Unlike the square grid, a hexagonal one refuses to step in a direction that is
                // not valid.
                EXPECT_EQ(stepped, grid->IsValidDirection(d));
                if (!stepped)
                    continue;
                EXPECT_TRUE(grid->AreNeighbours(from.column, from.row, to.column, to.row));
                EXPECT_EQ(grid->GetDirection(from.column, from.row, to.column, to.row), d);
                GridCell back;
                ASSERT_TRUE(grid->Step(to, back, OppositeDirection(d)));
                EXPECT_EQ(back, from);
            }
        }
    }
}

TEST(GridHex, ClampsAndHitTests)
{
    auto g = CreateGrid(2, 13, 10, -1);
    // Cells off the grid are clamped to the nearest one: -5,40 becomes 0,9, and 99,99 becomes
    // 12,9.
    EXPECT_EQ(g->GetCellCenter(-5, 40), g->GetCellCenter(0, 9));
    EXPECT_EQ(g->GetCellOutline(99, 99).points, g->GetCellOutline(12, 9).points);
    // Every cell's centre hits that cell, on both orientations.
    for (auto type : {2, 3}) {
        auto grid = CreateGrid(type, 13, 10, -1);
        for (int r = 0; r < 10; ++r) {
            for (int c = 0; c < 13; ++c) {
                int hc = -1;
                int hr = -1;
                const Opal::Vector2 p = grid->GetCellCenter(c, r);
                ASSERT_TRUE(grid->HitTest(p.x, p.y, hc, hr));
                EXPECT_EQ(hc, c);
                EXPECT_EQ(hr, r);
            }
        }
        int hc = 0;
        int hr = 0;
        EXPECT_FALSE(grid->HitTest(-10, -10, hc, hr));
    }
    // Near the right corner of a pointy-top hexagon lies the right edge.
    const Opal::Vector2 centre = g->GetCellCenter(3, 2);
    // Columns are about 65.8 apart, so the edge lies some 32.9 from the centre and 30 falls just
    // inside it.
    EXPECT_EQ(g->HitTestEdge(centre.x + 30, centre.y), GridRight);
    EXPECT_EQ(g->HitTestEdge(centre.x - 30, centre.y), GridLeft);
}

TEST(OppositeDirection, PairsAndRejects)
{
    // The opposite is four directions on, wrapping after 8: 1 gives 5, and 8 gives 4. Anything
    // outside 1..8 gives 0.
    EXPECT_EQ(OppositeDirection(1), 5);
    EXPECT_EQ(OppositeDirection(8), 4);
    EXPECT_EQ(OppositeDirection(0), 0);
    EXPECT_EQ(OppositeDirection(9), 0);
    EXPECT_EQ(OppositeDirection(-3), 0);
}
