#pragma once

// A window that sells something for coins and, when the player has too few
// while the store is active, hands over to the coin store and takes the
// player back afterwards: it fades out ("Window_FadeOut"), goes dead (its
// buttons and a press outside do nothing) and opens "WindowStoreCoins" on
// the same screen. When the coin store starts closing, the window runs the
// owner's "PanelCoins" purchase animation (unless the coin store closed
// with "Close"), fades back in ("Window_FadeIn") and comes alive, so that
// the player can buy once more. The screen stays blurred throughout: this
// window holds the blur while the coin store is up.
//
// The update thread only.

#include "game/windows/WindowController.h"

class WindowWithCoinStore : public WindowBase {
public:
    using WindowBase::WindowBase;

    void MouseDown(int x, int y) override;
    using WindowBase::MouseDown;

    // True while a coin store opened by this window is up.
    bool IsHandedOver() const { return m_handedOver; }

protected:
    // Opens the coin store as above; false (the window stays as it is) when
    // it cannot open.
    bool HandOverToCoinStore();
    // The coin store closed with `result`.
    void ResumeAfterCoinStore(const KString& result);
    // Closes this window and opens "WindowNoCoins" for `needed` coins.
    void ShowNoCoins(int needed);

private:
    bool m_handedOver = false;
};
