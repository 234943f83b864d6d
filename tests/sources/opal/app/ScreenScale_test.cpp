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
        ScreenScale expected;
    };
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
        EXPECT_FLOAT_EQ(s.scaleX, c.expected.scaleX);
        EXPECT_FLOAT_EQ(s.scaleY, c.expected.scaleY);
        EXPECT_FLOAT_EQ(s.offsetX, c.expected.offsetX);
        EXPECT_FLOAT_EQ(s.offsetY, c.expected.offsetY);
        EXPECT_FLOAT_EQ(s.gameWidth, c.expected.gameWidth);
        EXPECT_FLOAT_EQ(s.gameHeight, c.expected.gameHeight);
        EXPECT_EQ(s.stretchedByDefault, c.expected.stretchedByDefault);
    }
}

TEST(ScreenScale, LetterboxBars)
{
    const ScreenScale wide = ComputeScreenScale(1, 1280, 720, 1024, 768);
    const Opal::LetterboxBars side = Opal::ComputeLetterboxBars(wide, 1024, 768);
    EXPECT_EQ(side.first, Opal::RectF(-160.0f, 0.0f, 159.5f, 768.0f));
    EXPECT_EQ(side.second, Opal::RectF(1023.0f, 0.0f, 162.0f, 768.0f));

    const ScreenScale tall = ComputeScreenScale(1, 1024, 1024, 1024, 768);
    const Opal::LetterboxBars top = Opal::ComputeLetterboxBars(tall, 1024, 768);
    EXPECT_EQ(top.first, Opal::RectF(0.0f, -128.0f, 1024.0f, 129.0f));
    EXPECT_EQ(top.second, Opal::RectF(0.0f, 766.0f, 1024.0f, 129.0f));

    const Opal::LetterboxBars none = Opal::ComputeLetterboxBars(ComputeScreenScale(3, 1280, 720, 1024, 768), 1024, 768);
    EXPECT_EQ(none.first, Opal::RectF());
    EXPECT_EQ(none.second, Opal::RectF());
}

}  // namespace
