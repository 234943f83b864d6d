/*
 * Tests the windows that sell a heart refill or an island for coins, including what happens when
 * the coins fall short. With enough coins the profile is charged and the goods are given; with too
 * few, the window hands over to the coin store, or to a note if the store is inactive. The windows
 * open each other on the same screen, so the tests look up the follow-up window among the screen's
 * children. The last test moves the sandbox clock to bring a heart back.
 */
#include "game/storewindows/WindowStoreHearts.h"

#include <gtest/gtest.h>

#include "game/controls/LabelBuy.h"
#include "game/storewindows/WindowIslands.h"
#include "game/storewindows/WindowStoreCoins.h"
#include "game/windows/WindowMakers.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "tests/game/storewindows/StoreWindowsTestSupport.h"

using namespace storewindows_test;

namespace {

// The hearts and the closed-island windows: both sell for coins and hand
// over to the coin store when coins are missing.
class CoinOffersTest : public StoreWindowsTest {
protected:
    // All dialogs are added up front, because the windows under test open others by name. The coin
    // store's is left without packs, as only its Close is pressed here.
    CoinOffersTest()
    {
        AddDialogXml("WindowHeartsBuy",
                     "<DialogData name='WindowHeartsBuy' size='300,200'><Label name='textCounter'/>"
                     "<LabelBuy name='price'/></DialogData>");
        AddDialogXml("WindowHeartsShare",
                     "<DialogData name='WindowHeartsShare' size='300,200'>"
                     "<Label name='textCounter'/></DialogData>");
        AddDialogXml("WindowIslandClosed",
                     "<DialogData name='WindowIslandClosed' size='300,200'>"
                     "<Label name='islandName'/><LabelBuy name='price'/></DialogData>");
        AddDialogXml("WindowIslandOpened",
                     "<DialogData name='WindowIslandOpened' size='300,200'>"
                     "<Label name='nameIslands'/><Sprite name='a' tags='island'/>"
                     "<Sprite name='b' tags='island'/></DialogData>");
        AddDialogXml("WindowStoreCoins", "<DialogData name='WindowStoreCoins' size='300,200'/>");
        AddDialogXml("WindowNoCoins",
                     "<DialogData name='WindowNoCoins' size='300,200'><Label name='textCoins'/>"
                     "</DialogData>");
    }
    // The window of that class on the screen, or none.
    template <class T>
    T* Find()
    {
        // Closing windows can still be among the children, so they are passed over; otherwise a
        // window on its way out could be returned instead of its successor.
        for (const OpalAnimation::ChildEntry& e : screen->GetChildren())
            if (auto* window = dynamic_cast<T*>(e.child); window != nullptr && !window->IsClosing())
                return window;
        return nullptr;
    }
    // Looks the label up by type, so its name does not matter. -1 means there is none and cannot
    // be mistaken for a price.
    static int Price(WindowController* window)
    {
        auto* label = dynamic_cast<LabelBuy*>(window->GetDialog()->FindChildOfType("LabelBuy"));
        return label != nullptr ? label->GetNumber() : -1;
    }
};

TEST_F(CoinOffersTest, CoinsEqualToThePriceBuyTheRefillAndTheIsland)
{
    // Exactly the fixture's RefillLives_Price, so a check that asked for more coins than the price
    // would refuse here.
    ProfileManager::SetCoins(900);
    ProfileManager::SetHeartNumber(0);
    auto* hearts = OpenAndShow<WindowStoreHearts>("WindowHeartsBuy");
    ASSERT_NE(hearts, nullptr);
    EXPECT_EQ(Price(hearts), 900);
    std::string result;
    bool closed = false;
    Watch(hearts, result, closed);
    hearts->OnDialogButton("WindowHeartsBuy", "BUY");
    Steps(3);
    EXPECT_TRUE(closed);
    // The result keeps the spelling of the pressed button, though the button is matched in any
    // case.
    EXPECT_EQ(result, "BUY");
    EXPECT_EQ(ProfileManager::GetCoins(), 0);
    EXPECT_EQ(ProfileManager::GetHearts(false), 5);
    Frame();

    ProfileManager::SetCoins(5000);
    // Locked first, so that the unlock after the purchase can be seen.
    ProfileManager::SetTownLocked(3, true);
    auto* island = OpenAndShow<WindowNoIsland>("WindowIslandClosed");
    ASSERT_NE(island, nullptr);
    island->SetIsland(3);
    EXPECT_EQ(Price(island), 5000);
    island->OnDialogButton("WindowIslandClosed", "Buy");
    Steps(4);
    EXPECT_EQ(ProfileManager::GetCoins(), 0);
    EXPECT_FALSE(ProfileManager::IsTownLocked(3));
    // The purchase chains the island-opened window, showing the third island.
    auto* opened = Find<WindowNewIsland>();
    ASSERT_NE(opened, nullptr);
    EXPECT_FALSE(opened->GetDialog()->FindChild("a")->visible);
}

TEST_F(CoinOffersTest, TooFewCoinsHandOverToTheCoinStoreAndCloseComesBackWithoutAPurchase)
{
    // Far below the price of 900, so Buy cannot go through.
    ProfileManager::SetCoins(10);
    auto* hearts = OpenAndShow<WindowStoreHearts>("WindowHeartsBuy");
    ASSERT_NE(hearts, nullptr);
    hearts->OnDialogButton("WindowHeartsBuy", "Buy");
    Steps(2);
    // The hearts window stays open under the coin store and only marks itself as handed over.
    EXPECT_TRUE(hearts->IsHandedOver());
    auto* store = Find<WindowStoreCoins>();
    ASSERT_NE(store, nullptr);
    // Dead while the coin store is up.
    hearts->OnDialogButton("WindowHeartsBuy", "Close");
    hearts->MouseDown(1, 1);
    EXPECT_FALSE(hearts->IsClosing());
    // Closing the coin store without buying wakes the hearts window again; the coins stay at 10.
    store->OnDialogButton("WindowStoreCoins", "Close");
    Steps(3);
    EXPECT_FALSE(hearts->IsHandedOver());
    EXPECT_EQ(ProfileManager::GetCoins(), 10);
    // Alive again: Close closes it.
    hearts->OnDialogButton("WindowHeartsBuy", "Close");
    EXPECT_TRUE(hearts->IsClosing());
}

TEST_F(CoinOffersTest, WithoutAStoreTooFewCoinsOpenTheNote)
{
    app->GetProperties()->SetBoolean("store_active", false);
    GameStore::ForgetActiveFlag();
    ProfileManager::SetCoins(10);
    auto* island = OpenAndShow<WindowNoIsland>("WindowIslandClosed");
    ASSERT_NE(island, nullptr);
    island->SetIsland(2);
    island->OnDialogButton("WindowIslandClosed", "Buy");
    Steps(2);
    // With no store to come back from, this window closes instead of waiting as the hearts window
    // does.
    EXPECT_TRUE(island->IsClosing());
    // Any window class would match, but the island window is already closing and is skipped, which
    // leaves the note.
    auto* note = Find<WindowBase>();
    ASSERT_NE(note, nullptr);
    auto* text = dynamic_cast<OpalAnimation::Label*>(note->GetDialog()->FindChild("textCoins"));
    ASSERT_NE(text, nullptr);
    // Without the codes between the carets this reads 5000/10: the price, then the coins owned.
    EXPECT_EQ(std::string(text->GetText().c_str()), "^FF3030^5000^6E3C14^/10");
}

TEST_F(CoinOffersTest, TheRefillOfferClosesWhenAHeartComesBack)
{
    ProfileManager::SetCoins(0);
    ProfileManager::SetHeartNumber(0);
    // The wait for the next heart starts at the sandbox's current time, so the whole 30 minutes
    // are left and the counter reads 30:00.
    ProfileManager::SetHeartCounter(testsupport::ProfileSandbox::Now());
    for (const char* dialog : {"WindowHeartsShare", "WindowHeartsBuy"}) {
        SCOPED_TRACE(dialog);
        auto* hearts = OpenAndShow<WindowStoreHearts>(dialog);
        ASSERT_NE(hearts, nullptr);
        // Many steps pass and the counter still shows 30:00, because it follows the sandbox clock
        // and not the number of steps.
        Steps(100);
        auto* counter = dynamic_cast<OpalAnimation::Label*>(hearts->GetDialog()->FindChild("textCounter"));
        ASSERT_NE(counter, nullptr);
        EXPECT_EQ(std::string(counter->GetText().c_str()), "30:00");
        EXPECT_FALSE(hearts->IsClosing());
        // 1800 seconds are exactly the 30 minutes, so the heart is due at this moment.
        profiles.AdvanceClock(1800);
        Steps(100);
        // Only the refill offer (with its LabelBuy) goes away by itself.
        EXPECT_EQ(hearts->IsClosing(), std::string(dialog) == "WindowHeartsBuy");
        // The share window is still open at this point and has to be closed by hand before the
        // next dialog.
        hearts->SetResult("");
        (void)hearts->Close();
        Steps(3);
        Frame();
        // Undoes the heart that came back, so the second dialog also starts with none and a full
        // 30:00.
        ProfileManager::SetHeartNumber(0);
        ProfileManager::SetHeartCounter(testsupport::ProfileSandbox::Now());
    }
}

}  // namespace
