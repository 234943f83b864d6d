#pragma once

// The notes that coins ("WindowNoCoins") or stars ("WindowNoStars") are
// missing: "textCoins" / "textStars" shows the needed amount in red and,
// after a "/", the amount owned in dark brown, both readable on the light
// middle of the windows' frames (the escapes' colours are multiplied by the
// label's own colour, which the store windows keep white). No dimming is
// drawn behind them.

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

// "^FF3030^<needed>^6E3C14^/<owned>": the colour escapes of text areas.
KString NeededOfOwnedText(int needed, int owned);
