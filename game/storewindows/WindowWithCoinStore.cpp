/*
 * Takes a selling window out of play while the coin store is up and brings it back afterwards.
 * HandOverToCoinStore sets m_handedOver once the store has opened, and MouseDown drops presses
 * while it is set; the store's close callback reaches ResumeAfterCoinStore, which clears it.
 * ShowNoCoins is the way without return: it closes this window and opens another on the same
 * owner.
 */
#include "game/storewindows/WindowWithCoinStore.h"

#include "engine/system/VeltraAssert.h"
#include "game/panels/PanelCounts.h"
#include "game/screens/StringCompare.h"
#include "game/storewindows/StoreWindowParts.h"
#include "game/storewindows/WindowNotEnough.h"
#include "game/storewindows/WindowStoreCoins.h"
#include "game/windows/OpenWindow.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/shell/UpdateFrameScope.h"

void WindowWithCoinStore::MouseDown(int x, int y)
{
    if (!m_handedOver)
        WindowBase::MouseDown(x, y);
}

bool WindowWithCoinStore::HandOverToCoinStore()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a window with a coin store runs on the update thread only");
    Opal::ScreenWidget* owner = GetOwner();
    if (owner == nullptr)
        return false;
    // Holds a weak reference, so a store that closes after this window is gone finds nothing to
    // resume.
    const auto resume = [weak = GetWeakRef()](const KString& result) {
        if (auto alive = weak.lock())
            static_cast<WindowWithCoinStore*>(alive.get())->ResumeAfterCoinStore(result);
    };
    if (OpenWindow("WindowStoreCoins", owner, {.window = new WindowStoreCoins(owner, nullptr), .onClose = resume}) ==
        nullptr)
        return false;
    // Reached once the store is open, so a failed opening leaves the window visible and taking
    // presses.
    StoreWindowParts::PlayOnDialog(*this, "Window_FadeOut");
    m_handedOver = true;
    return true;
}

void WindowWithCoinStore::ResumeAfterCoinStore(const KString& result)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a window with a coin store runs on the update thread only");
    Opal::ScreenWidget* owner = GetOwner();
    // A nonzero comparison means that the result is something other than "Close".
    if (owner != nullptr && Opal::StringCompare(result, "Close") != 0)
        if (auto* coins = dynamic_cast<PanelCoins*>(owner->FindChild("PanelCoins")))
            coins->ShowPurchasedCoins();
    StoreWindowParts::PlayOnDialog(*this, "Window_FadeIn");
    m_handedOver = false;
}

void WindowWithCoinStore::ShowNoCoins(int needed)
{
    // Read before Close, so the next window's owner does not depend on what closing does to this
    // one.
    Opal::ScreenWidget* owner = GetOwner();
    (void)Close();
    if (owner == nullptr)
        return;
    auto* noCoins = new WindowNoCoins(owner, nullptr);
    OpenWindow("WindowNoCoins", owner, {.window = noCoins, .fill = [noCoins, needed](Opal::Dialog&) {
                                            noCoins->SetCoinsNeeded(needed);
                                            return true;
                                        }});
}
