#pragma once

// The sale offer ("WindowSale", from its own library
// "screens/other/window_sale", whose parent is the owner screen's): one of
// the three sale packs 7, 8 and 9 (sale type 1, 2 or 3) next to the coins
// and usual price of pack 2. "Buy" (ASCII case ignored) buys the sale pack
// as WindowCoinPurchase describes; the show, hide and state lists come from
// the owner screen's library. Labels: "CoinsCount" and "PriceOld" (pack 2),
// "PriceNew" (the sale pack); marks "sale1" .. "sale3", one shown. It logs
// "WindowSale_Open" and "WindowSale_Close".

#include <memory>

#include "game/storewindows/WindowCoinPurchase.h"

namespace Opal {
class Library;
}

class WindowSale : public WindowCoinPurchase {
public:
    static constexpr const char* kRepository = "screens/other/window_sale";
    // The pack whose coins and usual price the offer compares with.
    static constexpr int kComparedPack = 2;

    WindowSale(Opal::ScreenWidget* owner, WindowControllerListener* listener);
    ~WindowSale() override;

    // Types outside 1..3 count as 1. May be called after Show.
    void SetSaleType(int type);
    int GetSaleType() const { return m_saleType; }
    int GetSalePack() const { return m_saleType + 6; }

    OpalAnimation::DisplayObject* LoadDialog(const KString& name) override;
    void OnShow() override;
    void OnHide() override;

protected:
    int PackOfButton(const KString& buttonName) override;

private:
    std::unique_ptr<Opal::Library> m_library;
    int m_saleType = 1;
};
