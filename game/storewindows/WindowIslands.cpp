/*
 * Sells a locked island for coins and then announces it. WindowNoIsland fills its dialog in
 * SetIsland, takes the payment in OnDialogButton and closes with the result "Buy", which OnClosed
 * reads as the signal to open WindowNewIsland. The island number links these steps: m_island is
 * what gets unlocked, logged and passed on, so it must be set before a button can be pressed;
 * OnShow sees to that when the opener did not.
 */
#include "game/storewindows/WindowIslands.h"

#include "game/profile/ProfileManager.h"
#include "game/screens/StringCompare.h"
#include "game/storewindows/StoreWindowParts.h"
#include "game/windows/OpenWindow.h"
#include "services/gamefront/GameAnalytics.h"
#include "services/gamefront/GameStore.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"

// Island 3 reads the string "island3_name"; without a screen the name is empty.
KString IslandName(Opal::ScreenWidget* screen, int island)
{
    return screen != nullptr ? screen->GetString("island" + KString::fromInt(island) + "_name") : KString();
}

namespace {

// Of the dialog's parts tagged "island" (in tree order), the n-th shows and
// every other one hides.
void ShowIslandPicture(Opal::Dialog& dialog, int island)
{
    OpalAnimation::DisplayObjectContainer::ObjectList pictures;
    dialog.CollectChildrenByTag("island", pictures, true);
    int index = 0;
    // Counting starts at 1 because the index goes up before the comparison: island 2 shows the
    // second picture, and a number beyond the list hides all of them.
    for (OpalAnimation::DisplayObject* picture : pictures)
        picture->SetVisible(++index == island);
}

}  // namespace

WindowNoIsland::WindowNoIsland(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : WindowWithCoinStore(owner, listener)
{
    AddTypeName("WindowNoIsland");
}

void WindowNoIsland::SetIsland(int island)
{
    m_island = island;
    if (GetDialog() == nullptr)
        return;
    (void)StoreWindowParts::ShowPrice(*this, GameStore::GetIslandPrice());
    StoreWindowParts::SetLabel(*this, "islandName", IslandName(GetOwner(), island));
    ShowIslandPicture(*GetDialog(), island);
}

void WindowNoIsland::OnShow()
{
    // Zero means that no opener has set an island.
    if (m_island == 0)
        SetIsland(ProfileManager::GetTownSelected());
    WindowBase::OnShow();
}

void WindowNoIsland::OnDialogButton(const KString& dialogName, const KString& buttonName)
{
    if (IsHandedOver() || IsBusy() || IsClosing())
        return;
    if (Opal::StringCompare(buttonName, "Buy") != 0) {
        WindowController::OnDialogButton(dialogName, buttonName);
        return;
    }
    const int coins = ProfileManager::GetCoins();
    const int price = GameStore::GetIslandPrice();
    if (coins >= price) {
        // Each value changes before its panel is initialised again, so that the panel can show the
        // new state: 500 coins at a price of 300 leave 200, and then the lock goes.
        ProfileManager::SetCoins(coins - price);
        StoreWindowParts::RefreshOwnerChild(*this, "PanelCoins");
        ProfileManager::SetTownLocked(m_island, false);
        StoreWindowParts::RefreshOwnerChild(*this, "PanelIsland");
        if (Opal::ScreenWidget* owner = GetOwner())
            (void)owner->PlaySound("TOWN_NEW_BONUS");
        GameAnalytics::LogEvent("IslandPurchased", KString::fromInt(m_island));
        WindowController::OnDialogButton(dialogName, buttonName);
        return;
    }
    // Nothing has been taken from the player at this point.
    if (GameStore::IsActive())
        (void)HandOverToCoinStore();
    else
        ShowNoCoins(price);
}

void WindowNoIsland::OnClosed()
{
    // A screen that goes away closes its windows too: nothing follows then.
    Opal::ScreenWidget* owner = GetOwner();
    if (owner == nullptr || GetWidgetManager() == nullptr || Opal::StringCompare(GetResult(), "Buy") != 0)
        return;
    auto* opened = new WindowNewIsland(owner, nullptr);
    // The island is captured by value, so the fill step does not read it from this window, which
    // is already closed.
    OpenWindow("WindowIslandOpened", owner, {.window = opened, .fill = [opened, island = m_island](Opal::Dialog&) {
                                                 opened->SetIsland(island);
                                                 return true;
                                             }});
}

WindowNewIsland::WindowNewIsland(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : WindowBase(owner, listener)
{
    AddTypeName("WindowNewIsland");
}

void WindowNewIsland::SetIsland(int island)
{
    Opal::Dialog* dialog = GetDialog();
    if (dialog == nullptr)
        return;
    StoreWindowParts::SetLabel(*this, "nameIslands", IslandName(GetOwner(), island));
    ShowIslandPicture(*dialog, island);
}
