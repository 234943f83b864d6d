// The device switches read from the application properties, with the
// screen scale and the system's size class as defaults.

#include "game/screens/AppSwitches.h"

#include <gtest/gtest.h>

#include "sources/opal/app/ScreenScale.h"
#include "tests/game/screens/ScreenSupport.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/TestLayoutServices.h"

namespace {

// Starts from a default ScreenScale and sets only scaleY. The scale is not part of any application
// object, so a test that changes it must also put it back.
void SetVerticalScale(float scale)
{
    Opal::ScreenScale values;
    values.scaleY = scale;
    Opal::SetScreenScale(values);
}

}  // namespace

TEST(AppSwitches, HighDensityFollowsTheFlagElseTheScreenScale)
{
    struct Case {
        float scaleY;
        int flag;  // -1 absent
        bool retina;
    };
    // The rows 1.56 and 1.57 pin the threshold between them. The last two set the flag against the
    // scale: 2.0 with flag 0 is not retina, while 1.0 with flag 1 is.
    const Case cases[] = {
        {1.0f, -1, false}, {1.56f, -1, false}, {1.57f, -1, true}, {2.0f, 0, false}, {1.0f, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scaleY << " flag " << c.flag);
        testsupport::TestLayoutServices app;
        // For -1 the property stays unset so that the scale can decide. Writing false instead
        // would count as an answer, as the 2.0 row with flag 0 shows.
        if (c.flag >= 0)
            app.properties.SetBoolean("retina_flag", c.flag == 1);
        SetVerticalScale(c.scaleY);
        EXPECT_EQ(IsRetinaDisplay(), c.retina);
    }
    // Without an application the scale alone decides.
    SetVerticalScale(2.0f);
    EXPECT_TRUE(IsRetinaDisplay());
    // Back to 1.0, or the 2.0 would carry over into later tests in the same process.
    SetVerticalScale(1.0f);
}

TEST(AppSwitches, DeviceSizeComesFromThePropertiesElseTheSystem)
{
    // Before any application exists the size is already 3, and an application without the
    // device_size property gives the same answer below.
    EXPECT_EQ(GetDeviceSize(), 3);
    EXPECT_FALSE(IsSmallDevice());
    testsupport::TestLayoutServices app;
    EXPECT_EQ(GetDeviceSize(), 3);
    app.properties.SetInteger("device_size", 1);
    EXPECT_TRUE(IsSmallDevice());
    // The property is read at each call: going from 1 to 2 shows at once. Of the sizes tried here
    // only 1 counts as small.
    app.properties.SetInteger("device_size", 2);
    EXPECT_FALSE(IsSmallDevice());
    EXPECT_EQ(GetDeviceSize(), 2);
}

TEST(AppSwitches, OnceReadFlagsKeepTheirFirstValue)
{
    screens_test::TestApp app;
    app.properties().SetBoolean("cheat_keys", true);
    EXPECT_TRUE(IsCheatKeysEnabled());
    // The first read above has kept true, so this change goes unseen until the switches are
    // forgotten.
    app.properties().SetBoolean("cheat_keys", false);
    EXPECT_TRUE(IsCheatKeysEnabled());
    // The level switch needs developer mode too.
    app.properties().SetBoolean("level_switch", true);
    EXPECT_FALSE(IsLevelSwitchEnabled());
    // This read keeps false for developer mode, which is why setting the property on the next line
    // changes nothing yet.
    EXPECT_FALSE(IsDeveloperMode());
    app.properties().SetBoolean("developer", true);
    EXPECT_FALSE(IsDeveloperMode());
    ForgetOnceReadSwitches();
    EXPECT_TRUE(IsDeveloperMode());
    EXPECT_TRUE(IsLevelSwitchEnabled());
    // config.xml's attributes arrive as texts.
    for (const char* text : {"true", "YES", "1"}) {
        // Each text needs its own application, whose constructor forgets the once-read switches.
        // Otherwise the true kept from the first text would answer for the other two.
        screens_test::TestApp fresh;
        fresh.properties().SetString("cheat_keys", text);
        EXPECT_TRUE(IsCheatKeysEnabled()) << text;
    }
    screens_test::TestApp other;
    other.properties().SetString("cheat_keys", "false");
    EXPECT_FALSE(IsCheatKeysEnabled());
}

TEST(AppSwitches, PropertySwitchesReadConfigTextsAtEachCall)
{
    screens_test::TestApp app;
    // The second argument is the answer for a missing property: the same unset name gives false
    // here and true on the next line.
    EXPECT_FALSE(PropertyFlag("dovang_skip", false));
    EXPECT_TRUE(PropertyFlag("dovang_skip", true));
    app.properties().SetBoolean("dovang_skip", true);
    EXPECT_TRUE(PropertyFlag("dovang_skip", false));
    // A text (an attribute of config.xml) counts before a boolean.
    struct Case {
        const char* text;
        bool on;
    };
    for (const Case& c : {Case{"true", true}, Case{"Yes", true}, Case{"1", true}, Case{"7", true}, Case{"0", false},
                          Case{"false", false}, Case{"no", false}}) {
        SCOPED_TRACE(c.text);
        app.properties().SetString("dovang_skip", c.text);
        // The default passed is the opposite of the expected answer. For "0", "false" and "no" the
        // boolean set above says true as well, so only the text can bring the answer to false.
        EXPECT_EQ(PropertyFlag("dovang_skip", !c.on), c.on);
    }
}

