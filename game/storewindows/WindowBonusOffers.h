#pragma once

// The bonus offers of the gameplay screen: "WindowStoreBonus" (buy three of
// a bonus) and "WindowBonusAdvice" (a hint to use a bonus, or to buy it).
// SetBonus shows the dialog's direct child tagged "bonus" whose name is the
// bonus's (ASCII case ignored) and hides the others, shows the bonus's coin
// price (property "<bonus>_Price") in the first LabelBuy, plays
// "WindowStoreBonus_ShowBonus" on the shown one and answers whether one
// matched; the openers show the window only then. The buttons close the
// window with their names; the opener buys.

#include "game/windows/WindowController.h"

class WindowStoreBonus : public WindowBase {
public:
    WindowStoreBonus(Opal::ScreenWidget* owner, WindowControllerListener* listener);
    // The bonus's "x3" mark shows with `showCount`.
    bool SetBonus(const KString& bonus, bool showCount);
};

class WindowBonusAdvice : public WindowBase {
public:
    WindowBonusAdvice(Opal::ScreenWidget* owner, WindowControllerListener* listener);
    // With `buy` the "x3" mark, "Buy" and "note_buy" show; without it
    // "Continue" and "note_hint".
    bool SetBonus(const KString& bonus, bool buy);
};
