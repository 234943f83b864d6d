#pragma once

// The bonus panel's first-time hints, offered once a level has started from
// its start window: each points at one bonus of the panel, either to say
// how to use it (the player owns some) or that it can be bought (none left,
// and the coins pay for it or the store is open). The first row that
// applies and was never shown is the one; at most one per start.

#include <functional>

struct BonusPanelFacts {
    int level = 0;
    int coins = 0;
    bool store_active = false;
    // Owned counts of the hammer and the bombs 1-3 (below 0: locked).
    int counts[4] = {0, 0, 0, 0};
    int prices[4] = {0, 0, 0, 0};
    std::function<bool(int id)> was_shown;
};

struct BonusPanelHint {
    int id;
    const char* dialog;
};

// The hint to show, or null when none applies.
const BonusPanelHint* ChooseBonusPanelHint(const BonusPanelFacts& facts);
