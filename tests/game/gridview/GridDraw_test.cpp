/*
 * Draws grid lines and filled cells through Opal::Graphics into a mock render system, then
 * inspects the vertices it recorded. The fixture installs the mock both in the app services and in
 * KBatch, and keeps every draw in device.draws. Tests read that list once the Graphics object has
 * gone out of scope.
 */
#include "game/gridview/GridDraw.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "engine/render/KBatch.h"
#include "game/grid/Grid.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/shell/AppServices.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/render/MockRenderSystem.h"

namespace {

class GridDrawTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(device.createGameWindow());
        app.renderSystem = &device;
        Opal::SetAppServices(&app);
        KBatch::setRenderSystem(&device);
    }
    void TearDown() override
    {
        // Both globals point at members of this fixture, so they must be cleared before it is
        // destroyed.
        KBatch::setRenderSystem(nullptr);
        Opal::SetAppServices(nullptr);
    }

    // Vertices recorded, over every draw.
    size_t Vertices() const
    {
        size_t n = 0;
        for (const auto& d : device.draws)
            n += d.vertices.size();
        return n;
    }

    mockrender::MockRenderSystem device;
    testsupport::TestAppServices app;
};

}  // namespace

TEST_F(GridDrawTest, SquareLinesAreDrawnOncePerPassOfTheOtherLoop)
{
    // A 3 x 2 grid has only 4 + 3 = 7 distinct lines, but the nested loops repeat them: 12 passes
    // make 48 vertices, not 14.
    auto grid = CreateGrid(1, 3, 2, -1);
    {
        Opal::Graphics g(true);
        DrawGridLines(g, *grid);
    }
    // (3 + 1) * (2 + 1) passes, two lines each, two points per line.
    EXPECT_EQ(Vertices(), size_t(4 * 3 * 2 * 2));
}

TEST_F(GridDrawTest, FilledCellsCoverTheirCell)
{
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        // The device serves both grid types, so the first type's vertices would otherwise widen
        // the second's extent.
        device.draws.clear();
        auto grid = CreateGrid(type, 3, 2, -1);
        {
            Opal::Graphics g(true);
            FillGridCell(g, *grid, 1, 1);
        }
        ASSERT_FALSE(device.draws.empty());
        // Starting at the opposite extremes lets the first vertex set both bounds. Only the
        // horizontal extent is compared, to within a pixel.
        float x0 = FLT_MAX, x1 = -FLT_MAX;
        for (const auto& d : device.draws)
            for (const KBatchVertex& v : d.vertices) {
                x0 = std::min(x0, v.x);
                x1 = std::max(x1, v.x);
            }
        const Opal::Polygon outline = grid->GetCellOutline(1, 1);
        const Opal::RectF b = Opal::Polygon(outline).ComputeBounds();
        EXPECT_NEAR(x0, b.x, 1.0f);
        EXPECT_NEAR(x1, b.x + b.width, 1.0f);
    }
}