TEST(AppSwitches, TheTownPurchaseShotIsAWholeNumberOfMillisecondsUnderTownBuy)
{
    screens_test::TestApp app;
    app.properties().SetString("cheat_keys", "true");
    app.properties().SetString("town_buy_shot_ms", "400");
    // 400 is a valid time, yet the answer is 0 until town_buy is set.
    EXPECT_EQ(GetTownBuyShotMilliseconds(), 0) << "not without town_buy";
    app.properties().SetString("town_buy", "true");
    struct Case {
        const char* text;
        int ms;
        bool warned;
    };
    // 60000 is the largest value accepted; 60001 gives 0 and a warning. An empty text gives 0
    // without one. "400ms" and "0.4" are refused whole, not read up to the first character that is
    // no digit.
    for (const Case& c : {Case{"400", 400, false}, Case{"0", 0, false}, Case{"60000", 60000, false}, Case{"", 0, false},
                          Case{"60001", 0, true}, Case{"-5", 0, true}, Case{"0.4", 0, true}, Case{"400ms", 0, true},
                          Case{"soon", 0, true}}) {
        SCOPED_TRACE(c.text);
        testsupport::LogCapture log;
        app.properties().SetString("town_buy_shot_ms", c.text);
        EXPECT_EQ(GetTownBuyShotMilliseconds(), c.ms);
        EXPECT_EQ(log.contains("town_buy_shot_ms is no number"), c.warned);
    }
}

TEST(AppSwitches, QualitySwitchesFromTheSettings)
{
    struct Case {
        int rtt;  // -1 absent
        int blur;
        bool rttOn;
        bool blurOn;
    };
    // Both switches default to on. Blur depends on render to texture: with 0 and 1 stored it still
    // reports off. The reverse does not hold, as 1 and 0 leave render to texture on.
    const Case cases[] = {
        {-1, -1, true, true}, {1, 1, true, true}, {0, 1, false, false}, {1, 0, true, false}, {0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rtt " << c.rtt << " blur " << c.blur);
        screens_test::TestApp app;
        if (c.rtt >= 0)
            SetRenderToTextureEnabled(c.rtt == 1);
        if (c.blur >= 0)
            SetBlurEnabled(c.blur == 1);
        EXPECT_EQ(IsRenderToTextureEnabled(), c.rttOn);
        EXPECT_EQ(IsBlurEnabled(), c.blurOn);
    }
}

TEST(AppSwitches, DesktopLayoutAndEditorFolder)
{
    screens_test::TestApp app;
    EXPECT_TRUE(IsDesktopLayout());
    app.properties().SetBoolean("tablet_flag", true);
    EXPECT_FALSE(IsDesktopLayout());
    app.properties().SetBoolean("tablet_flag", false);
    // The tablet flag is now explicitly false, so touch mode alone is enough to rule out the
    // desktop layout.
    app.touch = true;
    EXPECT_FALSE(IsDesktopLayout());

    SetEditorFolder("levels/work");
    // The folder has been stored, but the getter answers with an empty text outside developer
    // mode. Once the mode is on, the same folder appears without being set again.
    EXPECT_EQ(GetEditorFolder(), KString(""));
    app.properties().SetBoolean("developer", true);
    ForgetOnceReadSwitches();
    EXPECT_EQ(GetEditorFolder(), KString("levels/work"));
}

TEST(AppSwitches, LanguageIsOnlyEverALanguageId)
{
    struct Case {
        const char* stored;
        const char* answered;
        bool warned;
    };
    // Sixteen characters pass and seventeen fall back to "en". Letters, '-' and '_' are accepted,
    // while a slash, a space or a line break makes the whole value fall back.
    const Case cases[] = {
        {"", "", false},
        {"pt", "pt", false},
        {"pt-br", "pt-br", false},
        {"zh_Hant-TW", "zh_Hant-TW", false},
        {"abcdefghijklmnop", "abcdefghijklmnop", false},
        {"abcdefghijklmnopq", "en", true},
        {"../../etc/passwd", "en", true},
        {"de/x", "en", true},
        {"en us", "en", true},
        {"fr\nGAME: forged", "en", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        testsupport::LogCapture log;
        screens_test::TestApp app;
        app.settings().SetString("Language", c.stored);
        EXPECT_EQ(GetLanguage(), KString(c.answered));
        EXPECT_EQ(log.contains("setting Language is no language id"), c.warned);
        // The refused text must not be copied into the warning, because its line break would start
        // what looks like a separate log entry.
        EXPECT_FALSE(log.contains("forged"));
    }
    screens_test::TestApp app;
    // The setter checks too: a bad id is stored as "en", so the settings never receive the text
    // itself.
    SetLanguage("x/../y");
    EXPECT_EQ(app.settings().GetString("Language"), KString("en"));
    SetLanguage("de");
    EXPECT_EQ(app.settings().GetString("Language"), KString("de"));
}
