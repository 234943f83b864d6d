#include "services/gamedata/PriceProperties.h"

#include <gtest/gtest.h>

#include <climits>

#include "sources/opal/properties/Properties.h"
#include "tests/support/log/LogCapture.h"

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
        {"Continue_Price2", 0, false},   {"Continue_Price13", -4, true},       {"Island_Price", INT_MAX, false},
        {"CoinsPack1", 500, false},      {"Continue_Moves1", -5, false},  // moves, not coins
        {"PriceList", -3, false},
    };
    Opal::Properties properties;
    for (const Case& c : cases)
        properties.SetInteger(c.name, c.value);
    testsupport::LogCapture log;
    EXPECT_EQ(DropNegativePrices(properties, "properties/store"), 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(properties.GetIntegerOr(c.name, 12345), c.leftOut ? 12345 : c.value);
        const std::string line = std::string("ERROR: properties/store: the coin amount '") + c.name + "' is " +
                                 std::to_string(c.value) + ", below 0; the entry is left out";
        EXPECT_EQ(log.count(line), c.leftOut ? 1 : 0) << log.text();
    }
}
