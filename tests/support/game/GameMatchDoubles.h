/*
 * Turns callbacks of the level driver into data that a test can read back afterwards.
 * Notifications with arguments go through one formatting helper into a shared, ordered list of
 * text lines, which the counting method searches by its leading fields. The bonus half stores the
 * arguments of a call first and then gives the answer the test chose beforehand.
 */
#pragma once

// Test doubles around the level driver (GameMatch): a listener that records
// every notification as a line of text, and a bonus whose answers and
// actions a test sets.

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "game/match/GameBonus.h"
#include "game/match/GameMatchListener.h"

namespace testsupport {

class GameMatchListenerDouble : public GameMatchListener {
public:
    void OnLevelStarted() override { Add("started"); }
    void OnSwapMatched(int c, int r, int32_t k, int n) override { Add("swap", c, r, k, n); }
    void OnBonusFired(int c, int r, int id) override { Add("bonus", c, r, id); }
    void OnMatch(int c, int r, int32_t k, int n) override { Add("match", c, r, k, n); }
    void OnWrongSwap(int c, int r) override { Add("wrong", c, r); }
    void OnMatchCollapsed(int c, int r, int32_t k, int n, bool bySwap) override { Add("collapse", c, r, k, n, bySwap); }
    void OnBrickCollected(int c, int r, int32_t k) override { Add("collected", c, r, k); }
    void OnCellLayerCleared(int c, int r, int t) override { Add("layer", c, r, t); }
    void OnGroundBroken(int c, int r, int l, int f, int gold) override { Add("ground", c, r, l, f, gold); }
    // Landings only raise a counter and leave no line in `events`, so Count cannot find them.
    void OnBrickLanded() override { ++landed; }
    void OnCellSelected(int c, int r) override { Add("selected", c, r); }
    void OnBrickRemoved(int c, int r, int32_t k) override { Add("removed", c, r, k); }

    // Lines starting with `name`.
    int Count(const std::string& name) const
    {
        int n = 0;
        // Compares whole leading fields, not bare prefixes: "swap 3" counts "swap 3 2 7 4" but not
        // "swap 30 2 7 4".
        for (const std::string& e : events)
            n += e == name || e.rfind(name + " ", 0) == 0;
        return n;
    }

    std::vector<std::string> events;
    int landed = 0;

private:
    template <typename... T>
    void Add(const char* name, T... values)
    {
        std::ostringstream s;
        s << name;
        ((s << ' ' << values), ...);
        events.push_back(s.str());
    }
};

class GameBonusDouble : public GameBonus {
public:
    bool Apply(int column, int row) override
    {
        // Recorded before onApply runs, so the callback already finds its own call in `applied`.
        applied.push_back({column, row});
        return onApply ? onApply(column, row) : answer;
    }
    bool ApplySwap(int column, int row, int otherColumn, int otherRow) override
    {
        swaps.push_back({column, row, otherColumn, otherRow});
        return answer;
    }

    bool answer = true;
    // When set, its result replaces `answer` in Apply; ApplySwap does not consult it.
    std::function<bool(int, int)> onApply;
    std::vector<std::vector<int>> applied;
    std::vector<std::vector<int>> swaps;
};

}  // namespace testsupport
