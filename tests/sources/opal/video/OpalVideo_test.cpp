/*
 * Tests drive an OpalVideo through a mock renderer and a hand-set millisecond clock, so which
 * frame is due depends on the test and not on real time. Each test opens a fixture video or leaves
 * the image empty, then calls Update and compares the uploaded texture with the flat colour
 * expected for that frame. StepUntil repeats Update until the awaited state appears or a real-time
 * deadline passes.
 */
#include "sources/opal/video/OpalVideo.h"

#include <gtest/gtest.h>

#include "tests/sources/opal/video/VideoTestSupport.h"
#include "tests/support/log/LogCapture.h"

using namespace videotest;

namespace {

class OpalVideoTest : public ::testing::Test {
protected:
    OpalVideoTest() { image.Video().setClock(clock.Function()); }

    mockrender::MockRenderSystem render;
    ManualClock clock;
    // Declared last so that it is destroyed first: it holds a pointer to render, and its clock
    // function captures the address of clock.
    Opal::OpalVideo image{&render};
};

TEST_F(OpalVideoTest, IsDrawnLikeAnImageOnceTheFirstFrameIsUploaded)
{
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetKGraphic(), nullptr);
    ASSERT_TRUE(image.OpenFile(Fixture("flat.ogv").c_str(), false));
    EXPECT_EQ(image.GetPath(), KString(Fixture("flat.ogv").c_str()));
    EXPECT_EQ(image.GetWidth(), 64);
    EXPECT_EQ(image.GetHeight(), 48);
    // Before the first update no frame has been uploaded: nothing to draw.
    EXPECT_EQ(image.GetKGraphic(), nullptr);
    ASSERT_TRUE(StepUntil([&] { image.Update(); }, [&] { return image.GetKGraphic() != nullptr; }));
    EXPECT_TRUE(IsFlat(image.GetKGraphic(), 64, 48, FrameRgba(0)));
    EXPECT_FALSE(image.IsEnded());
}

TEST_F(OpalVideoTest, AlwaysOneCellAndKeepsNoPixelsOfItsOwn)
{
    image.SetRows(4);
    image.SetCols(3);
    EXPECT_EQ(image.GetRows(), 1);
    EXPECT_EQ(image.GetCols(), 1);
    KPixelArray pixels;
    ASSERT_TRUE(pixels.Allocate(4));
    // The four allocated pixels match 2 x 2, so the size gives no reason for the image to stay
    // empty.
    image.SetBits(pixels, 2, 2);
    EXPECT_EQ(image.GetKGraphic(), nullptr);
    EXPECT_EQ(image.GetWidth(), 0);
}

TEST_F(OpalVideoTest, AFileThatIsNotAVideoIsRefusedWithALogLine)
{
    testsupport::LogCapture log;
    EXPECT_FALSE(image.OpenFile(Fixture("flat.avi").c_str(), false));
    EXPECT_TRUE(log.contains("Opal::OpalMovie::OpenFile: Error opening video file: " + Fixture("flat.avi")));
    image.Update();
    EXPECT_EQ(image.GetKGraphic(), nullptr);
}

TEST_F(OpalVideoTest, EndsAfterTheLastFrameUntilOpenedAgain)
{
    ASSERT_TRUE(image.OpenFile(Fixture("flat.ogv").c_str(), true));
    // The clock stands still within each pass, at 0, 100, ... 500 ms, so a slow decode cannot skip
    // a colour.
    for (int frame = 0; frame < 6; ++frame) {
        clock.ms = static_cast<uint32_t>(frame * kFrameMs);
        ASSERT_TRUE(
            StepUntil([&] { image.Update(); },
                      [&] { return static_cast<bool>(IsFlat(image.GetKGraphic(), 64, 48, FrameRgba(frame))); }));
        EXPECT_FALSE(image.IsEnded());
    }
    // Frame 5 starts at 500 ms and lasts 100 ms, so 700 ms is past the end.
    clock.ms = 7 * kFrameMs;
    ASSERT_TRUE(StepUntil([&] { image.Update(); }, [&] { return image.IsEnded(); }));
    // One more update must not restart playback or clear the ended state.
    image.Update();
    EXPECT_TRUE(image.IsEnded());
    ASSERT_TRUE(image.OpenFile(Fixture("odd.ogv").c_str(), false));
    EXPECT_FALSE(image.IsEnded());
    EXPECT_EQ(image.GetWidth(), 17);
    image.Close();
    EXPECT_TRUE(image.IsEnded());
    EXPECT_EQ(image.GetKGraphic(), nullptr);
}

TEST_F(OpalVideoTest, PausingTwicePausesOnceAndTheClockWaits)
{
    ASSERT_TRUE(image.OpenFile(Fixture("flat.ogv").c_str(), false));
    clock.ms = 40;
    image.SetPaused(true);
    clock.ms = 5040;
    image.SetPaused(true);
    image.Update();
    EXPECT_FLOAT_EQ(image.GetTime(), 0.04f);
    image.SetPaused(false);
    // The pause lasted from 40 to 5040 ms, so 5100 - 5000 = 100 ms of play time, exactly where
    // frame 1 starts. Had the second SetPaused(true) restarted the pause, the time would be wrong.
    clock.ms = 5100;
    EXPECT_FLOAT_EQ(image.GetTime(), 0.1f);
    ASSERT_TRUE(StepUntil([&] { image.Update(); },
                          [&] { return static_cast<bool>(IsFlat(image.GetKGraphic(), 64, 48, FrameRgba(1))); }));
}

}  // namespace
