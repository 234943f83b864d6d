// The "MeshGrid" display object: reading its element through the creator
// registry, grid sides from the layout (too few, too many), its size after
// Init, drawing, the running time, and copies that own their effects.

#include "game/effects/MeshGrid.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/effects/GfxLayer.h"
#include "game/effects/MeshEffects.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "tests/support/game/BoardTestImages.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/RecordingGraphics.h"

namespace {

// Reads MeshGrid elements from XML text, initialises them and checks the effect, size, log lines
// and draw calls that result. Each test goes through the same path: the reader builds a display
// object from the bytes, the fixture narrows it to a MeshGrid and runs InitAll, and the test then
// updates, copies or renders it. The recording device and the picture library are shared by the
// objects within a test, so draws are cleared before each count.
class MeshGridTest : public testing::Test {
protected:
    // The element read as the layouts read it, initialised.
    std::unique_ptr<MeshGrid> Read(const std::string& xml)
    {
        std::unique_ptr<OpalAnimation::DisplayObject> object = OpalAnimation::ReadDisplayObjectBytes(
            reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), 0, &library);
        // An element of another type gives null here, and `object` still owns and frees it on the
        // early return.
        auto* grid = dynamic_cast<MeshGrid*>(object.get());
        if (!grid)
            return nullptr;
        // Ownership moves from the base pointer to the derived one; without the release both would
        // delete the same object.
        object.release();
        std::unique_ptr<MeshGrid> out(grid);
        out->InitAll();
        return out;
    }
    size_t Draws(OpalAnimation::DisplayObject& object)
    {
        // Only this render is counted, not draws left over from earlier ones.
        recorder.device.draws.clear();
        object.Render(recorder.get());
        return recorder.device.draws.size();
    }

    // Declared before the library, which is built on its device: members are built in this order
    // and destroyed in reverse, so the device outlives the pictures.
    testsupport::RecordingGraphics recorder;
    // "GFX_FLUID" is 64 x 24.
    testsupport::BoardTestImages library{&recorder.device};
};

TEST_F(MeshGridTest, ReadsItsElementAndTakesThePicturesSize)
{
    // The 10 x 10 size in the element is there to lose against the picture's 64 x 24, and the
    // mixed-case attribute names must be matched as well.
    std::unique_ptr<MeshGrid> grid =
        Read(R"(<MeshGrid IMAGE="GFX_FLUID" Mesh_Effect="water" cols="5" rows="4" wave="6" width="10" height="10"/>)");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetTypeName(), KString("MeshGrid"));
    ASSERT_NE(grid->GetEffect(), nullptr);
    EXPECT_EQ(grid->GetEffect()->GetCols(), 5);
    EXPECT_EQ(grid->GetEffect()->GetRows(), 4);
    EXPECT_FLOAT_EQ(static_cast<MeshEffectWater*>(grid->GetEffect())->amplitude, 6.0f) << "the effect's own";
    EXPECT_FLOAT_EQ(grid->GetWidth(), 64.0f);
    EXPECT_FLOAT_EQ(grid->GetHeight(), 24.0f);
    // Five columns span the width with four cells: 64 / 4 = 16.
    EXPECT_FLOAT_EQ(grid->GetEffect()->GetSurface().GetCellWidth(), 16.0f);
    // The running time starts anywhere in the first 1000 s, and drives the
    // effect.
    EXPECT_GE(grid->GetTime(), 0.0f);
    EXPECT_LE(grid->GetTime(), 1000.0f);
    // The random start would make the next checks vary from run to run, so the clock is set to a
    // known value first.
    grid->SetTime(0.0f);
    grid->Update(0.5f);
    EXPECT_FLOAT_EQ(grid->GetTime(), 0.5f);
    // Four rows span 24 px with three cells, so row 1 rests at y = 8; any other value shows that
    // the wave has displaced it.
    EXPECT_NE(grid->GetEffect()->GetSurface().GetPoint(2, 1)->y, 8.0f) << "moved at t = 0.5";
    EXPECT_EQ(Draws(*grid), 1u);
}

TEST_F(MeshGridTest, DrawsNothingWithoutAnEffectAndTheStillPictureForAnUnknownName)
{
    // No effect is named, so none is made, and the picture alone is not enough to draw.
    std::unique_ptr<MeshGrid> none = Read(R"(<MeshGrid image="GFX_FLUID"/>)");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetEffect(), nullptr);
    EXPECT_EQ(Draws(*none), 0u);
    // A name that matches no effect falls back to the default one instead of leaving the object
    // without an effect.
    std::unique_ptr<MeshGrid> unknown = Read(R"(<MeshGrid image="GFX_FLUID" mesh_effect="Wave"/>)");
    ASSERT_NE(unknown, nullptr);
    EXPECT_NE(dynamic_cast<MeshEffectDefault*>(unknown->GetEffect()), nullptr);
    EXPECT_EQ(Draws(*unknown), 1u);
    // One picture quad on a 2 x 2 grid, undeformed.
    const Opal::RectF r = recorder.Bounds(0);
    EXPECT_FLOAT_EQ(r.width, 64.0f);
    EXPECT_FLOAT_EQ(r.height, 24.0f);
}

