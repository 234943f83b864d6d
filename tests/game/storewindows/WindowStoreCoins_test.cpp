/*
 * Covers the coin store window: its pack labels, a purchase, buttons that match no pack, and the
 * way back from an error. The fixture opens one window over a dialog with six packs and watches
 * it, so each test starts with a shown window and reads `result` and `closed` after pressing
 * buttons by name. Purchases finish only while the store is pumped, which StepUntil does between
 * window steps.
 */
#include "game/storewindows/WindowStoreCoins.h"

#include <gtest/gtest.h>

#include "game/windows/WindowMakers.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "tests/game/storewindows/StoreWindowsTestSupport.h"

using namespace storewindows_test;

namespace {

class WindowStoreCoinsTest : public StoreWindowsTest {
protected:
    // The dialog has to be added before the window is opened by its name. Parts are coins1 to
    // coins6, which sets the range of valid pack buttons for the tests below.
    WindowStoreCoinsTest()
    {
        std::string packs;
        for (int n = 1; n <= 6; ++n)
            packs += "<DisplayObject name='coins" + std::to_string(n) +
                     "'><Label name='textCoins'/><Label name='textPrice'/></DisplayObject>";
        AddDialogXml("WindowStoreCoins",
                     "<DialogData name='WindowStoreCoins' size='500,400'>" + packs + "</DialogData>");
        window = OpenAndShow<WindowStoreCoins>("WindowStoreCoins");
        Watch(window, result, closed);
    }
    std::string Text(const char* path)
    {
        auto* label = dynamic_cast<OpalAnimation::Label*>(window->GetDialog()->FindChild(path));
        return label != nullptr ? label->GetText().c_str() : "(none)";
    }

    // Not deleted here. A test that closes the window must stop using the pointer after the next
    // frame.
    WindowStoreCoins* window = nullptr;
    std::string result;
    bool closed = false;
};

TEST_F(WindowStoreCoinsTest, PacksShowTheirCoinsAndPrices)
{
    ASSERT_NE(window, nullptr);
    // 1200 is the fixture's CoinsPack2 property; pack 1 has none.
    EXPECT_EQ(Text("coins2/textCoins"), "1200");
    EXPECT_EQ(Text("coins1/textCoins"), "1000") << "no property: the default";
    EXPECT_EQ(Text("coins6/textPrice"), "$6.99");
}

TEST_F(WindowStoreCoinsTest, APackButtonInAnyCaseBuysAndTheCoinsAreGrantedOnce)
{
    ASSERT_NE(window, nullptr);
    ProfileManager::SetCoins(100);
    window->OnDialogButton("WindowStoreCoins", "COINS2");
    EXPECT_TRUE(window->IsPurchasing());
    // Every press and a click outside are ignored while the purchase runs.
    window->OnDialogButton("WindowStoreCoins", "Close");
    window->MouseDown(1, 1);
    EXPECT_FALSE(window->IsClosing());
    // The store's own grant (its logger on item information) may come first:
    // the window still sees a success and grants nothing more.
    store.Refresh();
    // Once the store reports the purchase, each round asks for the grant again, competing with the
    // window's own. Starting from 100, the total must be 100 + 1200 = 1300 however many calls are
    // made.
    ASSERT_TRUE(StepUntil([&] {
        if (store.IsPurchased(GameStore::GetProductId(2)))
            (void)GameStore::GrantPurchasedCoins();
        return closed;
    }));
    // One more frame after the close gives a late second grant the chance to show up in the count.
    Frame();
    EXPECT_EQ(result, "");
    EXPECT_EQ(ProfileManager::GetCoins(), 1300);
}

TEST_F(WindowStoreCoinsTest, ButtonsOfNoPackCloseWithTheirName)
{
    // 0 and 7 lie just outside the packs 1 to 6, so they must act like any other button and not
    // start an order.
    for (const char* name : {"coins0", "coins7", "Close"}) {
        SCOPED_TRACE(name);
        // The fixture's window serves the first name; each later name needs a new one, watched
        // again.
        if (window == nullptr) {
            window = OpenAndShow<WindowStoreCoins>("WindowStoreCoins");
            Watch(window, result, closed);
        }
        ASSERT_NE(window, nullptr);
        window->OnDialogButton("WindowStoreCoins", name);
        Steps(3);
        Frame();
        EXPECT_TRUE(closed);
        EXPECT_EQ(result, name);
        window = nullptr;
        closed = false;
    }
    EXPECT_EQ(ProfileManager::GetCoins(), 0);
}

TEST_F(WindowStoreCoinsTest, AfterAnErrorCloseReturnsToTheOfferThenCloses)
{
    ASSERT_NE(window, nullptr);
    // An unavailable pack: no order starts.
    store.Shutdown();
    window->OnDialogButton("WindowStoreCoins", "coins3");
    EXPECT_TRUE(window->HasError());
    EXPECT_FALSE(window->IsPurchasing());
    // The first Close only clears the error; the second one, below, closes the window.
    window->OnDialogButton("WindowStoreCoins", "Close");
    Steps(2);
    EXPECT_FALSE(closed) << "back to the offer";
    EXPECT_FALSE(window->HasError());
    window->OnDialogButton("WindowStoreCoins", "Close");
    Steps(3);
    EXPECT_TRUE(closed);
    EXPECT_EQ(result, "Close");
}

TEST_F(WindowStoreCoinsTest, AnInactiveStoreShowsNoPricesAndAnErrorOnBuying)
{
    ASSERT_NE(window, nullptr);
    app->GetProperties()->SetBoolean("store_active", false);
    // The active flag is remembered, so the changed property counts only after this call.
    GameStore::ForgetActiveFlag();
    EXPECT_EQ(GameStore::GetCoinsPackPrice(1), "N/A");
    window->OnDialogButton("WindowStoreCoins", "coins1");
    EXPECT_TRUE(window->HasError());
}

}  // namespace
