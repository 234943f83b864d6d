// Blast areas on the three grid types: sizes, order, missing cells and the
// grid's edge.

#include "game/bonuses/BonusArea.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/game/BoardFixture.h"

namespace {

// A full 13 x 10 board. Going one column over changes the colour index by 1 and one row down by 2,
// modulo 4, so no cell matches any of its eight neighbours and no line can form.
std::vector<std::string> Full()
{
    std::vector<std::string> rows;
    for (int r = 0; r < 10; ++r) {
        std::string line;
        for (int c = 0; c < 13; ++c)
            line += char('2' + (c + 2 * r) % 4);
        rows.push_back(line);
    }
    return rows;
}

}  // namespace

TEST(BonusArea, SizesOnEveryGridType)
{
    struct Case {
        int gridType;
        int radius;
        size_t cells;
    };
    // On squares a radius r covers 2r(r+1)+1 cells, so 4 gives 41; on the two hexagonal types it
    // covers 3r(r+1)+1, so 4 gives 61. From (6, 5) even radius 4 stays inside the grid.
    for (const Case& k :
         {Case{1, 0, 1}, Case{1, 1, 5}, Case{1, 4, 41}, Case{2, 1, 7}, Case{2, 4, 61}, Case{3, 1, 7}, Case{3, 4, 61}}) {
        SCOPED_TRACE(testing::Message() << "grid " << k.gridType << " radius " << k.radius);
        testsupport::AsciiBoard b;
        ASSERT_TRUE(b.Build(k.gridType, Full()));
        const std::vector<GridCell> area = CollectArea(b.board, 6, 5, k.radius);
        EXPECT_EQ(area.size(), k.cells);
        for (const GridCell& c : area) {
            if (k.radius == 1 && !(c == GridCell{6, 5})) {
                EXPECT_TRUE(b.board.AreNeighbours({6, 5}, c, false)) << c.column << "," << c.row;
            }
            // Comparing addresses skips the pair of a cell with itself; two different entries with
            // equal coordinates are a repeat.
            for (const GridCell& d : area)
                EXPECT_TRUE(&c == &d || !(c == d)) << "repeated " << c.column << "," << c.row;
        }
    }
}

TEST(BonusArea, OrderIsRowByRowOnSquaresAndByRingThenRowDownOnHexagons)
{
    testsupport::AsciiBoard square;
    ASSERT_TRUE(square.Build(1, Full()));
    EXPECT_EQ(CollectArea(square.board, 6, 5, 1), (std::vector<GridCell>{{6, 4}, {5, 5}, {6, 5}, {7, 5}, {6, 6}}));
    testsupport::AsciiBoard hex;
    ASSERT_TRUE(hex.Build(3, Full()));
    // Columns offset: the ring of the left column first, rows downwards from
    // the largest.
    const std::vector<GridCell> area = CollectArea(hex.board, 6, 5, 1);
    ASSERT_EQ(area.size(), 7u);
    EXPECT_EQ(area[0].column, 5);
    EXPECT_GT(area[0].row, area[1].row);
    EXPECT_EQ(area[6].column, 7);
}

TEST(BonusArea, MissingCellsAndTheGridsEdgeAreLeftOut)
{
    std::vector<std::string> rows = Full();
    rows[5][7] = '.';
    testsupport::AsciiBoard b;
    ASSERT_TRUE(b.Build(1, rows));
    // The hole at (7, 5) takes one cell from the usual five.
    EXPECT_EQ(CollectArea(b.board, 6, 5, 1).size(), 4u);
    EXPECT_EQ(CollectArea(b.board, 0, 0, 1), (std::vector<GridCell>{{0, 0}, {1, 0}, {0, 1}}));
    // From the bottom right corner only a quarter of the diamond is on the grid: 5 + 4 + 3 + 2 + 1
    // cells. The hole is too far away to matter.
    EXPECT_EQ(CollectArea(b.board, 12, 9, 4).size(), 15u);
    // A negative radius gives no cells at all, not even the centre, which radius 0 still returns.
    EXPECT_TRUE(CollectArea(b.board, 6, 5, -1).empty());
}
