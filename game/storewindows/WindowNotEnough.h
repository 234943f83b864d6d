#pragma once

// The notes that coins ("WindowNoCoins") or stars ("WindowNoStars") are
// missing: "textCoins" / "textStars" shows the needed amount in red and,
// after a "/", the amount owned in white. No dimming is drawn behind them.

#include "game/windows/WindowController.h"

class WindowNoCoins : public WindowBase {
public:
    WindowNoCoins(Opal::ScreenWidget* owner, WindowControllerListener* listener);
    void SetCoinsNeeded(int needed);
};

class WindowNoStars : public WindowBase {
public:
    WindowNoStars(Opal::ScreenWidget* owner, WindowControllerListener* listener);
    void SetStarsNeeded(int needed);
};

// "^FF3030^<needed>^FFFFFF^/<owned>": the colour escapes of text areas.
KString NeededOfOwnedText(int needed, int owned);
