/*
 * Tests the coin and star panels: the count they show, the plus image, the window a click opens,
 * the count-up after a purchase and the width that follows the number of digits. Profile values
 * are set before a panel is added, since a new panel is expected to show them at once. A later
 * change reaches the coin panel only through the window it opened, whose result, set by CloseAll,
 * decides whether the panel refreshes.
 */
#include "game/panels/PanelCounts.h"

#include <gtest/gtest.h>

#include "game/controls/LabelCounter.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "tests/game/panels/PanelsTestSupport.h"
#include "tests/support/opal/TestAtlas.h"

using namespace panels_test;

namespace {

class PanelCountsTest : public PanelsTest {
protected:
    // A child that is missing or is no Label gives "(none)", so a wrong layout fails as a text
    // mismatch instead of a null dereference. The parent itself must not be null.
    static std::string LabelText(OpalAnimation::DisplayObject* parent, const char* name)
    {
        auto* label = dynamic_cast<OpalAnimation::Label*>(parent->FindChild(name));
        return label != nullptr ? label->GetText().c_str() : "(none)";
    }
    OpalAnimation::DisplayObject* OpenDialog(const char* name) { return library()->GetDisplayObject(name); }
    // Closes the open windows with the given result and runs the closing through, so that a caller
    // can click again or read the panel straight away.
    void CloseAll(const char* result)
    {
        for (const OpalAnimation::ChildEntry& e : screen->GetChildren())
            if (auto* w = dynamic_cast<WindowController*>(e.child)) {
                // Has to come before Close, because the panel acts on the result of the closed
                // window.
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
    // The plus needs both an active store and a panel that is not disabled; the first and last
    // cases each lack one of the two.
    const Case cases[] = {{false, "false", false}, {true, "false", true}, {true, "true", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("store ") + (c.store ? "on" : "off") + " disabled " + c.disabled);
        // Set before the panel is created, so that the new panel already starts with this store
        // state.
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
    // The store is inactive here and the click leads to the info window. With an active store, as
    // in the next test, the same click opens WindowStoreCoins.
    coins->OnClick();
    EXPECT_EQ("WindowCoinsInfo", OpenWindows());
    // The label is read from the dialog object that the library hands out by name, which is the
    // one the window has filled in.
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
    // Starts the counter at the old balance, so that a shown value below 600 after the purchase
    // means it is still on its way up.
    counter->SetCount(100, false);

    coins->OnClick();
    EXPECT_EQ("WindowStoreCoins", OpenWindows());
    // The balance changes while the store window is open. The label keeps 100 even after the
    // window closes with "Close", so the panel does not follow the profile by itself.
    ProfileManager::SetCoins(600);
    CloseAll("Close");
    EXPECT_EQ("100", LabelText(coins, "count")) << "closed without buying: nothing changes";

    coins->OnClick();
    // The profile has held 600 since before the previous close, so the result "Buy" alone makes
    // the difference here.
    CloseAll("Buy");
    EXPECT_EQ("600", LabelText(coins, "count"));
    // The counter's target jumps to 600 at once, while the shown value lags behind and arrives
    // within the 30 steps below.
    EXPECT_EQ(600, counter->GetCount());
    EXPECT_LT(counter->GetShown(), 600.0f) << "the counter counts up";
    Steps(30);
    EXPECT_FLOAT_EQ(600.0f, counter->GetShown());
}

// A counting panel is as wide as its count plus its margin up to its
// "max_width"; past it the count's fitting label shrinks its text into the
// room left, and the panel stays at its largest.
TEST_F(PanelCountsTest, APanelGrowsWithItsCountUpToItsLargestWidth)
{
    // Every digit 10 pixels wide; the coins' margin is 70, so 50 are left for
    // the count at 120 wide.
    library()->SetFont("FIXED", Opal::SharedItem<Opal::Font>::MakeShared(
                                    testsupport::MakeFixedFont(app->GetRenderSystem()).release()));
    struct Case {
        int coins;
        const char* largest;
        float width;
        float scale;
    };
    // The width is 10 per digit plus 70. Four digits need 110 and five exactly 120. Seven would
    // need 140, so at most 120 leaves 50 for 70 pixels of text and the scale becomes 50/70. A
    // largest width of 0 sets no limit, and the panel takes the full 140.
    const Case cases[] = {
        {1234, "120", 110.0f, 1.0f},
        {12345, "120", 120.0f, 1.0f},
        {1234567, "120", 120.0f, 50.0f / 70.0f},
        {1234567, "0", 140.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.coins) + " coins, at most " + c.largest);
        ProfileManager::SetCoins(c.coins);
        // The label's layout takes its width from the parent less the same 70, so the room for the
        // text grows and stops growing with the panel.
        auto* coins = AddPanel<PanelCoins>(std::string("<PanelCoins size='150,60' max_width='") + c.largest +
                                           "'><Label name='count' font='FIXED' auto_scale='1' align='left' "
                                           "layout='x=58;y=7;width=parent.width-70;height=46'/></PanelCoins>");
        ASSERT_NE(nullptr, coins);
        auto* label = dynamic_cast<OpalAnimation::Label*>(coins->FindChild("count"));
        ASSERT_NE(nullptr, label);
        EXPECT_EQ(std::to_string(c.coins), label->GetText().c_str());
        EXPECT_FLOAT_EQ(c.width, coins->GetWidth());
        EXPECT_FLOAT_EQ(c.scale, label->GetTextScale());
        // Whatever the scale, the text must fit its label; the small allowance covers rounding in
        // cases that fit exactly.
        EXPECT_LE(label->GetNeededSize().x, label->GetWidth() + 0.01f);
    }
}

}  // namespace
