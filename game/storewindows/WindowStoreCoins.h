#pragma once

// The coin store ("WindowStoreCoins"): six coin packs, each under a button
// "coins1" .. "coins6" (ASCII case ignored) with the labels
// "coins<n>/textCoins" (the coins the pack gives) and "coins<n>/textPrice"
// (the store's price, or "N/A"). Buying follows WindowCoinPurchase; any
// other button closes the window with its name. It logs
// "WindowStoreCoins_Open" and "WindowStoreCoins_Close".

#include "game/storewindows/WindowCoinPurchase.h"

class WindowStoreCoins : public WindowCoinPurchase {
public:
    static constexpr int kPacksShown = 6;

    WindowStoreCoins(Opal::ScreenWidget* owner, WindowControllerListener* listener);

    // Also the whole dialog, at any depth.
    void EvaluateLayout(bool recursive) override;
    void OnShow() override;
    void OnHide() override;

protected:
    int PackOfButton(const KString& buttonName) override;
};
