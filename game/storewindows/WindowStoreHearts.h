#pragma once

// The hearts window ("WindowHeartsBuy", "WindowHeartsShare",
// "WindowHeartsShareWithTimer", chosen by the hearts panel). Its first
// LabelBuy shows the refill price; "textCounter" counts down to the next
// heart (checked every 100 update ticks). "Buy" (ASCII case ignored)
// refills the hearts for coins and closes with "Buy"; with too few coins it
// hands over to the coin store while the store is active, and otherwise
// opens the not-enough-coins note. A window with a LabelBuy closes by
// itself when a heart comes back while its countdown runs. It logs
// "WindowStoreHearts_Open", "WindowStoreHearts_Close" and "HeartsPurchased".

#include "game/storewindows/WindowWithCoinStore.h"

namespace OpalAnimation {
class Label;
}

class WindowStoreHearts : public WindowWithCoinStore {
public:
    static constexpr int kCountdownTicks = 100;

    WindowStoreHearts(Opal::ScreenWidget* owner, WindowControllerListener* listener);

    void Tick() override;
    void OnShow() override;
    void OnHide() override;
    void OnDialogButton(const KString& dialogName, const KString& buttonName) override;

private:
    void Buy(const KString& dialogName, const KString& buttonName);

    OpalAnimation::Label* m_counter = nullptr;
    bool m_hasBuyLabel = false;
};
