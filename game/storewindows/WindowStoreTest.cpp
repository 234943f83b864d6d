/*
 * Lists the store's items in a test window, one row per item, with buttons to purchase, consume,
 * refresh and restore. The constructor loads the layout library and sizes the "StoreRow" template,
 * OnDialogLoaded clones it for the items, and Tick refreshes the row texts from the store. m_rows
 * connects the two: it maps a SKU to the text areas of its row, which belong to the dialog's tree.
 * Row buttons carry the action and the SKU in their names, so OnDialogButton needs no lookup in
 * m_rows.
 */
#include "game/storewindows/WindowStoreTest.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "engine/system/StringUtils.h"
#include "engine/system/VeltraAssert.h"
#include "game/screens/StringCompare.h"
#include "services/gamefront/GameStore.h"
#include "services/store/KPurchaseStore.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/drawables/TextArea.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/screens/GameScreen.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

const Opal::Color kRed{1.0f, 0.0f, 0.0f, 1.0f};
const Opal::Color kYellow{1.0f, 1.0f, 0.0f, 1.0f};
const Opal::Color kGreen{0.0f, 1.0f, 0.0f, 1.0f};
const Opal::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

OpalAnimation::TextArea* TextOf(OpalAnimation::DisplayObject* row, const char* name)
{
    return dynamic_cast<OpalAnimation::TextArea*>(row->FindChild(name));
}

Opal::Library* AppLibrary()
{
    Opal::OpalAppBase* app = Opal::GetApp();
    return app != nullptr ? app->GetLibrary() : nullptr;
}

}  // namespace

WindowStoreTest::WindowStoreTest(Opal::ScreenWidget* owner)
    : WindowController(owner, nullptr), m_library(std::make_unique<Opal::Library>(AppLibrary()))
{
    AddTypeName("WindowStoreTest");
    if (m_library->OpenRepository(kLayout))
        m_library->Load(true);
    // The template must be loaded and sized before OnDialogLoaded makes copies of it.
    SizeRowTemplate();
}

WindowStoreTest::~WindowStoreTest()
{
    // The records hold plain pointers into the dialog's tree, so they go before the base class is
    // destroyed.
    m_rows.clear();
}

void WindowStoreTest::SizeRowTemplate()
{
    OpalAnimation::DisplayObject* row = m_library->GetDisplayObject("StoreRow");
    OpalAnimation::TextArea* name = row != nullptr ? TextOf(row, "name") : nullptr;
    const Opal::Font* font = name != nullptr ? name->GetFont().Get() : nullptr;
    // Without a template, a name text or a font there is nothing to measure, and the layout stays
    // as loaded.
    if (font == nullptr)
        return;
    const int h = font->GetLineHeight();
    // For a line height of 20 the row is 24 high and its buttons 22; starting at y=1, they leave
    // one unit free above and below.
    row->SetLayout(row->GetLayout() + ";height=" + KString::fromInt(h + 4));
    for (const char* button : {"purchase", "consume"}) {
        OpalAnimation::DisplayObject* part = row->FindChild(button);
        if (part == nullptr)
            continue;
        const char* caption = KString::compareNoCaseAscii(button, "purchase") == 0 ? "Purchase" : "Consume";
        char layout[96];
        // The button gets the width of its caption plus 2, measured in the font of the name text.
        std::snprintf(layout, sizeof layout, "y=1;width=%f;height=%i", double(font->StringWidth(caption) + 2.0f),
                      h + 2);
        part->SetLayout(layout);
    }
}

OpalAnimation::DisplayObject* WindowStoreTest::LoadDialog(const KString& name)
{
    return m_library->GetDisplayObject(name);
}

bool WindowStoreTest::IsCloseButton(const KString& buttonName)
{
    return Opal::StringCompare(buttonName, "Exit") == 0;
}

