/*
 * Feeds price tables to TownPrice as XML and checks which entries are kept, what they hold and
 * what is logged. Parse reads one table; Lookup then answers for a building counted from 0 and a
 * stage, and gives a default entry when the pair is missing, which is how the tests see that an
 * element was left out. The damage tests mix one bad element with sound ones and count the log
 * lines, so a lost neighbour or a second report would show. The last test reads its table from a
 * file, through a library, to check the document name in the line.
 */
#include "game/town/TownPrice.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/KPathRules.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/library/AppLibrary.h"
#include "sources/opal/library/store/Library.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/temp/TempFolder.h"

namespace {

// Reads the text's first element straight into a table, with no library involved. The parsed
// document is gone when this returns, while the table is handed back by value and stays usable.
TownPrice Parse(const std::string& xml)
{
    auto doc = displayobject_test::ParseDoc(xml);
    TownPrice table;
    table.ParseDOM(displayobject_test::FirstElement(*doc), nullptr);
    return table;
}

}  // namespace

TEST(TownPriceTest, BonusToolsSplitAtEverySeparator)
{
    using Opal::DecimalRead;
    // The text given to ParseBonusTool and its three answers: the tool's name, the count, and how
    // the count was read.
    struct Case {
        const char* value;
        const char* tool;
        int count;
        DecimalRead read;
    };
    // The name ends at the first space, semicolon, comma or minus, and a run of these counts as
    // one, as in "BonusBomb2, 3". A missing count means 1. An unreadable count gives 0 and one
    // past the int range gives INT_MAX, so a caller has to look at the returned DecimalRead and
    // not at the count alone.
    const Case cases[] = {
        {"BonusBomb2 3", "BonusBomb2", 3, DecimalRead::Exact},
        {"BonusBomb2;3", "BonusBomb2", 3, DecimalRead::Exact},
        {"BonusBomb2,3", "BonusBomb2", 3, DecimalRead::Exact},
        {"BonusBomb2-3", "BonusBomb2", 3, DecimalRead::Exact},
        {"BonusBomb2, 3", "BonusBomb2", 3, DecimalRead::Exact},
        {"BonusMix", "BonusMix", 1, DecimalRead::Exact},
        {"BonusMix;x", "BonusMix", 0, DecimalRead::NotDecimal},
        {"BonusMix;1e3", "BonusMix", 0, DecimalRead::NotDecimal},
        {"BonusHammer;99999999999", "BonusHammer", INT_MAX, DecimalRead::PastRange},
        {"", "", 1, DecimalRead::Exact},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        KString tool;
        // Starts at a value no case expects, so a count that was left unwritten would fail the
        // check.
        int count = -5;
        EXPECT_EQ(ParseBonusTool(c.value, tool, count), c.read);
        EXPECT_EQ(std::string(tool.c_str()), c.tool);
        EXPECT_EQ(count, c.count);
    }
}

TEST(TownPriceTest, ElementsOfAnyCaseFillTheTableAndLaterDuplicatesWin)
{
    // Five elements make two entries: the note is no building, the stars "x" cannot be read, and
    // the last element replaces the second one, which was matched in spite of its capital letters.
    const TownPrice table = Parse(R"(<TownPrice export="TownPrice01">
        <building id="1" stage="1" stars="5" bonusCoins="30" bonusTool="BonusMagnet;3"/>
        <Building ID="1" Stage="2" Stars="7"/>
        <note id="1" stage="3" stars="9"/>
        <building id="2" stage="1" stars="x"/>
        <building id="1" stage="2" stars="8" bonusCoins="40"/>
    </TownPrice>)");
    ASSERT_EQ(table.GetEntries().size(), 2u);
    // Documents number buildings from 1 and Lookup counts them from 0, so id 1 is building 0.
    // Stages keep the number they have in the document.
    const TownPriceEntry first = table.Lookup(0, 1);
    EXPECT_EQ(first.stars, 5);
    EXPECT_EQ(first.bonusCoins, 30);
    EXPECT_EQ(std::string(first.bonusTool.c_str()), "BonusMagnet");
    EXPECT_EQ(first.bonusCount, 3);
    const TownPriceEntry twice = table.Lookup(0, 2);
    EXPECT_EQ(twice.stars, 8) << "the second element's values win";
    EXPECT_EQ(twice.bonusCoins, 40);
    EXPECT_EQ(table.GetEntries()[1].stage, 2) << "and it keeps its place";
}

