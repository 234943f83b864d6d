/*
 * Sells a heart refill for coins and keeps the countdown current. OnShow looks up the labels once,
 * and Tick relies on what it found to update the text and to close the window when it is no longer
 * needed. A "Buy" press goes through Buy, which pays from the balance or leads on to the coin
 * store or the note about missing coins.
 */
#include "game/storewindows/WindowStoreHearts.h"

#include "game/panels/PanelTexts.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/StringCompare.h"
#include "game/storewindows/StoreWindowParts.h"
#include "services/gamefront/GameAnalytics.h"
#include "services/gamefront/GameStore.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/drawables/Label.h"

WindowStoreHearts::WindowStoreHearts(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : WindowWithCoinStore(owner, listener)
{
    AddTypeName("WindowStoreHearts");
}

void WindowStoreHearts::OnShow()
{
    tick_count = 0;
    m_counter = StoreWindowParts::FindLabel(*this, "textCounter");
    m_hasBuyLabel = StoreWindowParts::ShowPrice(*this, GameStore::GetRefillLivesPrice());
    GameAnalytics::LogEvent("WindowStoreHearts_Open");
    WindowBase::OnShow();
}

void WindowStoreHearts::OnHide()
{
    GameAnalytics::LogEvent("WindowStoreHearts_Close");
    WindowBase::OnHide();
}

void WindowStoreHearts::Tick()
{
    WindowController::Tick();
    // The dialog check also covers m_counter, a plain pointer to a label inside that dialog.
    if (tick_count % kCountdownTicks != 0 || GetDialog() == nullptr)
        return;
    // The hearts are updated even when the dialog has no counter; only the text and the closing
    // need one.
    const int seconds = ProfileManager::UpdateHearts();
    if (m_counter == nullptr || seconds < 0)
        return;
    m_counter->SetText(FormatHeartsCountdown(seconds));
    // The refill is offered while no heart is left: one came back.
    if (m_hasBuyLabel && ProfileManager::GetHearts(false) > 0 && !IsBusy() && !IsClosing() && !IsHandedOver()) {
        // An empty result sets this apart from a purchase, which closes with "Buy".
        SetResult("");
        (void)Close();
    }
}

void WindowStoreHearts::OnDialogButton(const KString& dialogName, const KString& buttonName)
{
    if (IsHandedOver() || IsBusy() || IsClosing())
        return;
    if (Opal::StringCompare(buttonName, "Buy") == 0) {
        Buy(dialogName, buttonName);
        return;
    }
    WindowController::OnDialogButton(dialogName, buttonName);
}

void WindowStoreHearts::Buy(const KString& dialogName, const KString& buttonName)
{
    const int price = GameStore::GetRefillLivesPrice();
    const int coins = ProfileManager::GetCoins();
    if (coins >= price) {
        // The price is taken before the panel is initialised again: 120 coins at a price of 100
        // leave 20, and an equal amount is enough.
        ProfileManager::SetCoins(coins - price);
        ProfileManager::RefillHearts();
        StoreWindowParts::RefreshOwnerChild(*this, "PanelCoins");
        if (Opal::ScreenWidget* owner = GetOwner())
            (void)owner->PlaySound("TOWN_NEW_BONUS");
        GameAnalytics::LogEvent("HeartsPurchased");
        WindowController::OnDialogButton(dialogName, buttonName);
        return;
    }
    if (GameStore::IsActive())
        (void)HandOverToCoinStore();
    else
        ShowNoCoins(price);
}