bool WindowStoreTest::OnDialogLoaded(Opal::Dialog* dialog)
{
    OpalAnimation::DisplayObject* list = dialog->FindChild("StoreList");
    if (list != nullptr)
        list->RemoveAllChildren(true);
    // The old rows are gone from the list, so records that point into them must go too.
    m_rows.clear();
    if (list == nullptr)
        return true;
    for (const KItemRef& item : GameStore::GetStore().GetAllItems()) {
        std::unique_ptr<OpalAnimation::DisplayObject> cloned = m_library->Clone("StoreRow");
        OpalAnimation::DisplayObject* row = cloned.get();
        // No row means that the template cannot be cloned, so the loop does not try the remaining
        // items.
        if (row == nullptr)
            break;
        const KString sku = item->GetSku();
        auto record = std::make_shared<Row>();
        // A text area the template lacks stays null here, and RefreshRows skips it.
        record->name = TextOf(row, "name");
        record->price = TextOf(row, "price");
        record->consumable = TextOf(row, "consumeable");
        record->state = TextOf(row, "purchased");
        (void)m_rows.emplace(sku, record);
        // The item "gold" gets a button named "purchase:gold". The new name is what OnDialogButton
        // later receives, and it is how a press finds its item.
        if (OpalAnimation::DisplayObject* buy = row->FindChild("purchase"))
            buy->SetName("purchase:" + sku);
        if (OpalAnimation::DisplayObject* consume = row->FindChild("consume"))
            consume->SetName("consume:" + sku);
        list->AddChild(std::move(cloned));
    }
    // One layout pass after the loop covers the new rows together.
    dialog->OnChildrenChanged();
    dialog->EvaluateLayout(true);
    return true;
}

void WindowStoreTest::OnDialogButton(const KString& dialogName, const KString& buttonName)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the store test window runs on the update thread only");
    auto* screen = dynamic_cast<Opal::GameScreen*>(GetOwner());
    // Presses are dropped, not queued, while the window or its screen is changing.
    if (IsBusy() || IsClosing() || (screen != nullptr && screen->IsInTransition()))
        return;
    if (IsCloseButton(buttonName)) {
        WindowController::OnDialogButton(dialogName, buttonName);
        return;
    }
    KPurchaseStore& store = GameStore::GetStore();
    if (Opal::StringCompare(buttonName, "Refresh") == 0) {
        store.Refresh();
        return;
    }
    if (Opal::StringCompare(buttonName, "Restore") == 0) {
        store.RestorePurchases();
        return;
    }
    std::vector<std::string> parts;
    Opal::SplitString(buttonName, parts, ":");
    // "consume:gold" splits into "consume" and "gold"; a name without a colon, or with a SKU that
    // holds one, does not give two parts and is ignored.
    if (parts.size() != 2)
        return;
    if (parts[0] == "purchase")
        (void)store.Purchase(parts[1]);  // the row shows the progress
    else if (parts[0] == "consume")
        (void)store.Consume(parts[1]);
}

void WindowStoreTest::Tick()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the store test window runs on the update thread only");
    WindowController::Tick();
    if (tick_count % kRefreshTicks == 0)
        RefreshRows();
}

void WindowStoreTest::RefreshRows()
{
    KPurchaseStore& store = GameStore::GetStore();
    for (const auto& [sku, row] : m_rows) {
        // The item is looked up by its SKU on each refresh, so the row follows the store's current
        // entry; when the store has none, the row keeps its last texts.
        const KItemRef ref = store.GetItemDesc(sku);
        if (!ref)
            continue;
        const KPurchaseItemDesc item(*ref.get());
        if (row->name != nullptr) {
            row->name->SetText(item.GetName());
            const int listing = item.GetListingState();
            row->name->SetTextColor(listing == KPurchaseItemDesc::kNotListed ? kRed
                                    : listing == KPurchaseItemDesc::kListed  ? kWhite
                                                                             : kYellow);
        }
        if (row->price != nullptr)
            row->price->SetText(item.GetPriceString());
        if (row->consumable != nullptr)
            row->consumable->SetText(item.IsConsumable() ? "consumable" : "");
        if (row->state == nullptr)
            continue;
        switch (item.GetPurchasedState()) {
        case KPurchaseItemDesc::kNotPurchased:
            row->state->SetText("NOT Purchased");
            row->state->SetTextColor(kRed);
            break;
        case KPurchaseItemDesc::kPurchasing:
            row->state->SetText("Purchasing...");
            row->state->SetTextColor(kYellow);
            break;
        case KPurchaseItemDesc::kPurchased:
            row->state->SetText("Purchased");
            row->state->SetTextColor(kGreen);
            break;
        case KPurchaseItemDesc::kConsuming:
            row->state->SetText("Consuming...");
            row->state->SetTextColor(kYellow);
            break;
        // Another state leaves the last text and colour in place.
        default: break;
        }
    }
}