TEST(TownPriceTest, AMissingOfferIsTheDefaultEntry)
{
    const TownPrice table = Parse(R"(<TownPrice><building id="1" stage="1" stars="5"/></TownPrice>)");
    const TownPriceEntry none = table.Lookup(4, 7);
    EXPECT_EQ(none, TownPriceEntry());
    // The building of -1 tells the default from a real entry: ids start at 1, so a kept entry has
    // a building of 0 or more.
    EXPECT_EQ(none.building, -1);
    EXPECT_EQ(none.stars, 1);
    EXPECT_EQ(none.bonusCoins, 10);
    EXPECT_EQ(none.bonusCount, 1);
    EXPECT_TRUE(none.bonusTool.empty());
}

TEST(TownPriceTest, FindAnswersOnlyTownPricesWithOneLogLinePerMiss)
{
    testsupport::LogCapture log;
    Opal::Library library;
    auto table = std::make_unique<TownPrice>();
    // Named before the move, because the pointer is empty afterwards.
    table->SetName("TownPrice01");
    library.SetLibObject("TownPrice01", std::move(table));
    // An object of another type under a table's name: Find has to check the type as well as the
    // name, and answers null here.
    library.SetLibObject("TownPrice02", std::make_unique<OpalAnimation::MutatorList>());
    // Library names are matched without regard to case.
    EXPECT_NE(TownPrice::Find(&library, "townprice01"), nullptr);
    EXPECT_EQ(TownPrice::Find(&library, "TownPrice02"), nullptr);
    EXPECT_EQ(TownPrice::Find(&library, "TownPrice03"), nullptr);
    EXPECT_EQ(TownPrice::Find(nullptr, "TownPrice01"), nullptr);
    // The wrong type and the absent name are both misses, and each logs its name once.
    EXPECT_EQ(log.count("TownPrice02"), 1);
    EXPECT_EQ(log.count("TownPrice03"), 1);
    // The number is padded to two digits: 1 gives "01", while 12 stays as it is.
    EXPECT_EQ(std::string(TownPriceName(1).c_str()), "TownPrice01");
    EXPECT_EQ(std::string(TownPriceName(12).c_str()), "TownPrice12");
}

