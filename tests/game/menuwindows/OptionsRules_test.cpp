/*
 * Pins down the rules the options window relies on as plain functions: settings to a quality
 * level, slider position to volume and back, button name to level, and dialog result to a language
 * change. Values go in and results are compared directly; the language cases also capture the log.
 */
#include "game/menuwindows/OptionsRules.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/log/LogCapture.h"

namespace {

TEST(OptionsRules, QualityFollowsBothSettingsAndBlurNeedsRenderTargets)
{
    EXPECT_EQ(3, GraphicsQualityFrom(true, true));
    EXPECT_EQ(2, GraphicsQualityFrom(false, true));
    EXPECT_EQ(1, GraphicsQualityFrom(false, false));
    // The first argument counts only while the second is true, so blur alone stays at level 1.
    EXPECT_EQ(1, GraphicsQualityFrom(true, false));
}

TEST(OptionsRules, SliderShowsTheSquareRootOfTheVolume)
{
    EXPECT_FLOAT_EQ(0.25f, VolumeFromSlider(0.5f));
    EXPECT_EQ(250, VolumeEventValue(VolumeFromSlider(0.5f)));
    EXPECT_FLOAT_EQ(0.9f, SliderFromVolume(0.81f));
    EXPECT_FLOAT_EQ(1.0f, VolumeFromSlider(1.7f));
    // Clamping has to come before squaring: -0.2 squared would give 0.04, not 0.
    EXPECT_FLOAT_EQ(0.0f, VolumeFromSlider(-0.2f));
    EXPECT_FLOAT_EQ(0.0f, SliderFromVolume(-1.0f));
    EXPECT_EQ(999, VolumeEventValue(0.9999f));  // truncated
}

TEST(OptionsRules, GraphicsButtonsInAnyLetterCase)
{
    struct Case {
        const char* name;
        int level;
    };
    const Case cases[] = {{"Graphics1", 1}, {"graphics3", 3},  {"GRAPHICS2", 2}, {"Graphics4", 0},
                          {"Graphics", 0},  {"Graphics33", 0}, {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.level, GraphicsButtonLevel(c.name));
    }
}

TEST(OptionsRules, OnlyAnotherLanguageIdIsAChange)
{
    struct Case {
        const char* result;
        bool change;
    };
    const Case cases[] = {{"de", true},  {"", false},     {"Close", false},   {"CLOSE", false},  {"en", false},
                          {"EN", false}, {"pt-br", true}, {"../../x", false}, {"/tmp/l", false}, {"fr fr", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        testsupport::LogCapture log;
        EXPECT_EQ(c.change, IsLanguageChange(c.result, "en"));
        // A dot, slash or space makes a name refused and logged; "Close", an empty result and the
        // current language are turned down silently.
        const bool refused = std::string(c.result).find_first_of("./ ") != std::string::npos;
        EXPECT_EQ(refused, log.contains("a language button that is no language id is ignored"));
    }
}

}  // namespace
