// Board outlines of drawn boards: '.' marks a missing cell.

#include "game/outline/BoardOutline.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/game/BoardFixture.h"

using testsupport::AsciiBoard;

namespace {

// The part of an outline result that a case compares: how many outer and hole outlines there are,
// and whether there is any fill.
struct Shape {
    size_t outer;
    size_t holes;
    bool fill;
};

// Builds the board in the caller's fixture and reduces its outline to counts. A failed build is
// reported with EXPECT because the ASSERT macros cannot be used in a function that returns a
// value.
Shape Outline(int gridType, const std::vector<std::string>& rows, AsciiBoard& t)
{
    EXPECT_TRUE(t.Build(gridType, rows));
    BoardOutline o(t.board);
    // Each outline, outer or hole, needs its own stroke path, so the two totals must agree on
    // whichever board is passed in.
    EXPECT_EQ(o.GetStrokePaths().size(), o.GetOuterOutlines().size() + o.GetHoleOutlines().size());
    return {o.GetOuterOutlines().size(), o.GetHoleOutlines().size(), !o.GetFillVertices().empty()};
}

}  // namespace

TEST(BoardOutline, FullBoardHasOneOutlineRoundTheGrid)
{
    AsciiBoard t;
    // Thirteen columns and ten rows of 64 pixel cells make 832 by 640, which the widening below
    // turns into 834 by 642.
    ASSERT_TRUE(t.Build(1, std::vector<std::string>(10, std::string(13, '1'))));
    BoardOutline o(t.board);
    ASSERT_EQ(o.GetOuterOutlines().size(), 1u);
    EXPECT_TRUE(o.GetHoleOutlines().empty());
    EXPECT_TRUE(o.GetFillVertices().empty());
    const Opal::RectF b = o.GetOuterOutlines()[0].bounds;
    // Widened by one pixel on every side.
    EXPECT_FLOAT_EQ(b.x, -1.0f);
    EXPECT_FLOAT_EQ(b.y, -1.0f);
    EXPECT_FLOAT_EQ(b.width, 834.0f);
    EXPECT_FLOAT_EQ(b.height, 642.0f);
    EXPECT_TRUE(Opal::IsPolygonClosed(o.GetOuterOutlines()[0].points));
}

TEST(BoardOutline, Shapes)
{
    struct Case {
        const char* name;
        int gridType;
        std::vector<std::string> rows;
        Shape expected;
    };
    // The expected values are outer outlines, holes and fill. On the square grid, cells that share
    // only a corner belong to one group, while missing cells that share only a corner stay
    // separate holes. A gap that reaches the edge is part of the outside, so it counts as no hole
    // and gets no fill.
    const Case cases[] = {
        {"a hole closed on all sides", 1, {"11111", "11.11", "11111"}, {1, 1, true}},
        {"a notch reaching the edge", 1, {"11.11", "11.11", "11111"}, {1, 0, false}},
        {"a hole opened by a narrow passage of missing cells", 1, {"111.1", "1...1", "11111"}, {1, 0, false}},
        {"groups touching at a corner are one", 1, {"1.", ".1"}, {1, 0, false}},
        {"two separate groups", 1, {"1.1", "1.1"}, {2, 0, false}},
        {"missing cells touching at corners are separate holes", 1, {"11111", "1.111", "11.11", "11111"}, {1, 2, true}},
        {"a hexagonal board with a hole", 2, {"11111", "11111", "11.11", "11111", "11111"}, {1, 1, true}},
        {"a hexagonal board's corner cells do not join", 2, {"1.1", "...", "1.1"}, {4, 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AsciiBoard t;
        const Shape s = Outline(c.gridType, c.rows, t);
        EXPECT_EQ(s.outer, c.expected.outer);
        EXPECT_EQ(s.holes, c.expected.holes);
        EXPECT_EQ(s.fill, c.expected.fill);
    }
}

TEST(BoardOutline, HoleLabelsAndFill)
{
    AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"11111", "11.11", "11111"}));
    BoardOutline o(t.board);
    // Cells are numbered row by row, so the gap in row 1, column 2 of this five-column board is 1
    // * 5 + 2 = 7. The raw label marks it as a hole with a negative number; the resolved one gives
    // the group around it.
    EXPECT_EQ(o.GetLabels()[7], -2);
    EXPECT_EQ(o.GetResolvedLabels()[7], 1);  // the hole belongs to its group
    ASSERT_EQ(o.GetHoleOutlines().size(), 1u);
    const Opal::RectF b = o.GetHoleOutlines()[0].bounds;
    // Column 2 and row 1 times 64 give the corner (128, 64). Unlike the outer outline, the hole
    // keeps the exact size of its cell.
    EXPECT_EQ(b, Opal::RectF(128, 64, 64, 64));
    // Two triangles shade the square hole.
    ASSERT_EQ(o.GetFillVertices().size(), 6u);
    EXPECT_EQ(o.GetFillVertices()[0].argb, BoardOutline::kHoleFill);
}

TEST(BoardOutline, ShadowBandLiesAlongTheBorderAwayFromTheCells)
{
    AsciiBoard t;
    ASSERT_TRUE(t.Build(1, std::vector<std::string>(10, std::string(13, '1'))));
    BoardOutline o(t.board);
    const std::vector<OutlineVertex> band = o.BuildShadowBand(16.0f, 32.0f);
    ASSERT_FALSE(band.empty());
    ASSERT_EQ(band.size() % 3, 0u);
    // From 2 pixels inside the cells (the outline was widened by 1 and
    // pulled 3 onto the cells) out to 12 pixels outside the grid.
    for (const OutlineVertex& v : band) {
        // The largest of the distances past the four grid edges: positive outside, negative
        // inside. A vertex at (-12, 100) gives 12 and one at (2, 100) gives -2, the two limits
        // checked below with a little room for rounding.
        const float outside = std::max(std::max(-v.x, v.x - 832.0f), std::max(-v.y, v.y - 640.0f));
        EXPECT_GE(outside, -2.01f);
        EXPECT_LE(outside, 12.01f);
        // Half of the 16 passed to BuildShadowBand, so the whole band samples one column of the
        // texture.
        EXPECT_EQ(v.u, 8.0f);
    }
}