TEST_F(MeshGridTest, GridSidesFromTheLayoutAreCheckedWithALogLine)
{
    struct Case {
        const char* xml;
        int cols;
        int rows;
        size_t draws;
        const char* log;
    };
    // A side not given stays at 2. Counts of 0 and 1 are kept though they draw nothing, a negative
    // count becomes 0, and one above the cap becomes 256. The log line quotes the number as the
    // layout gave it.
    const Case cases[] = {
        {R"(<MeshGrid image="GFX_FLUID" mesh_effect="Lens" cols="1"/>)", 1, 2, 0, "MeshGrid: 1 columns draw nothing"},
        {R"(<MeshGrid image="GFX_FLUID" mesh_effect="Lens" rows="0"/>)", 2, 0, 0, "MeshGrid: 0 rows draw nothing"},
        {R"(<MeshGrid image="GFX_FLUID" mesh_effect="Lens" cols="-7"/>)", 0, 2, 0, "MeshGrid: -7 columns draw nothing"},
        {R"(<MeshGrid image="GFX_FLUID" mesh_effect="Lens" cols="100000" rows="3"/>)", 256, 3, 1,
         "MeshGrid: 100000 columns capped at 256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // A fresh capture for each case, opened before the element is read, so that a line from
        // one case cannot satisfy the next.
        testsupport::LogCapture log;
        std::unique_ptr<MeshGrid> grid = Read(c.xml);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->GetEffect()->GetCols(), c.cols);
        EXPECT_EQ(grid->GetEffect()->GetRows(), c.rows);
        grid->Update(0.1f);
        EXPECT_EQ(Draws(*grid), c.draws);
        EXPECT_TRUE(log.contains(c.log)) << log.text();
    }
    // A number too large for an int never makes more than the cap.
    std::unique_ptr<MeshGrid> huge = Read(R"(<MeshGrid image="GFX_FLUID" mesh_effect="Lens" cols="99999999999"/>)");
    ASSERT_NE(huge, nullptr);
    // Just the upper bound is checked, as the value that such text converts to is not fixed here.
    EXPECT_LE(huge->GetEffect()->GetCols(), 256);
}

TEST_F(MeshGridTest, DrawGridOutlinesEveryCellOverThePicture)
{
    std::unique_ptr<MeshGrid> grid = Read(R"(<MeshGrid image="GFX_FLUID" mesh_effect="Default" cols="3" rows="3"
                                                     draw_grid="true"/>)");
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->GetDrawGrid());
    // One draw for the picture and one for each of the 2 x 2 cells that 3 x 3 points enclose.
    EXPECT_EQ(Draws(*grid), 1u + 4u);
}

TEST_F(MeshGridTest, CopiesOwnTheirEffectsAndShareThePicture)
{
    std::unique_ptr<MeshGrid> grid = Read(R"(<MeshGrid image="GFX_FLUID" mesh_effect="Curtain" wave="4" cols="4"/>)");
    ASSERT_NE(grid, nullptr);
    // The source needs a child of its own, or the copy's count of 0 would prove nothing.
    grid->AddChild(new OpalAnimation::DisplayObject(), true);
    std::unique_ptr<OpalAnimation::DisplayObject> copy = grid->Clone(true);
    auto* second = dynamic_cast<MeshGrid*>(copy.get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetChildCount(), 0u) << "children are not cloned";
    ASSERT_NE(second->GetEffect(), nullptr);
    EXPECT_NE(second->GetEffect(), grid->GetEffect());
    // The wave setting from the XML has to reach the copy's own effect, not just the effect's
    // type.
    EXPECT_FLOAT_EQ(static_cast<MeshEffectCurtain*>(second->GetEffect())->waveX, 4.0f);
    EXPECT_EQ(second->GetImage(), grid->GetImage());
    second->InitAll();
    // Destroys the source before the copy is updated and drawn, so anything the copy still
    // borrowed from it would be dangling by then.
    grid.reset();
    second->Update(0.1f);
    EXPECT_EQ(Draws(*second), 1u) << "the copy draws on after its source is gone";
}

TEST_F(MeshGridTest, StartUpRegistersItWithTheEffectLayer)
{
    RegisterGameEffects();
    // An element with no attributes at all must still give an object.
    EXPECT_NE(Read(R"(<MeshGrid/>)"), nullptr);
    // The other tests of this program make their effects themselves.
    RegisterGfxFactory(nullptr);
}

}  // namespace
