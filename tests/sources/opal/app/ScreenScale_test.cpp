/*
 * Checks the screen scaling arithmetic by running tables of window sizes against a 1024 x 768
 * design and comparing the results. The first test pins scale, offset and game size for each mode
 * value. The second feeds the scale result into the letterbox bar computation and maps the bars
 * back to window pixels, so it depends on both functions agreeing on what the offset means.
 */
#include "sources/opal/app/ScreenScale.h"

#include <gtest/gtest.h>

namespace {

using Opal::ComputeScreenScale;
using Opal::ScreenScale;

TEST(ScreenScale, ModesForAWideAndATallWindow)
{
    struct Case {
        const char* name;
        int mode;
        float w, h;
        // Filled by position in the rows below: scale x and y, offset x and y, game width and
        // height, then the stretched flag. Reordering the struct's fields would silently change
        // what the rows mean.
        ScreenScale expected;
    };
    // In the first fit row the scale is the smaller of 1280/1024 and 720/768, so 0.9375. The
    // picture is then 960 wide and the remaining 320 pixels split into 160 per side. Extend width
    // divides instead: 1280/0.9375 is 1365.33, expected as 1366, so the game area has no gap at
    // the right edge. In the 0.01 row the aspects are 1.3411 and 1.3333, close enough to stretch.
    const Case cases[] = {
        {"pixels", 0, 1280, 720, {1.0f, 1.0f, 0.0f, 0.0f, 1280.0f, 720.0f, false}},
        {"fit, wide: bars left and right", 1, 1280, 720, {0.9375f, 0.9375f, 160.0f, 0.0f, 1024.0f, 768.0f, false}},
        {"fit, tall: bars top and bottom", 1, 1024, 1024, {1.0f, 1.0f, 0.0f, 128.0f, 1024.0f, 768.0f, false}},
        {"fill, wide design", 2, 1280, 1024, {1024.0f / 768.0f, 1024.0f / 768.0f, 0.0f, 0.0f, 960.0f, 768.0f, false}},
        {"extend width", 3, 1280, 720, {0.9375f, 0.9375f, 0.0f, 0.0f, 1366.0f, 768.0f, false}},
        {"extend width, tall window bars", 3, 1024, 1024, {1.0f, 1.0f, 0.0f, 128.0f, 1024.0f, 768.0f, false}},
        {"extend height", 4, 1024, 1024, {1.0f, 1.0f, 0.0f, 0.0f, 1024.0f, 1024.0f, false}},
        {"extend height, wide window bars", 4, 1280, 720, {0.9375f, 0.9375f, 160.0f, 0.0f, 1024.0f, 768.0f, false}},
        {"stretch", 5, 2048, 768, {2.0f, 1.0f, 0.0f, 0.0f, 1024.0f, 768.0f, false}},
        {"aspect within 0.01 stretches", 1, 1030, 768, {1030.0f / 1024.0f, 1.0f, 0.0f, 0.0f, 1024.0f, 768.0f, true}},
        {"unknown mode", 9, 1280, 720, {1.0f, 1.0f, 0.0f, 0.0f, 1024.0f, 768.0f, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenScale s = ComputeScreenScale(c.mode, c.w, c.h, 1024.0f, 768.0f);
        // Tolerates a few units of float rounding, which quotients such as 1024/768 need.
        EXPECT_FLOAT_EQ(s.scaleX, c.expected.scaleX);
        EXPECT_FLOAT_EQ(s.scaleY, c.expected.scaleY);
        EXPECT_FLOAT_EQ(s.offsetX, c.expected.offsetX);
        EXPECT_FLOAT_EQ(s.offsetY, c.expected.offsetY);
        EXPECT_FLOAT_EQ(s.gameWidth, c.expected.gameWidth);
        EXPECT_FLOAT_EQ(s.gameHeight, c.expected.gameHeight);
        EXPECT_EQ(s.stretchedByDefault, c.expected.stretchedByDefault);
    }
}

// The bars, taken into window pixels (window = game x scale + offset), fill
// the window outside the picture and meet its edges without covering any of
// it.
TEST(ScreenScale, LetterboxBarsFillTheWindowOutsideThePictureUpToItsEdges)
{
    struct Case {
        const char* name;
        float w, h;
        bool beside;  // bars left and right, else above and below
    };
    const Case cases[] = {
        {"1280 x 1024, scaled up", 1280, 1024, false},
        {"1024 x 868, not scaled", 1024, 868, false},
        {"1024 x 1024", 1024, 1024, false},
        {"800 x 700, scaled down", 800, 700, false},
        {"1280 x 720, scaled down", 1280, 720, true},
        {"2560 x 1080", 2560, 1080, true},
        {"1365 x 768, an odd gap", 1365, 768, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenScale s = ComputeScreenScale(1, c.w, c.h, 1024, 768);
        const Opal::LetterboxBars bars = Opal::ComputeLetterboxBars(s, 1024, 768);
        // Along the axis of the bars: window, picture start and end, offset.
        const float window = c.beside ? c.w : c.h;
        const float scale = c.beside ? s.scaleX : s.scaleY;
        const float offset = c.beside ? s.offsetX : s.offsetY;
        // Proves that the row really has bars; a zero offset ends the whole test here, skipping
        // later rows.
        ASSERT_GT(offset, 0.0f);
        const float pictureEnd = offset + scale * (c.beside ? 1024.0f : 768.0f);
        auto along = [&](const Opal::RectF& r, float& from, float& to) {
            from = (c.beside ? r.x : r.y) * scale + offset;
            to = (c.beside ? r.x + r.width : r.y + r.height) * scale + offset;
        };
        float from = 0.0f, to = 0.0f;
        along(bars.first, from, to);
        // A bar may start beyond the window edge, so only a limit is checked, not an exact
        // position.
        EXPECT_LT(from, 0.5f);  // the first pixel's centre
        EXPECT_FLOAT_EQ(to, offset);
        along(bars.second, from, to);
        EXPECT_FLOAT_EQ(from, pictureEnd);
        EXPECT_GT(to, window - 0.5f);  // the last pixel's centre
        // Across: the whole picture.
        for (const Opal::RectF& r : {bars.first, bars.second}) {
            EXPECT_FLOAT_EQ(c.beside ? r.y : r.x, 0.0f);
            EXPECT_FLOAT_EQ(c.beside ? r.height : r.width, c.beside ? 768.0f : 1024.0f);
        }
    }

    // Mode 3 widens the game area to fill this window, leaving both offsets zero, so both bars
    // must equal a default rectangle.
    const Opal::LetterboxBars none = Opal::ComputeLetterboxBars(ComputeScreenScale(3, 1280, 720, 1024, 768), 1024, 768);
    EXPECT_EQ(none.first, Opal::RectF());
    EXPECT_EQ(none.second, Opal::RectF());
}

}  // namespace
