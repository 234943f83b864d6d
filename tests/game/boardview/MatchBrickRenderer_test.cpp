// Brick renderers as effects carry them: the image renderer's cels by its
// clock (standing still while frozen), the butterfly renderer's pictures and
// copies that run on by themselves.

#include "game/boardview/MatchBrickRenderer.h"

#include <gtest/gtest.h>

#include <string>

#include "game/board/MatchBrick.h"
#include "game/grid/Grid.h"
#include "game/kinds/BrickKinds.h"
#include "tests/support/game/BoardTestImages.h"
#include "tests/support/opal/RecordingGraphics.h"

namespace {

TEST(MatchBrickRendererImage, DrawsTheKindsPictureAndItsClockStandsStillWhileFrozen)
{
    testsupport::RecordingGraphics recorder;
    testsupport::BoardTestImages images(&recorder.device);
    auto grid = CreateGrid(1, 4, 4, -1);
    // The brick refers to the grid, so the grid is created first and outlives it.
    MatchBrick brick(*grid);
    brick.Reset(1, 1, 3, 0);
    MatchBrickRendererImage r(&brick, &images);
    r.SetKind(3);
    EXPECT_FALSE(r.IsAnimated());
    r.SetTime(1.0f);
    r.Update(0.5f);
    EXPECT_FLOAT_EQ(r.GetTime(), 1.5f);
    // The renderer is not told about the ice. It looks at its brick on each update, so setting the
    // flag there is enough to hold the clock at 1.5.
    brick.SetFlags(BrickFlag::Ice1);
    r.Update(0.5f);
    EXPECT_FLOAT_EQ(r.GetTime(), 1.5f);
    r.Draw(*recorder.get(), Opal::Transform(), 50.0f, 60.0f);
    // The quads reach the recording device only when the batch ends, so this comes before any look
    // at the draws.
    recorder.get()->EndBatch();
    ASSERT_EQ(recorder.device.draws.size(), 1u);
    EXPECT_NEAR(recorder.Bounds(0).width, 44.0f, 0.01f);

    r.SetKind(BrickKind::None);
    // Removes the first drawing's record, so an empty list shows that kind None draws nothing.
    recorder.device.draws.clear();
    r.Draw(*recorder.get(), Opal::Transform(), 50.0f, 60.0f);
    recorder.get()->EndBatch();
    EXPECT_TRUE(recorder.device.draws.empty());
}

TEST(MatchBrickRendererButterfly, TakesItsColoursPicturesKeepsThemForOtherKindsAndCopiesRunOn)
{
    testsupport::RecordingGraphics recorder;
    testsupport::BoardTestImages images(&recorder.device);
    // There is no brick behind this renderer; kind, pictures and wings are its own, as an effect
    // needs.
    MatchBrickRendererButterfly r(nullptr, &images);
    r.SetKind(BrickKind::ButterflyFirst + 2);
    // A copy, so it can still be compared after the next SetKind.
    const ButterflyPictures pictures = r.GetPictures();
    ASSERT_NE(pictures.body, nullptr);
    r.SetKind(4);
    EXPECT_EQ(r.GetPictures().body, pictures.body) << "a non-butterfly kind keeps the old pictures";
    r.wings.requestedMode = ButterflyMode::Flying;
    r.Update(0.05f);
    std::unique_ptr<MatchBrickRenderer> copy = r.Clone();
    // The cast relies on Clone returning the same type as the renderer it was called on.
    auto* flying = static_cast<MatchBrickRendererButterfly*>(copy.get());
    // The copy takes over the flight where the original stood after 0.05 s. Its own 0.2 s bring it
    // to the full speed of 50, while the original, not updated again, stays below.
    flying->Update(0.2f);
    EXPECT_FLOAT_EQ(flying->wings.GetSpeed(), 50.0f);
    EXPECT_LT(r.wings.GetSpeed(), 50.0f) << "the copy is independent";
    flying->Draw(*recorder.get(), Opal::Transform(), 30.0f, 30.0f);
    recorder.get()->EndBatch();
    EXPECT_EQ(recorder.device.draws.size(), 5u) << "two shadows, the body, two wings";
}

TEST(CopyBrickLook, ButterfliesGetTheirWingsAndOtherBricksTheirClock)
{
    testsupport::RecordingGraphics recorder;
    testsupport::BoardTestImages images(&recorder.device);
    auto grid = CreateGrid(1, 4, 4, -1);
    MatchBrick butterfly(*grid);
    butterfly.Reset(0, 0, BrickKind::ButterflyFirst, 0);
    butterfly.GetWings().SetClock(42.0f);
    const auto look = CopyBrickLook(butterfly, images);
    // For a butterfly GetTime reports the wings' clock; for other bricks the time comes from the
    // renderTime of the brick's motion.
    EXPECT_FLOAT_EQ(look->GetTime(), 42.0f);
    MatchBrick plain(*grid);
    plain.Reset(1, 0, 2, 0);
    const auto image = CopyBrickLook(plain, images);
    EXPECT_FLOAT_EQ(image->GetTime(), plain.GetMotion().renderTime);
}

}  // namespace
