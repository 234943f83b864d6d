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
// as the game reads it: the reader leaves out what states no int, with its
// line, and then the coin rule what is no coin amount.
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
    Opal::PropertiesParser parser(&properties, "properties/store");
    ASSERT_TRUE(parser.ParsePropertiesFile(path.c_str()));
}

// The line that names an entry left out: "integer" for one the reader
// leaves out, "coin amount" for one the coin rule does.
std::string LeftOutLine(const char* kind, const char* name, const char* text, const char* why)
{
    return std::string("ERROR: properties/store: the ") + kind + " '" + name + "' is " + text + ", " + why +
           "; the entry is left out";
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

// The store document as the game reads it: an amount at the largest int
// cannot be paid to a player who holds anything, and is left out with one
// line naming the document and the entry and quoting the amount as written,
// whether it pays or costs coins; one below it stays; below 0 keeps its own
// line. A number past the int range states no amount: the reader leaves it
// out with its own line, whatever the entry.
TEST(PriceProperties, ACoinAmountAtTheLargestCountOrPastItIsLeftOutWithOneLine)
{
    const char* kCoin = "coin amount";
    const char* kInteger = "integer";
    const struct {
        const char* name;
        const char* text;
        int read;
        const char* kind;  // who leaves it out; none: kept
        const char* why;
    } cases[] = {
        {"CoinsPack1", "2147483647", INT_MAX, kCoin, "the largest count or past it"},
        {"CoinsPack2", "4294967297", 0, kInteger, "past the int range"},
        {"TownCompleted_Coins", "99999999999999999999999", 0, kInteger, "past the int range"},
        {"Island_Price", "2147483647", INT_MAX, kCoin, "the largest count or past it"},
        {"CoinsPack3", "2147483646", INT_MAX - 1, nullptr, nullptr},
        {"Continue_Price1", "-4294967297", 0, kInteger, "past the int range"},
        {"CoinsPack4", "-1", -1, kCoin, "below 0"},
        {"Continue_Moves1", "2147483647", INT_MAX, nullptr, nullptr},  // moves, not coins
        {"Continue_Moves2", "4294967297", 0, kInteger, "past the int range"},
    };
    testsupport::LogCapture log;
    Opal::Properties properties;
    ReadStore(cases, properties);
    EXPECT_EQ(LeaveOutDamagedCoinAmounts(properties, "properties/store"), 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(properties.GetIntegerOr(c.name, 12345), c.kind != nullptr ? 12345 : c.read);
        if (c.kind != nullptr) {
            EXPECT_EQ(log.count(LeftOutLine(c.kind, c.name, c.text, c.why)), 1) << log.text();
        }
        EXPECT_EQ(log.count(std::string("'") + c.name + "'"), c.kind != nullptr ? 1 : 0) << "one line each";
    }
}

// A text the reader cannot read states no amount: the reader leaves it out
// with its line, so it gives what a missing entry gives, never 0 coins. A
// pack or a town's reward of 0 coins would be granted as nothing: the coin
// rule leaves it out with one line naming the document and the entry and
// quoting the text as written. A price of 0, as written or as a formula's
// value, makes its thing free and stays.
TEST(PriceProperties, ACoinAmountTheReaderCannotReadOrAGiftOfZeroIsLeftOutWithOneLine)
{
    const char* kCoin = "coin amount";
    const char* kInteger = "integer";
    const char* kUnreadable = "which the reader cannot read";
    const struct {
        const char* name;
        const char* text;
        int read;
        const char* kind;  // who leaves it out; none: kept
        const char* why;
    } cases[] = {
        {"CoinsPack1", "1e9", 0, kInteger, kUnreadable},
        {"CoinsPack2", "0x10", 0, kInteger, kUnreadable},
        {"Continue_Price1", "1e3", 0, kInteger, kUnreadable},
        {"CoinsPack3", "0", 0, kCoin, "which gives no coins"},
        {"TownCompleted_Coins", "2-2", 0, kCoin, "which gives no coins"},
        {"CoinsPack4", "2*600", 1200, nullptr, nullptr},
        {"Continue_Price2", "0", 0, nullptr, nullptr},
        {"Island_Price", "5-5", 0, nullptr, nullptr},
        {"Continue_Moves1", "5x", 0, kInteger, kUnreadable},  // moves, not coins: the reader's rule alone
    };
    testsupport::LogCapture log;
    Opal::Properties properties;
    ReadStore(cases, properties);
    EXPECT_EQ(LeaveOutDamagedCoinAmounts(properties, "properties/store"), 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(properties.GetIntegerOr(c.name, 12345), c.kind != nullptr ? 12345 : c.read);
        if (c.kind != nullptr) {
            EXPECT_EQ(log.count(LeftOutLine(c.kind, c.name, c.text, c.why)), 1) << log.text();
        }
        EXPECT_EQ(log.count(std::string("'") + c.name + "'"), c.kind != nullptr ? 1 : 0) << "one line each";
    }
}
