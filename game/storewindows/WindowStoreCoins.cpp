/*
 * Fills the coin store's labels when it is shown and maps its buttons to pack numbers. The name
 * "coins<n>" ties both sides together: it leads to the labels in OnShow and back to the number in
 * PackOfButton. Buying and watching the order stay in the base class, with g_coinOrder as this
 * window's holder.
 */
#include "game/storewindows/WindowStoreCoins.h"

#include <cstdio>

#include "game/storewindows/StoreWindowParts.h"
#include "services/gamefront/GameAnalytics.h"
#include "services/gamefront/GameStore.h"

namespace {

// The coin store's order, released at program exit.
KOrderRef g_coinOrder;

}  // namespace

WindowStoreCoins::WindowStoreCoins(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : WindowCoinPurchase(owner, listener, g_coinOrder)
{
    AddTypeName("WindowStoreCoins");
}

void WindowStoreCoins::EvaluateLayout(bool recursive)
{
    WindowController::EvaluateLayout(recursive);
    if (Opal::Dialog* dialog = GetDialog())
        dialog->EvaluateLayout(true);
}

void WindowStoreCoins::OnShow()
{
    for (int pack = 1; pack <= kPacksShown; ++pack) {
        char path[32];
        std::snprintf(path, sizeof path, "coins%d/textCoins", pack);
        StoreWindowParts::SetLabel(*this, path, KString::fromInt(GameStore::GetCoinsPackCount(pack)));
        std::snprintf(path, sizeof path, "coins%d/textPrice", pack);
        StoreWindowParts::SetLabel(*this, path, GameStore::GetCoinsPackPrice(pack));
    }
    // Counts and prices differ in length, so the parts are placed again once the texts are set.
    if (Opal::Dialog* dialog = GetDialog())
        dialog->EvaluateLayout(true);
    GameAnalytics::LogEvent("WindowStoreCoins_Open");
    WindowBase::OnShow();
}

void WindowStoreCoins::OnHide()
{
    GameAnalytics::LogEvent("WindowStoreCoins_Close");
    WindowBase::OnHide();
}

int WindowStoreCoins::PackOfButton(const KString& buttonName)
{
    for (int pack = 1; pack <= kPacksShown; ++pack) {
        char name[16];
        std::snprintf(name, sizeof name, "coins%d", pack);
        if (KString::compareNoCaseAscii(buttonName.c_str(), name) == 0)
            return pack;
    }
    // "COINS3" has returned 3 by now; "coins7" gets here, and the base class treats it as a button
    // without a pack.
    return 0;
}
