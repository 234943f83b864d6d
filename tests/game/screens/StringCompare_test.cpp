/*
 * Checks a string comparison that ignores the case of ASCII letters, and the choice of a
 * transition name from two screen names, which ignores case too.
 */
#include "game/screens/StringCompare.h"

#include <gtest/gtest.h>

#include "game/screens/ScreenWidgetStretch.h"

TEST(StringCompare, FoldsAsciiLettersOnly)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"MainMenu", "mainmenu", 0},
        {"GAMEPLAY", "Gameplay", 0},
        {"", "", 0},
        {"Town", "Towns", -1},
        {"Towns", "Town", 1},
        {"a", "B", -1},
        // '_' (0x5F) lies between the cases: folding makes "a" > "_".
        {"_", "A", -1},
        {"\xC3\x84", "\xC3\xA4", -1},
    };
    // The last row differs in its second byte, 0x84 against 0xA4. Neither is folded, so the
    // smaller one sorts first.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        const int r = Opal::StringCompare(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
    // The result is the difference of the first differing folded bytes.
    EXPECT_EQ(Opal::StringCompare("abc", "abd"), 'c' - 'd');
    // The shorter text counts as ending in 0 and Z folds to z, hence 0 - 'z'.
    EXPECT_EQ(Opal::StringCompare("ab", "abZ"), -'z');
}

TEST(ScreenTransition, PlantOnlyBetweenTwoDifferentMainScreens)
{
    struct Case {
        const char* current;
        const char* other;
        const char* name;
    };
    // MainMenu, Gameplay and Town count as main screens; Loader, Debug and an empty name do not.
    const Case cases[] = {
        {"MainMenu", "Gameplay", "Plant"}, {"Gameplay", "MainMenu", "Plant"},
        {"Town", "gameplay", "Plant"},     {"mainmenu", "TOWN", "Plant"},
        {"Town", "Town", "Fade"},          {"Loader", "MainMenu", "Fade"},
        {"MainMenu", "Debug", "Fade"},     {"", "Town", "Fade"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " -> " << c.other);
        EXPECT_STREQ(ScreenTransitionName(c.current, c.other), c.name);
    }
}
