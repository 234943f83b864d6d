/*
 * Checks the sale, bonus store and bonus advice windows against small dialogs written here, which
 * hold just the parts the tests need. The sale test follows a purchase from the button, through
 * the local store's delayed answer, to the coins in the profile. The bonus test sets a bonus
 * before each window is shown, then reads which parts are visible and, in the store window, the
 * price. Amounts come from the properties and pack descriptions that the base fixture sets up.
 */
#include "game/storewindows/WindowSale.h"

#include <gtest/gtest.h>

#include "game/controls/LabelBuy.h"
#include "game/storewindows/WindowBonusOffers.h"
#include "game/windows/WindowMakers.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "tests/game/storewindows/StoreWindowsTestSupport.h"

using namespace storewindows_test;

namespace {

class OfferWindowsTest : public StoreWindowsTest {
protected:
    // A missing path and a part that is not a Label both give "(none)", so a failed check shows
    // that text instead of crashing.
    static std::string Text(WindowController* window, const char* path)
    {
        auto* label = dynamic_cast<OpalAnimation::Label*>(window->GetDialog()->FindChild(path));
        return label != nullptr ? label->GetText().c_str() : "(none)";
    }
};

TEST_F(OfferWindowsTest, SaleTypeTwoOffersPackEightNextToPackTwo)
{
    // Not in its own library here: the screen's dialog stands in.
    AddDialogXml("WindowSale",
                 "<DialogData name='WindowSale' size='300,200'><Label name='CoinsCount'/>"
                 "<Label name='PriceOld'/><Label name='PriceNew'/><Sprite name='sale1'/>"
                 "<Sprite name='sale2'/><Sprite name='sale3'/></DialogData>");
    auto* sale = OpenAndShow<WindowSale>("WindowSale");
    ASSERT_NE(sale, nullptr);
    // Type 2 takes the coin count and old price from pack 2 (1200, $2.99) and the new price from
    // pack 8 ($8.99).
    sale->SetSaleType(2);
    EXPECT_EQ(Text(sale, "CoinsCount"), "1200");
    EXPECT_EQ(Text(sale, "PriceOld"), "$2.99");
    EXPECT_EQ(Text(sale, "PriceNew"), "$8.99");
    Opal::Dialog* dialog = sale->GetDialog();
    EXPECT_FALSE(dialog->FindChild("sale1")->visible);
    EXPECT_TRUE(dialog->FindChild("sale2")->visible);
    EXPECT_FALSE(dialog->FindChild("sale3")->visible);

    std::string result;
    bool closed = false;
    // Must be set before the press. The callback keeps references to both locals, so they have to
    // live until the window has closed.
    Watch(sale, result, closed);
    // From zero, the final 1300 can only be the CoinsPack8 amount; pack 2 would have given 1200.
    ProfileManager::SetCoins(0);
    sale->OnDialogButton("WindowSale", "buy");
    EXPECT_TRUE(sale->IsPurchasing());
    ASSERT_TRUE(StepUntil([&] { return closed; }));
    EXPECT_EQ(result, "");
    EXPECT_EQ(ProfileManager::GetCoins(), 1300) << "pack 8's coins";
}

TEST_F(OfferWindowsTest, BonusOffersShowTheirBonusAndPrice)
{
    app->GetProperties()->SetInteger("BonusBomb2_Price", 600);
    const std::string bonuses =
        "<DisplayObject name='BonusHammer' tags='bonus'><Label name='x3'/></DisplayObject>"
        "<DisplayObject name='BonusBomb2' tags='bonus'><Label name='x3'/></DisplayObject>"
        "<LabelBuy name='price'/>";
    AddDialogXml("WindowStoreBonus", "<DialogData name='WindowStoreBonus' size='300,200'>" + bonuses + "</DialogData>");
    AddDialogXml("WindowBonusAdvice", "<DialogData name='WindowBonusAdvice' size='300,200'>" + bonuses +
                                          "<Label name='Continue'/><Label name='note_hint'/><Label name='Buy'/>"
                                          "<Label name='note_buy'/></DialogData>");
    auto* store = dynamic_cast<WindowStoreBonus*>(MakeWindow("WindowStoreBonus", screen));
    ASSERT_NE(store, nullptr);
    ASSERT_NE(store->Open("WindowStoreBonus"), nullptr);
    // The lower-case name still finds BonusBomb2, and false hides its x3 label.
    EXPECT_TRUE(store->SetBonus("bonusbomb2", false));
    Opal::Dialog* dialog = store->GetDialog();
    EXPECT_FALSE(dialog->FindChild("BonusHammer")->visible);
    EXPECT_TRUE(dialog->FindChild("BonusBomb2")->visible);
    EXPECT_FALSE(dialog->FindChild("BonusBomb2/x3")->visible);
    EXPECT_EQ(dynamic_cast<LabelBuy*>(dialog->FindChild("price"))->GetNumber(), 600);
    // Even when it fails, the call hides the bonus shown before and moves the price on. This test
    // sets no price for BonusMagnet, and 1000 is what appears.
    EXPECT_FALSE(store->SetBonus("BonusMagnet", true)) << "no part for it: the opener does not show the window";
    EXPECT_FALSE(dialog->FindChild("BonusBomb2")->visible);
    EXPECT_EQ(dynamic_cast<LabelBuy*>(dialog->FindChild("price"))->GetNumber(), 1000);
    (void)store->Show();

    auto* advice = dynamic_cast<WindowBonusAdvice*>(MakeWindow("WindowBonusAdvice", screen));
    ASSERT_NE(advice, nullptr);
    ASSERT_NE(advice->Open("WindowBonusAdvice"), nullptr);
    // With true the x3 label stays on, and Buy is offered in place of Continue and its hint.
    EXPECT_TRUE(advice->SetBonus("BonusHammer", true));
    Opal::Dialog* tip = advice->GetDialog();
    EXPECT_TRUE(tip->FindChild("BonusHammer/x3")->visible);
    EXPECT_TRUE(tip->FindChild("Buy")->visible);
    EXPECT_FALSE(tip->FindChild("Continue")->visible);
    EXPECT_FALSE(tip->FindChild("note_hint")->visible);
    (void)advice->Show();
}

}  // namespace
