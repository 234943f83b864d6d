// The mesh grid the fluid ribbon draws through: sizes, rest positions, the
// three point modes, colours, and the triangles it hands the device.

#include "game/effects/MeshGridSurface.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/math/Color.h"
#include "game/effects/GfxLimits.h"
#include "tests/support/game/BoardTestImages.h"
#include "tests/support/opal/RecordingGraphics.h"

namespace {

// Builds grids directly and checks them through their points, their vertex list and the draws that
// a recording device keeps. The grid starts from its column and row counts. A picture then spreads
// the points evenly over its size, after which single points are moved or coloured and the result
// is drawn as one triangle list. Sizes that leave no cell give no vertices, and without a picture
// no draw reaches the device.
TEST(MeshGridSurface, SizesCapsAndCells)
{
    struct Case {
        int cols;
        int rows;
        size_t vertices;
    };
    // Points enclose one cell fewer per side, and a cell is two triangles, so 8 x 3 gives 7 * 2 *
    // 6 = 84 vertices. A side of 1 encloses nothing, and 1000 columns are cut to 256, which leaves
    // 255 cells.
    const Case cases[] = {{2, 2, 6}, {1, 5, 0}, {0, 0, 0}, {-3, 4, 0}, {8, 3, 7 * 2 * 6}, {1000, 2, 255 * 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
        MeshGridSurface grid(c.cols, c.rows);
        EXPECT_EQ(grid.GetVertices().size(), c.vertices);
        EXPECT_LE(grid.GetCols(), GfxLimits::kMaxGridSide);
    }
}

TEST(MeshGridSurface, RestPositionsPointModesAndColours)
{
    testsupport::RecordingGraphics recorder;
    testsupport::BoardTestImages images(&recorder.device);
    // A 64 x 24 picture over 5 x 3 points: 16 x 12 pixels apart.
    Opal::SharedItem<Opal::Image> picture(images.GetImage(std::string("GFX_FLUID")), false);
    MeshGridSurface grid(5, 3);
    grid.SetImage(picture, true);
    EXPECT_FLOAT_EQ(grid.GetCellWidth(), 16.0f);
    EXPECT_FLOAT_EQ(grid.GetCellHeight(), 12.0f);
    EXPECT_FLOAT_EQ(grid.GetPoint(2, 1)->x, 32.0f);
    EXPECT_FLOAT_EQ(grid.GetPoint(2, 1)->v, 12.0f);

    // Mode 0 offsets the rest position: 16 + 3 = 19.
    grid.SetPoint(1, 1, 3.0f, 4.0f, 0);
    EXPECT_FLOAT_EQ(grid.GetPoint(1, 1)->x, 19.0f);
    // Mode 2 measures from the picture's centre, (64 / 2, 24 / 2), whatever the point's earlier
    // place.
    grid.SetPoint(1, 1, 0.0f, 0.0f, 2);
    EXPECT_FLOAT_EQ(grid.GetPoint(1, 1)->x, 32.0f);
    EXPECT_FLOAT_EQ(grid.GetPoint(1, 1)->y, 12.0f);
    // Mode 1 takes the coordinates as they are, even outside the picture.
    grid.SetPoint(1, 1, -7.0f, 9.0f, 1);
    EXPECT_FLOAT_EQ(grid.GetPoint(1, 1)->x, -7.0f);
    // Columns run from 0 to 4, so both -1 and 5 miss the grid; such writes must be harmless.
    grid.SetPoint(-1, 0, 1.0f, 1.0f, 1);
    grid.SetPoint(5, 0, 1.0f, 1.0f, 1);
    grid.SetPointColor(9, 9, Opal::Color(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(grid.GetPoint(-1, 0), nullptr);

    grid.SetPointColor(0, 0, Opal::Color(1.0f, 0.0f, 0.0f, 128.0f / 255.0f));
    recorder.device.draws.clear();
    grid.Draw(*recorder.get(), 0.0f, 0.0f);
    ASSERT_EQ(recorder.device.draws.size(), 1u);
    // The first vertex belongs to point (0, 0), so it carries the colour set above.
    const KBatchVertex& v = recorder.device.draws[0].vertices.front();
    EXPECT_FLOAT_EQ(v.r, 1.0f);
    EXPECT_FLOAT_EQ(v.g, 0.0f);
    EXPECT_NEAR(v.a, 0.502f, 0.001f);
    EXPECT_EQ(recorder.device.draws[0].vertices.size(), 4u * 2u * 6u);
}

TEST(MeshGridSurface, WithoutAPictureNothingIsDrawn)
{
    testsupport::RecordingGraphics recorder;
    MeshGridSurface grid(4, 4);
    grid.SetImage({}, true);
    grid.Draw(*recorder.get(), 0.0f, 0.0f);
    EXPECT_TRUE(recorder.device.draws.empty());
}

}  // namespace
