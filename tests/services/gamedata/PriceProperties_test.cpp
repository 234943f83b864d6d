#include "services/gamedata/PriceProperties.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <string>

#include "sources/opal/properties/Properties.h"
#include "sources/opal/properties/PropertiesParser.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/temp/TempFolder.h"

namespace {

// The store document of the entries' integers (each a name and a text), read
// as the game reads it.
template <class Entry, std::size_t N>
void ReadStore(const Entry (&entries)[N], Opal::Properties& properties)
{
    TempFolder temp("prices");
    const std::string path = temp / "store.xml";
    {
        std::ofstream document(path);
        document << "<Properties>";
        for (const Entry& e : entries)
            document << "<Integer id=\"" << e.name << "\" value=\"" << e.text << "\"/>";
        document << "</Properties>";
    }
    Opal::PropertiesParser parser(&properties);
    ASSERT_TRUE(parser.ParsePropertiesFile(path.c_str()));
}

}  // namespace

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
// the entry and quoting the amount as written, whether it pays or costs
// coins; one below it stays; below 0 keeps its own line.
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
    Opal::Properties properties;
    ReadStore(cases, properties);
    testsupport::LogCapture log;
    EXPECT_EQ(LeaveOutDamagedCoinAmounts(properties, "properties/store"), 6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(properties.GetIntegerOr(c.name, 12345), c.why != nullptr ? 12345 : c.read);
        const std::string line = std::string("ERROR: properties/store: the coin amount '") + c.name + "' is " + c.text +
                                 ", " + (c.why != nullptr ? c.why : "") + "; the entry is left out";
        EXPECT_EQ(log.count(line), c.why != nullptr ? 1 : 0) << log.text();
        EXPECT_EQ(log.count(std::string("'") + c.name + "'"), c.why != nullptr ? 1 : 0) << "one line each";
    }
}

// A coin amount the reader cannot read reads as 0, and a pack or a town's
// reward of 0 coins would be granted as nothing: each is left out with one
// line naming the document and the entry and quoting the text as written, so
// it gives what a missing entry gives. A price of 0, as written or as a
// formula's value, makes its thing free and stays.
TEST(PriceProperties, ACoinAmountTheReaderCannotReadOrAGiftOfZeroIsLeftOutWithOneLine)
{
    const struct {
        const char* name;
        const char* text;
        int read;
        const char* why;  // none: kept
    } cases[] = {
        {"CoinsPack1", "1e9", 0, "which the reader cannot read"},
        {"CoinsPack2", "0x10", 0, "which the reader cannot read"},
        {"Continue_Price1", "1e3", 0, "which the reader cannot read"},
        {"CoinsPack3", "0", 0, "which gives no coins"},
        {"TownCompleted_Coins", "2-2", 0, "which gives no coins"},
        {"CoinsPack4", "2*600", 1200, nullptr},
        {"Continue_Price2", "0", 0, nullptr},
        {"Island_Price", "5-5", 0, nullptr},
        {"Continue_Moves1", "1e9", 0, nullptr},  // moves, not coins
    };
    Opal::Properties properties;
    ReadStore(cases, properties);
    testsupport::LogCapture log;
    EXPECT_EQ(LeaveOutDamagedCoinAmounts(properties, "properties/store"), 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(properties.GetIntegerOr(c.name, 12345), c.why != nullptr ? 12345 : c.read);
        const std::string line = std::string("ERROR: properties/store: the coin amount '") + c.name + "' is " + c.text +
                                 ", " + (c.why != nullptr ? c.why : "") + "; the entry is left out";
        EXPECT_EQ(log.count(line), c.why != nullptr ? 1 : 0) << log.text();
        EXPECT_EQ(log.count(std::string("'") + c.name + "'"), c.why != nullptr ? 1 : 0) << "one line each";
    }
}