// A price that would pay the player (below 0) or a table whose sums would
// overflow the player's counts is damaged data: the element is left out with
// one line, so its stage sells as a missing one does, and the rest stays.
TEST(TownPriceTest, APriceBelowZeroOrPastTheLargestSumIsLeftOutWithOneLine)
{
    struct Case {
        const char* element;
        const char* reason;
    };
    // 2147483647 fits an int by itself, so it is the sum that fails. With the neighbours' 2 and 3
    // stars it would reach 2147483652, and with their 20 and 30 coins 2147483697.
    const Case cases[] = {
        {R"(<building id="1" stage="2" stars="-3"/>)", "stars below 0"},
        {R"(<building id="1" stage="2" stars="-2147483648"/>)", "stars below 0"},
        {R"(<building id="1" stage="2" stars="1" bonusCoins="-50"/>)", "coins below 0"},
        {R"(<building id="1" stage="2" stars="2147483647"/>)", "past the largest count"},
        {R"(<building id="1" stage="2" stars="1" bonusCoins="2147483647"/>)", "past the largest count"},
        {R"(<building id="1" stage="2" stars="1" bonusTool="BonusHammer;2147483647"/>)", "past the largest count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        testsupport::LogCapture log;
        // The element under test stands between two sound ones, so a size of 2 together with the
        // lookups shows that it alone was dropped.
        const TownPrice table = Parse(std::string(R"(<TownPrice export="TownPrice04">)") +
                                      R"(<building id="1" stage="1" stars="2" bonusCoins="20"/>)" + c.element +
                                      R"(<building id="2" stage="1" stars="3" bonusCoins="30"/></TownPrice>)");
        ASSERT_EQ(table.GetEntries().size(), 2u);
        EXPECT_EQ(table.Lookup(0, 2), TownPriceEntry()) << "the stage sells as a missing one";
        EXPECT_EQ(table.Lookup(0, 1).stars, 2);
        EXPECT_EQ(table.Lookup(1, 1).stars, 3);
        EXPECT_EQ(log.count("ERROR: TownPrice: "), 1) << log.text();
        // The line gives the table's export name and the building's id as the document counts it,
        // from 1, not the index that Lookup takes.
        EXPECT_EQ(log.count(", TownPrice04, building 1 stage 2 ("), 1) << log.text();
        EXPECT_EQ(log.count(std::string(c.reason)), 1) << log.text();
    }
    // Prices of 0 and sums up to the largest count are kept.
    testsupport::LogCapture log;
    // The stars add up to 0 + 2147483646 + 1 = 2147483647, exactly the largest int, and the coins
    // to 0 + 2147483647 + 0. The fourth element repeats building 1 stage 2, so adding it on top of
    // the earlier one instead of replacing it would overflow both sums.
    const TownPrice fits = Parse(R"(<TownPrice>
        <building id="1" stage="1" stars="0" bonusCoins="0"/>
        <building id="1" stage="2" stars="2147483646" bonusCoins="2147483647"/>
        <building id="2" stage="1" stars="1" bonusCoins="0"/>
        <building id="1" stage="2" stars="2147483646" bonusCoins="2147483647"/>
    </TownPrice>)");
    EXPECT_EQ(fits.GetEntries().size(), 3u);
    EXPECT_EQ(fits.Lookup(0, 2).stars, INT_MAX - 1) << "a later element takes the earlier one's place in the sums";
    EXPECT_EQ(log.count("ERROR"), 0) << log.text();
}

// Every number of an element is a whole decimal number in range: a value
// that is not (empty, trailing junk, an exponent, a base prefix, spaces, past
// the int range), an id or stage below 1 and a tool given 0 times state no
// offer: the element is left out with one line that quotes its values as
// the element writes them, so its stage sells and gives what a missing one
// does, never 0 stars, coins or tools in its place, and the rest stays. A
// sum's line quotes them so too.
TEST(TownPriceTest, AValueTheReaderCannotReadOrPastTheIntRangeIsLeftOutWithOneLine)
{
    struct Case {
        const char* element;
        const char* line;  // after "TownPrice04, building "
    };
    // Absent attributes are quoted with their defaults: stars 1, coins 10, tool count 1, stage -1.
    // 4294967297 is 2^32 + 1, which would wrap to 1 in 32 bits and pass for a sound price. "01"
    // and "+2147483647" are readable, so that case fails on the sum 2 + 2147483647 + 3. In
    // "BonusHammer;-0" the minus is skipped as a separator and the count is quoted as 0, while the
    // id "-0" keeps its sign.
    const Case cases[] = {
        {R"(<building id="1" stage="2" stars="1" bonusTool="BonusHammer;99999999999"/>)",
         "1 stage 2 (stars 1, coins 10, tool count 99999999999): a tool count past the largest count"},
        {R"(<building id="1" stage="2" stars="1" bonusTool="BonusHammer;x"/>)",
         "1 stage 2 (stars 1, coins 10, tool count x): a tool count the reader cannot read"},
        {R"(<building id="1" stage="2" stars="1" bonusTool="BonusHammer;1e3"/>)",
         "1 stage 2 (stars 1, coins 10, tool count 1e3): a tool count the reader cannot read"},
        {R"(<building id="1" stage="2" stars="1" bonusTool="BonusHammer;-0"/>)",
         "1 stage 2 (stars 1, coins 10, tool count 0): a tool count of 0"},
        {R"(<building id="1" stage="2" stars="1" bonusCoins="1e9"/>)",
         "1 stage 2 (stars 1, coins 1e9, tool count 1): coins the reader cannot read"},
        {R"(<building id="1" stage="2" stars="2" bonusCoins="0x10" bonusTool="BonusMix;2"/>)",
         "1 stage 2 (stars 2, coins 0x10, tool count 2): coins the reader cannot read"},
        {R"(<building id="1" stage="2" stars="1" bonusCoins="4294967297"/>)",
         "1 stage 2 (stars 1, coins 4294967297, tool count 1): coins past the largest count"},
        {R"(<building id="1" stage="2" stars="4294967297" bonusCoins="30"/>)",
         "1 stage 2 (stars 4294967297, coins 30, tool count 1): stars past the largest count"},
        {R"(<building id="01" stage="2" stars="+2147483647" bonusCoins="30"/>)",
         "01 stage 2 (stars +2147483647, coins 30, tool count 1): a sum of the table's stars, coins or tool counts "
         "past the largest count"},
        {R"(<building id="1" stage="2" stars="abc"/>)",
         "1 stage 2 (stars abc, coins 10, tool count 1): stars the reader cannot read"},
        {R"(<building id="1" stage="2" stars=""/>)",
         "1 stage 2 (stars , coins 10, tool count 1): stars the reader cannot read"},
        {R"(<building id="1" stage="2" stars="5x"/>)",
         "1 stage 2 (stars 5x, coins 10, tool count 1): stars the reader cannot read"},
        {R"(<building id="1" stage="2" stars="1e2"/>)",
         "1 stage 2 (stars 1e2, coins 10, tool count 1): stars the reader cannot read"},
        {R"(<building id="1" stage="2" stars=" 2"/>)",
         "1 stage 2 (stars  2, coins 10, tool count 1): stars the reader cannot read"},
        {R"(<building id="1x" stage="2"/>)",
         "1x stage 2 (stars 1, coins 10, tool count 1): an id the reader cannot read"},
        {R"(<building id="1" stage="99999999999"/>)",
         "1 stage 99999999999 (stars 1, coins 10, tool count 1): a stage past the largest count"},
        {R"(<building id="-0" stage="2"/>)", "-0 stage 2 (stars 1, coins 10, tool count 1): an id below 1"},
        {R"(<building id="1" stars="2"/>)", "1 stage -1 (stars 2, coins 10, tool count 1): a stage below 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        testsupport::LogCapture log;
        const TownPrice table = Parse(std::string(R"(<TownPrice export="TownPrice04">)") +
                                      R"(<building id="1" stage="1" stars="2" bonusCoins="20"/>)" + c.element +
                                      R"(<building id="2" stage="1" stars="3" bonusCoins="30"/></TownPrice>)");
        ASSERT_EQ(table.GetEntries().size(), 2u);
        // Comparing with a default entry covers stars, coins and tool together, so no half-read
        // value of the bad element can slip into the table.
        EXPECT_EQ(table.Lookup(0, 2), TownPriceEntry()) << "the stage gives what a missing one gives";
        EXPECT_EQ(table.Lookup(0, 1).bonusCoins, 20);
        EXPECT_EQ(table.Lookup(1, 1).bonusCoins, 30);
        EXPECT_EQ(log.count("ERROR: TownPrice: "), 1) << log.text();
        // Matches the line from the building's id through the quoted values to the reason, so a
        // change in the wording of the log has to be made here too.
        EXPECT_EQ(log.count(std::string(", TownPrice04, building ") + c.line + "; the entry is left out"), 1)
            << log.text();
    }
}

// The sums are checked on the whole table: a value that takes a sum past
// the largest count leaves out its own entry, wherever it stands in the
// document, and every sound entry stays. A value past the largest int reads
// as the largest.
TEST(TownPriceTest, AHugeValueLeavesOutItsOwnEntryWhereverItStands)
{
    // The first town's six offers.
    struct Offer {
        int id;
        int stage;
        // Prices are kept as text so that a number too large for an int can be written into the
        // document, and so that kept entries can be compared through std::to_string.
        std::string stars;
        std::string coins;
        std::string tool;
    };
    const std::vector<Offer> offers = {
        {1, 1, "1", "20", ""}, {1, 2, "2", "30", "BonusHammer;2"},
        {2, 1, "1", "20", ""}, {2, 2, "2", "30", "BonusBomb1"},
        {3, 1, "1", "20", ""}, {3, 2, "1", "40", "BonusMagnet;2"},
    };
    enum Value { kStars, kCoins, kTool };
    struct Case {
        std::size_t at;  // the element given the huge value
        Value value;
        const char* text;
    };
    // Index 0 is the first element, 2 and 3 lie in the middle and 5 is the last. The first place
    // is the hard one: a running sum in document order would already hold 2147483647 stars, and
    // the next element's 2 would be blamed for the overflow.
    const Case cases[] = {
        {0, kStars, "2147483647"},
        {0, kStars, "4294967297"},
        {2, kStars, "2147483647"},
        {3, kStars, "4294967297"},
        {5, kStars, "2147483647"},
        {5, kStars, "4294967297"},
        {0, kCoins, "2147483647"},
        {3, kCoins, "4294967297"},
        {5, kCoins, "2147483647"},
        {0, kTool, "BonusHammer;2147483647"},
        {2, kTool, "BonusHammer;2147483647"},
        {5, kTool, "BonusMagnet;2147483647"},
    };
    for (const Case& c : cases) {
        // Each case damages its own copy, so a huge value does not carry over and offers keeps the
        // sound values for the comparison below.
        std::vector<Offer> damaged = offers;
        Offer& huge = damaged[c.at];
        (c.value == kStars ? huge.stars : c.value == kCoins ? huge.coins : huge.tool) = c.text;
        std::string xml = R"(<TownPrice export="TownPrice01">)";
        for (const Offer& o : damaged) {
            xml += "<building id=\"" + std::to_string(o.id) + "\" stage=\"" + std::to_string(o.stage) + "\" stars=\"" +
                   o.stars + "\" bonusCoins=\"" + o.coins + "\"";
            // An offer with no tool leaves the attribute out, so its entry is read as one that
            // names no tool.
            if (!o.tool.empty())
                xml += " bonusTool=\"" + o.tool + "\"";
            xml += "/>";
        }
        xml += "</TownPrice>";
        SCOPED_TRACE(xml);
        testsupport::LogCapture log;
        const TownPrice table = Parse(xml);
        EXPECT_EQ(table.GetEntries().size(), offers.size() - 1);
        EXPECT_EQ(log.count("ERROR: TownPrice: "), 1) << log.text();
        // Built from the damaged element's own id and stage, so the single error line is shown to
        // blame that element and not a neighbour.
        const std::string named =
            ", TownPrice01, building " + std::to_string(huge.id) + " stage " + std::to_string(huge.stage) + " (";
        EXPECT_EQ(log.count(named), 1) << log.text();
        // This ending fits both reasons, a single value past the int range and a sum past it, so
        // the same check serves the two kinds of huge number.
        EXPECT_EQ(log.count("past the largest count; the entry is left out"), 1) << log.text();
        EXPECT_EQ(table.Lookup(huge.id - 1, huge.stage), TownPriceEntry()) << "the stage sells as a missing one";
        for (std::size_t k = 0; k < offers.size(); ++k) {
            if (k == c.at)
                continue;
            const Offer& o = offers[k];
            SCOPED_TRACE(testing::Message() << "building " << o.id << " stage " << o.stage);
            const TownPriceEntry kept = table.Lookup(o.id - 1, o.stage);
            // The building is what tells a kept entry from a lost one: the default also has 1
            // star, as several of the offers do, but its building is -1.
            EXPECT_EQ(kept.building, o.id - 1) << "a sound entry stays";
            EXPECT_EQ(std::to_string(kept.stars), o.stars);
            EXPECT_EQ(std::to_string(kept.bonusCoins), o.coins);
        }
    }
}

// The line names the document the table was read from.
TEST(TownPriceTest, TheLineOfADamagedPriceNamesItsDocument)
{
    TempFolder folder("townprice");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the library opens it.
    std::ofstream(folder.path() + "/prices.xml") << R"(<Library><TownPrice export="TownPrice02">
        <building id="3" stage="1" stars="-3"/></TownPrice></Library>)";
    testsupport::LogCapture log;
    Opal::Library library;
    KPathRules::setGameFolder(folder.path().c_str());
    // The result is kept and asserted only after the folder is changed again. ASSERT_TRUE returns
    // from the test on failure, and the static setting would otherwise go on pointing at the
    // temporary folder.
    const bool read = library.OpenRepository("prices");
    KPathRules::setGameFolder("");
    ASSERT_TRUE(read);
    const TownPrice* table = TownPrice::Find(&library, "TownPrice02");
    ASSERT_NE(table, nullptr);
    // The table's one element is left out, yet the table itself is still stored under its name, so
    // Find succeeds with no entries in it.
    EXPECT_TRUE(table->GetEntries().empty());
    EXPECT_TRUE(log.contains("ERROR: TownPrice: ")) << log.text();
    // The element states neither coins nor a tool, so the line quotes the defaults, 10 and 1,
    // beside the stars it was left out for.
    EXPECT_TRUE(
        log.contains("prices.xml, TownPrice02, building 3 stage 1 (stars -3, coins 10, tool count 1): stars "
                     "below 0; the entry is left out"))
        << log.text();
}
