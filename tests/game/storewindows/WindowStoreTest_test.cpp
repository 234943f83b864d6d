/*
 * Tests the store's test window and the layout files shipped for the store windows, both read from
 * the repository's content folder. One test follows a single row through a purchase, from not
 * purchased through running to purchased, and then closes the window. The other opens the
 * libraries themselves and checks that the dialogs, a price label and the mutator lists can be
 * found by name.
 */
#include "game/storewindows/WindowStoreTest.h"

#include <gtest/gtest.h>

#include "game/windows/OpenWindow.h"
#include "sources/opal/Animation/drawables/TextArea.h"
#include "engine/files/KPathRules.h"
#include "sources/opal/library/store/Library.h"
#include "tests/game/storewindows/StoreWindowsTestSupport.h"

using namespace storewindows_test;

namespace {

class WindowStoreTestTest : public StoreWindowsTest {
protected:
    // The back end answers late enough for a row to show the purchase running.
    WindowStoreTestTest() : StoreWindowsTest(300, 300)
    {
        // The window reads its own layout file, from the repository's content.
        KPathRules::setGameFolder(VELTRA_SOURCE_DIR "/content");
    }
    ~WindowStoreTestTest() override { KPathRules::setGameFolder(""); }

    // Finds the row by its button, named "purchase:" plus the SKU, then looks for the part inside
    // that row. Gives null if no row has that button or the part is not a TextArea; the dialog
    // must have a StoreList.
    static OpalAnimation::TextArea* Text(WindowController* window, const std::string& sku, const char* part)
    {
        OpalAnimation::DisplayObject* list = window->GetDialog()->FindChild("StoreList");
        // The buttons' names hold ':', a path separator: rows are matched by hand.
        for (const OpalAnimation::ChildEntry& row : list->GetChildren())
            for (const OpalAnimation::ChildEntry& e : row.child->GetChildren())
                if (std::string(e.child->GetName().c_str()) == "purchase:" + sku)
                    return dynamic_cast<OpalAnimation::TextArea*>(row.child->FindChild(part));
        return nullptr;
    }
};

TEST_F(WindowStoreTestTest, RowsFollowAPurchaseAndExitCloses)
{
    // Made here and passed in, so the test keeps a pointer of the window's own class for
    // GetRowCount and RefreshRows.
    auto* window = new WindowStoreTest(screen);
    ASSERT_NE(OpenWindow("WindowStoreTest", screen, {.window = window}), nullptr) << "screens/store_test.xjsn";
    Steps(2);
    EXPECT_EQ(window->GetRowCount(), size_t(GameStore::kPackCount));
    const std::string sku = GameStore::GetProductId(4);
    window->RefreshRows();
    ASSERT_NE(Text(window, sku, "purchased"), nullptr);
    EXPECT_EQ(std::string(Text(window, sku, "purchased")->GetText().c_str()), "NOT Purchased");
    EXPECT_EQ(std::string(Text(window, sku, "consumeable")->GetText().c_str()), "consumable");

    window->OnDialogButton("WindowStoreTest", ("purchase:" + sku).c_str());
    // The answer takes 300 ms and the store has not been pumped since the press, so the row must
    // show the purchase as still running.
    window->RefreshRows();
    // Kept across the next refresh, which relies on RefreshRows changing the texts in place. If it
    // rebuilt the rows, this pointer would be left dangling.
    OpalAnimation::TextArea* state = Text(window, sku, "purchased");
    EXPECT_EQ(std::string(state->GetText().c_str()), "Purchasing...");
    EXPECT_EQ(state->GetColor().b, 0.0f);
    // StepUntil also pumps the store, which lets the delayed answer arrive.
    ASSERT_TRUE(StepUntil([&] { return store.IsPurchased(sku); }));
    window->RefreshRows();
    EXPECT_EQ(std::string(state->GetText().c_str()), "Purchased");
    EXPECT_EQ(state->GetColor().r, 0.0f) << "green";

    // A click outside does nothing; "exit" in any case closes.
    window->MouseDown(1, 1);
    EXPECT_FALSE(window->IsClosing());
    window->OnDialogButton("WindowStoreTest", "EXIT");
    EXPECT_TRUE(window->IsClosing());
}

}  // namespace

namespace {

TEST_F(WindowStoreTestTest, TheStoreLibrariesHoldEveryDialogTheWindowsOpen)
{
    // Built on the screen's library, as the sale library below is built on this one. Locals are
    // destroyed in reverse order, so each goes before the one it was built on.
    Opal::Library windows(screen->GetScreenLibrary());
    ASSERT_TRUE(windows.OpenRepository("screens/windows/store_windows.xml"));
    for (const char* name : {"WindowStoreCoins", "WindowHeartsBuy", "WindowHeartsShare", "WindowHeartsShareWithTimer",
                             "WindowIslandClosed", "WindowIslandOpened", "WindowStoreBonus", "WindowBonusAdvice",
                             "WindowNoCoins", "WindowNoStars"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(dynamic_cast<DialogData*>(windows.GetDisplayObject(name)), nullptr);
    }
    OpalAnimation::DisplayObject* coins = windows.GetDisplayObject("WindowStoreCoins");
    ASSERT_NE(coins, nullptr);
    // The last pack's price label, under the same path that the coin store's tests use in their
    // own small dialog.
    EXPECT_NE(coins->FindChild("coins6/textPrice"), nullptr);
    // The fixture registers short waits under these same names for the other tests.
    for (const char* list : {"WindowStoreCoins_Activating", "WindowStoreCoins_Error", "WindowStoreCoins_Repeat",
                             "Window_FadeIn", "Window_FadeOut", "WindowStoreBonus_ShowBonus"})
        EXPECT_NE(screen->GetMutatorList(list, &windows), nullptr) << list;

    Opal::Library sale(&windows);
    ASSERT_TRUE(sale.OpenRepository("screens/other/window_sale"));
    // The sale dialog has a library of its own, so it is checked here and not in the list above.
    EXPECT_NE(dynamic_cast<DialogData*>(sale.GetDisplayObject("WindowSale")), nullptr);
}

}  // namespace
