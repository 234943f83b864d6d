#pragma once

// The three windows that frame a level on the gameplay screen:
// - WindowLevelStart ("WindowStart") names the level and its targets;
// - WindowLevelFailed ("WindowFailed", "WindowFailedBonus") shows how far
//   the player got and offers a paid continue;
// - WindowLevelCompleted ("WindowCompleted") shows the coins won and, while
//   it closes, brings the won star and coins into its counters.
// Every button closes them with its name as the result. Their dialogs' parts
// are found by name (or, where noted in the .cpp, by type); each is optional.
// Setup reads a level through its description and targets, so a test (or
// the gameplay screen) can fill a window from any level.

#include "game/windows/WindowController.h"

class GameMatch;
class GfxLayer;
class LevelInfo;
class LevelTargets;

// What both level Setups read of a level.
struct LevelWindowData {
    const LevelInfo* info = nullptr;
    const LevelTargets* targets = nullptr;
};

class WindowLevelStart : public WindowBase, public WindowControllerListener {
public:
    WindowLevelStart(Opal::ScreenWidget* owner, WindowControllerListener* listener);
    // Fills the dialog; called after Show. Nothing without a level.
    void Setup(const GameMatch& match);
    void Setup(const LevelWindowData& level);
};

class WindowLevelFailed : public WindowBase, public WindowControllerListener {
public:
    WindowLevelFailed(Opal::ScreenWidget* owner, WindowControllerListener* listener);
    // Fills the dialog; called before Show. The continue offer depends on
    // the continues the player already bought in this level.
    void Setup(const GameMatch& match);
    void Setup(const LevelWindowData& level);
};

class WindowLevelCompleted : public WindowBase, public WindowControllerListener {
public:
    // The star and the coins land this many parts: one star, fifteen coins.
    static constexpr int kCoinFlights = 15;

    WindowLevelCompleted(Opal::ScreenWidget* owner, WindowControllerListener* listener);
    // The dialog's effect layer drops what still runs.
    ~WindowLevelCompleted() override;

    // Non-recursive re-layouts reach the whole dialog.
    void EvaluateLayout(bool recursive) override;
    // The counters start at the values before the reward.
    void OnShow() override;
    // Starts the reward flights; the close waits for them to land.
    void OnHide() override;

    // Stores the coins won and writes them into "coinsNumber".
    void SetCoins(int coins);
    int GetCoins() const { return m_coins; }

private:
    // Each lands on its counter through the dialog's effect layer (at once
    // when nothing can fly).
    void FlyStar(GfxLayer& layer, OpalAnimation::DisplayObject& star, OpalAnimation::DisplayObject& icon);
    void FlyCoins(GfxLayer& layer, OpalAnimation::DisplayObject& coins, OpalAnimation::DisplayObject& icon);
    void OnStarLanded();
    void OnCoinLanded();

    int m_coins = 0;
    bool m_leaving = false;
};
