/*
 * Runs a coin purchase from the button press to the closed window. OnDialogButton turns a pack
 * button into Buy, which stores the order in the holder; Tick then watches that order and ends in
 * either ShowError or Close. m_purchasing locks the buttons meanwhile, and m_error changes what a
 * button without a pack does.
 */
#include "game/storewindows/WindowCoinPurchase.h"

#include "engine/system/VeltraAssert.h"
#include "game/storewindows/StoreWindowParts.h"
#include "services/gamefront/GameStore.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/shell/UpdateFrameScope.h"

WindowCoinPurchase::WindowCoinPurchase(Opal::ScreenWidget* owner, WindowControllerListener* listener, KOrderRef& order)
    : WindowBase(owner, listener), m_order(order)
{
    // An order left by an earlier window of the class must not be polled by this one.
    m_order.release();
    tick_count = 0;
}

WindowCoinPurchase::~WindowCoinPurchase()
{
    m_order.release();
}

void WindowCoinPurchase::MouseDown(int x, int y)
{
    if (!m_purchasing)
        WindowBase::MouseDown(x, y);
}

void WindowCoinPurchase::OnDialogButton(const KString& dialogName, const KString& buttonName)
{
    if (m_purchasing || IsBusy() || IsClosing() || GetOwner() == nullptr)
        return;
    // The owner hears of the button before the window acts on it, pack buttons included.
    static_cast<Opal::DialogListener*>(GetOwner())->OnDialogButton(dialogName, buttonName);
    if (const int pack = PackOfButton(buttonName); pack > 0) {
        Buy(pack);
        return;
    }
    // After an error the first such button only goes back to the offer; the next one closes the
    // window.
    if (m_error) {
        StoreWindowParts::PlayOnDialog(*this, "WindowStoreCoins_Repeat");
        m_error = false;
        return;
    }
    SetResult(buttonName);
    (void)Close();
}

void WindowCoinPurchase::Buy(int pack)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the coin purchase window runs on the update thread only");
    m_order = GameStore::PurchaseCoinsPack(pack);
    if (!m_order) {
        ShowError();
        return;
    }
    StoreWindowParts::PlayOnDialog(*this, "WindowStoreCoins_Activating");
    m_purchasing = true;
    m_error = false;
}

void WindowCoinPurchase::ShowError()
{
    m_purchasing = false;
    StoreWindowParts::PlayOnDialog(*this, "WindowStoreCoins_Error");
    m_error = true;
}

void WindowCoinPurchase::Tick()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the coin purchase window runs on the update thread only");
    WindowController::Tick();
    if (tick_count % kPollTicks != 0 || !m_order)
        return;
    const KPurchaseOrder* order = m_order.get();
    if (order == nullptr || order->IsPending())
        return;
    // Success is the order's own outcome, not its item's state: the store's
    // logger may have granted and consumed the pack already.
    const bool purchased = order->IsPurchased();
    // The outcome is read first because the order is reached through the holder; emptying it makes
    // later ticks return early, so this order is not handled twice.
    m_order.release();
    if (!purchased) {
        ShowError();
        return;
    }
    (void)GameStore::GrantPurchasedCoins();
    m_purchasing = false;
    SetResult("");
    (void)Close();
}
