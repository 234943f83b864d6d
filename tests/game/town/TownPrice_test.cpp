#include "game/town/TownPrice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/library/AppLibrary.h"
#include "sources/opal/library/store/Library.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/support/log/LogCapture.h"

namespace {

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
    struct Case {
        const char* value;
        const char* tool;
        int count;
    };
    const Case cases[] = {
        {"BonusBomb2 3", "BonusBomb2", 3},  {"BonusBomb2;3", "BonusBomb2", 3},
        {"BonusBomb2,3", "BonusBomb2", 3},  {"BonusBomb2-3", "BonusBomb2", 3},
        {"BonusBomb2, 3", "BonusBomb2", 3}, {"BonusMix", "BonusMix", 1},
        {"BonusMix;x", "BonusMix", 0},      {"", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        KString tool;
        int count = -5;
        ParseBonusTool(c.value, tool, count);
        EXPECT_EQ(std::string(tool.c_str()), c.tool);
        EXPECT_EQ(count, c.count);
    }
}

TEST(TownPriceTest, ElementsOfAnyCaseFillTheTableAndLaterDuplicatesWin)
{
    const TownPrice table = Parse(R"(<TownPrice export="TownPrice01">
        <building id="1" stage="1" stars="5" bonusCoins="30" bonusTool="BonusMagnet;3"/>
        <Building ID="1" Stage="2" Stars="7"/>
        <note id="1" stage="3" stars="9"/>
        <building id="2" stage="1" stars="x"/>
        <building id="1" stage="2" stars="8" bonusCoins="40"/>
        <building id="0" stage="1" stars="1"/>
        <building id="3" stage="0" stars="1"/>
    </TownPrice>)");
    ASSERT_EQ(table.GetEntries().size(), 3u);
    const TownPriceEntry first = table.Lookup(0, 1);
    EXPECT_EQ(first.stars, 5);
    EXPECT_EQ(first.bonusCoins, 30);
    EXPECT_EQ(std::string(first.bonusTool.c_str()), "BonusMagnet");
    EXPECT_EQ(first.bonusCount, 3);
    const TownPriceEntry twice = table.Lookup(0, 2);
    EXPECT_EQ(twice.stars, 8) << "the second element's values win";
    EXPECT_EQ(twice.bonusCoins, 40);
    EXPECT_EQ(table.GetEntries()[1].stage, 2) << "and it keeps its place";
    EXPECT_EQ(table.Lookup(1, 1).stars, 0) << "an unparsable integer reads as 0";
}

TEST(TownPriceTest, AMissingOfferIsTheDefaultEntry)
{
    const TownPrice table = Parse(R"(<TownPrice><building id="1" stage="1" stars="5"/></TownPrice>)");
    const TownPriceEntry none = table.Lookup(4, 7);
    EXPECT_EQ(none, TownPriceEntry());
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
    table->SetName("TownPrice01");
    library.SetLibObject("TownPrice01", std::move(table));
    library.SetLibObject("TownPrice02", std::make_unique<OpalAnimation::MutatorList>());
    EXPECT_NE(TownPrice::Find(&library, "townprice01"), nullptr);
    EXPECT_EQ(TownPrice::Find(&library, "TownPrice02"), nullptr);
    EXPECT_EQ(TownPrice::Find(&library, "TownPrice03"), nullptr);
    EXPECT_EQ(TownPrice::Find(nullptr, "TownPrice01"), nullptr);
    EXPECT_EQ(log.count("TownPrice02"), 1);
    EXPECT_EQ(log.count("TownPrice03"), 1);
    EXPECT_EQ(std::string(TownPriceName(1).c_str()), "TownPrice01");
    EXPECT_EQ(std::string(TownPriceName(12).c_str()), "TownPrice12");
}
