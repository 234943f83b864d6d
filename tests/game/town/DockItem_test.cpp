/*
 * Checks the popup of a building in the dock: how a price entry fills its labels and how zoom
 * changes its size. The popup is read from a small layout and initialised after the string library
 * is in place. SetPrice then chooses between the view with coins alone and the one with coins and
 * a tool.
 */
#include "game/town/DockItem.h"

#include <gtest/gtest.h>

#include "game/controls/LabelBuy.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/library/AppLibrary.h"
#include "sources/opal/library/store/Library.h"
#include "tests/game/town/TownTestSupport.h"

using namespace town_test;

namespace {

const char kPopup[] = R"(<DockBuilding width="100" height="80">
  <LabelBuy name="Price"/>
  <DisplayObject name="Target1"><Label name="textCoin"/></DisplayObject>
  <DisplayObject name="Target2"><Label name="textCoin"/><Label name="textBonus"/><Sprite name="imageBonus"/></DisplayObject>
  <DisplayObject name="SignNote"/>
</DockBuilding>)";

class DockBuildingTest : public TownObjectsTest {
protected:
    // The library is set before the popup is read, so its texts can be looked up from the start.
    DockBuildingTest()
    {
        appLibrary.SetString("bonus_label", "Bonus!");
        Opal::SetAppObjectLibrary(&appLibrary);
        item = Read<DockBuilding>(kPopup);
        EXPECT_NE(item, nullptr);
        item->InitAll();
    }
    // The global pointer refers to a member, so it is cleared before that member is destroyed.
    ~DockBuildingTest() override { Opal::SetAppObjectLibrary(nullptr); }
    std::string Text(const char* path)
    {
        auto* label = dynamic_cast<OpalAnimation::Label*>(item->FindChild(path));
        return label != nullptr ? std::string(label->GetText().c_str()) : "<none>";
    }
    bool Visible(const char* path) { return item->FindChild(path)->visible; }

    Opal::Library appLibrary;
    std::unique_ptr<DockBuilding> item;
};

}  // namespace

TEST_F(DockBuildingTest, ThePopupShowsCoinsOnlyOrCoinsAndATool)
{
    struct Case {
        const char* tool;
        int count;
        bool withTool;
        const char* bonusText;
    };
    // The tool shows only with a known name and a count above 0. A count of 1 shows the
    // "bonus_label" text, and 3 shows the number.
    const Case cases[] = {
        {"", 1, false, ""},           {"BonusBomb2", 3, true, "3"}, {"BonusBomb2", 1, true, "Bonus!"},
        {"BonusBomb2", 0, false, ""}, {"NoSuchTool", 2, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " x" + std::to_string(c.count));
        // Shown first, so that the check at the end proves that SetPrice hides it.
        item->FindChild("SignNote")->SetVisible(true);
        TownPriceEntry price;
        price.building = 1;
        price.stage = 2;
        price.stars = 7;
        price.bonusCoins = 25;
        price.bonusTool = c.tool;
        price.bonusCount = c.count;
        item->SetPrice(price);
        EXPECT_EQ(item->GetPrice(), price);
        EXPECT_EQ(dynamic_cast<LabelBuy*>(item->FindChild("Price"))->GetNumber(), 7);
        EXPECT_EQ(Visible("Target1"), !c.withTool);
        EXPECT_EQ(Visible("Target2"), c.withTool);
        EXPECT_EQ(Text(c.withTool ? "Target2/textCoin" : "Target1/textCoin"), "25");
        if (c.withTool) {
            EXPECT_EQ(Text("Target2/textBonus"), c.bonusText);
        }
        EXPECT_FALSE(Visible("SignNote"));
    }
}

TEST_F(DockBuildingTest, ZoomGrowsTheItemTowardsItsPopupSize)
{
    item->restWidth = 100.0f;
    item->restHeight = 80.0f;
    // Halfway from the rest size to the popup size: the height is 80 + (100 - 80) x 0.5 = 90, and
    // the width is 100 at both ends.
    item->SetZoom(0.5f);
    EXPECT_FLOAT_EQ(item->GetWidth(), 100.0f) << "the default popup is 100 x 100";
    EXPECT_FLOAT_EQ(item->GetHeight(), 90.0f);
    EXPECT_FLOAT_EQ(item->GetAnimationValue(0), 0.5f);
    EXPECT_FLOAT_EQ(item->GetZoom(), 0.5f);
}
