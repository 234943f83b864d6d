#pragma once

// The closed island ("WindowIslandClosed") and the island just opened
// ("WindowIslandOpened").
//
// Both show the island's own picture: of the dialog's parts tagged
// "island" (in tree order), the n-th for island n, the others hidden.
//
// WindowNoIsland offers the island for coins (one price for every island):
// its first LabelBuy shows the price and "islandName" the island's name.
// "Buy" (ASCII case ignored) with enough coins pays, unlocks the island,
// refreshes the owner's "PanelCoins" and "PanelIsland", logs
// "IslandPurchased" and closes with "Buy", after which the island-opened
// window follows. With too few coins it hands over to the coin store while
// the store is active, else it closes and the not-enough-coins note opens.
// An opener that names no island offers the one the player has selected.
//
// WindowNewIsland names the island ("nameIslands").

#include "game/storewindows/WindowWithCoinStore.h"

class WindowNoIsland : public WindowWithCoinStore {
public:
    WindowNoIsland(Opal::ScreenWidget* owner, WindowControllerListener* listener);

    void SetIsland(int island);
    int GetIsland() const { return m_island; }

    void OnShow() override;
    void OnClosed() override;
    void OnDialogButton(const KString& dialogName, const KString& buttonName) override;

private:
    int m_island = 0;
};

class WindowNewIsland : public WindowBase {
public:
    WindowNewIsland(Opal::ScreenWidget* owner, WindowControllerListener* listener);
    void SetIsland(int island);
};

// The island's name from the screen's strings ("island<n>_name").
KString IslandName(Opal::ScreenWidget* screen, int island);
