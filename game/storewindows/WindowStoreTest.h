#pragma once

// The developer's store test window ("WindowStoreTest" from its own layout
// file "screens/store_test.xjsn"): one row per store item (cloned from the
// file's "StoreRow": texts "name", "price", "consumeable", "purchased" and
// buttons "purchase", "consume", renamed "purchase:<sku>" and
// "consume:<sku>") in the dialog's "StoreList". Every 20 update ticks the
// rows show each item's name, price, consumable mark and purchase state
// ("NOT Purchased" red, "Purchasing..." yellow, "Purchased" green,
// "Consuming..." yellow); the name is red when the last item information
// did not list the item, white when it did, yellow before any. "Refresh"
// asks for item information, "Restore" restores purchases, "Exit" (ASCII
// case ignored) closes; a click outside the dialog does nothing. No blur,
// no character, no analytics.
//
// The update thread only; the store's threads change the items, the window
// only reads them.

#include <map>
#include <memory>

#include "game/windows/WindowController.h"

namespace Opal {
class Library;
}

namespace OpalAnimation {
class TextArea;
}

class WindowStoreTest : public WindowController {
public:
    static constexpr const char* kLayout = "screens/store_test.xjsn";
    static constexpr int kRefreshTicks = 20;

    // Reads its layout file and sizes the row template from its "name" font;
    // the opener opens "WindowStoreTest" in it (from that file) and shows it.
    explicit WindowStoreTest(Opal::ScreenWidget* owner);
    ~WindowStoreTest() override;

    void Tick() override;
    void MouseDown(int, int) override {}
    using WindowController::MouseDown;
    bool OnDialogLoaded(Opal::Dialog* dialog) override;
    bool IsCloseButton(const KString& buttonName) override;
    OpalAnimation::DisplayObject* LoadDialog(const KString& name) override;
    void OnShow() override {}
    void OnHide() override {}
    void OnDialogEvent(const KString&, const KString&) override {}
    void OnDialogButton(const KString& dialogName, const KString& buttonName) override;

    // The rows' texts as the last refresh left them.
    void RefreshRows();
    std::size_t GetRowCount() const { return m_rows.size(); }

private:
    struct Row {
        OpalAnimation::TextArea* name = nullptr;
        OpalAnimation::TextArea* price = nullptr;
        OpalAnimation::TextArea* consumable = nullptr;
        OpalAnimation::TextArea* state = nullptr;
    };

    void SizeRowTemplate();

    std::map<KString, std::shared_ptr<Row>> m_rows;
    std::unique_ptr<Opal::Library> m_library;
};
