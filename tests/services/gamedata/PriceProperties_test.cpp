#include "services/gamedata/PriceProperties.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <string>

#include "sources/opal/properties/Properties.h"
#include "sources/opal/properties/PropertiesParser.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/temp/TempFolder.h"

// Every coin price and coin gift below 0 is left out with one line naming
// the document and the entry, whatever the case of its name; other integers,
// and prices of 0 and above, stay.
TEST(PriceProperties, APriceOrCoinGiftBelowZeroIsLeftOutWithOneLine)
{
    struct Case {
        const char* name;
        int value;
        bool leftOut;
    };
    const Case cases[] = {
        {"Continue_Price1", -100, true}, {"BonusHammer_Price", INT_MIN, true}, {"bonusmix_price", -1, true},
        {"RefillLives_Price", -5, true}, {"CoinsPack2", -1200, true},          {"TownCompleted_Coins", -400, true},
        {"Continue_Price2", 0, false},   {"Continue_Price13", -4, true},       {"Island_Price", INT_MAX - 1, false},
        {"CoinsPack1", 500, false},      {"Continue_Moves1", -5, false},  // moves, not coins
        {"PriceList", -3, false},
    };
    Opal::Properties properties;
    for (const Case& c : cases)
        properties.SetInteger(c.name, c.value);
    testsupport::LogCapture log;
    EXPECT_EQ(LeaveOutDamagedCoinAmounts(properties, "properties/store"), 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(properties.GetIntegerOr(c.name, 12345), c.leftOut ? 12345 : c.value);
        const std::string line = std::string("ERROR: properties/store: the coin amount '") + c.name + "' is " +
                                 std::to_string(c.value) + ", below 0; the entry is left out";
        EXPECT_EQ(log.count(line), c.leftOut ? 1 : 0) << log.text();
    }
}

// The store document as the game reads it: an amount at the largest int, or
// any text past it that the reader holds there, cannot be paid to a player
// who holds anything, and is left out with one line naming the document and
// the entry, whether it pays or costs coins; one below it stays; below 0
// keeps its own line.
TEST(PriceProperties, ACoinAmountAtTheLargestCountOrPastItIsLeftOutWithOneLine)
{
    const struct {
        const char* name;
        const char* text;
        int read;
        const char* why;  // none: kept
    } cases[] = {
        {"CoinsPack1", "2147483647", INT_MAX, "the largest count or past it"},
        {"CoinsPack2", "4294967297", INT_MAX, "the largest count or past it"},
        {"TownCompleted_Coins", "99999999999999999999999", INT_MAX, "the largest count or past it"},
        {"Island_Price", "2147483647", INT_MAX, "the largest count or past it"},
        {"CoinsPack3", "2147483646", INT_MAX - 1, nullptr},
        {"Continue_Price1", "-4294967297", INT_MIN, "below 0"},
        {"CoinsPack4", "-1", -1, "below 0"},
        {"Continue_Moves1", "2147483647", INT_MAX, nullptr},  // moves, not coins
    };
    TempFolder temp("prices");
    const std::string path = temp / "store.xml";
    {
        std::ofstream document(path);
        document << "<Properties>";
        for (const auto& c : cases)
            document << "<Integer id=\"" << c.name << "\" value=\"" << c.text << "\"/>";
        document << "</Properties>";
    }
    Opal::Properties properties;
    Opal::PropertiesParser parser(&properties);
    ASSERT_TRUE(parser.ParsePropertiesFile(path.c_str()));
    testsupport::LogCapture log;
    EXPECT_EQ(LeaveOutDamagedCoinAmounts(properties, "properties/store"), 6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(properties.GetIntegerOr(c.name, 12345), c.why != nullptr ? 12345 : c.read);
        const std::string line = std::string("ERROR: properties/store: the coin amount '") + c.name + "' is " +
                                 std::to_string(c.read) + ", " + (c.why != nullptr ? c.why : "") +
                                 "; the entry is left out";
        EXPECT_EQ(log.count(line), c.why != nullptr ? 1 : 0) << log.text();
        EXPECT_EQ(log.count(std::string("'") + c.name + "'"), c.why != nullptr ? 1 : 0) << "one line each";
    }
}
