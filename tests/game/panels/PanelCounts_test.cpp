#include "game/panels/PanelCounts.h"

#include <gtest/gtest.h>

#include "game/controls/LabelCounter.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "tests/game/panels/PanelsTestSupport.h"

using namespace panels_test;

namespace {

class PanelCountsTest : public PanelsTest {
protected:
    static std::string LabelText(OpalAnimation::DisplayObject* parent, const char* name)
    {
        auto* label = dynamic_cast<OpalAnimation::Label*>(parent->FindChild(name));
        return label != nullptr ? label->GetText().c_str() : "(none)";
    }
    OpalAnimation::DisplayObject* OpenDialog(const char* name) { return library()->GetDisplayObject(name); }
    void CloseAll(const char* result)
    {
        for (const OpalAnimation::ChildEntry& e : screen->GetChildren())
            if (auto* w = dynamic_cast<WindowController*>(e.child)) {
                w->SetResult(result);
                (void)w->Close();
            }
        Steps(2);
        Frame();
    }
};

TEST_F(PanelCountsTest, CountsComeFromTheProfileAndThePlusShowsOnlyForAnActiveStore)
{
    ProfileManager::SetCoins(1234);
    ProfileManager::SetStars(56);
    struct Case {
        bool store;
        const char* disabled;
        bool plus;
    };
    const Case cases[] = {{false, "false", false}, {true, "false", true}, {true, "true", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("store ") + (c.store ? "on" : "off") + " disabled " + c.disabled);
        profiles.store.SetActive(c.store);
        auto* coins = AddPanel<PanelCoins>(std::string("<PanelCoins size='150,60' disabled='") + c.disabled +
                                           "'><Label name='count'/><Sprite name='plusImage'/></PanelCoins>");
        ASSERT_NE(nullptr, coins);
        EXPECT_EQ("1234", LabelText(coins, "count"));
        EXPECT_EQ(c.plus, coins->FindChild("plusImage")->visible);
    }
    auto* stars = AddPanel<PanelStars>("<PanelStars size='150,60'><Label name='count'/></PanelStars>");
    EXPECT_EQ("56", LabelText(stars, "count"));
}

TEST_F(PanelCountsTest, ClicksOpenTheInfoWindowsWithTheCounts)
{
    ProfileManager::SetCoins(77);
    ProfileManager::SetStars(9);
    AddInfoDialog("WindowCoinsInfo", "<Label name='textCoins'/>");
    AddInfoDialog("WindowStarsInfo", "<Label name='textStars'/>");
    auto* coins = AddPanel<PanelCoins>("<PanelCoins size='150,60'><Label name='count'/></PanelCoins>");
    auto* stars = AddPanel<PanelStars>("<PanelStars size='150,60'><Label name='count'/></PanelStars>");
    coins->OnClick();
    EXPECT_EQ("WindowCoinsInfo", OpenWindows());
    EXPECT_EQ("77", LabelText(OpenDialog("WindowCoinsInfo"), "textCoins"));
    CloseAll("Close");
    stars->OnClick();
    EXPECT_EQ("WindowStarsInfo", OpenWindows());
    EXPECT_EQ("9", LabelText(OpenDialog("WindowStarsInfo"), "textStars"));
    CloseAll("Close");

    // A panel outside a screen opens nothing.
    PanelStars alone;
    alone.OnClick();
    EXPECT_EQ("", OpenWindows());
}

TEST_F(PanelCountsTest, ClosingTheCoinStoreWithAPurchaseCountsUpToTheNewCoins)
{
    profiles.store.SetActive(true);
    ProfileManager::SetCoins(100);
    AddInfoDialog("WindowStoreCoins", "");
    auto* coins = AddPanel<PanelCoins>(
        "<PanelCoins size='150,60'><Label name='count'/><LabelCounter name='counter'/>"
        "<Sprite name='PanelCoinsImage'/></PanelCoins>");
    auto* counter = dynamic_cast<LabelCounter*>(coins->FindChild("counter"));
    ASSERT_NE(nullptr, counter);
    counter->SetCount(100, false);

    coins->OnClick();
    EXPECT_EQ("WindowStoreCoins", OpenWindows());
    ProfileManager::SetCoins(600);
    CloseAll("Close");
    EXPECT_EQ("100", LabelText(coins, "count")) << "closed without buying: nothing changes";

    coins->OnClick();
    CloseAll("Buy");
    EXPECT_EQ("600", LabelText(coins, "count"));
    EXPECT_EQ(600, counter->GetCount());
    EXPECT_LT(counter->GetShown(), 600.0f) << "the counter counts up";
    Steps(30);
    EXPECT_FLOAT_EQ(600.0f, counter->GetShown());
}

}  // namespace
