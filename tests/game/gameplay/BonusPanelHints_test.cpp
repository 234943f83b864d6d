// The bonus panel's first-time hints: which one a level start offers.

#include "game/gameplay/BonusPanelHints.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// One row of the table: the facts handed to the chooser and the hint expected back.
struct Case {
    const char* what;
    int level;
    int coins;
    bool store;
    // Order is hammer, then bombs 1 to 3, as in prices. In these rows -1 is a locked bonus, 0 one
    // that is unlocked but used up, and a positive number the amount owned.
    int counts[4];
    std::set<int> shown;
    int id;  // 0: none
    const char* dialog;
};

}  // namespace

// Each row gets its own BonusPanelFacts, so nothing carries over from one row to the next.
TEST(BonusPanelHints, TheFirstRowThatAppliesAndWasNeverShownIsOffered)
{
    // Prices of the hammer and the bombs 1-3.
    const int prices[4] = {300, 500, 1000, 1500};
    // Rows with several candidates fix the priority. Counts {0, 0, 1, 0} with 5000 coins give 25,
    // the use hint of bomb 2, although the hammer could be bought and its buying hint 28 would
    // apply too.
    const Case cases[] = {
        {"nothing owned, no coins, no store", 5, 0, false, {0, 0, 0, 0}, {}, 0, nullptr},
        {"hammers before level 12 are not taught", 11, 0, false, {3, -1, -1, -1}, {}, 0, nullptr},
        {"hammers from level 12 on", 12, 0, false, {3, -1, -1, -1}, {}, 23, "WindowHint_BonusPanelHammer"},
        {"a bomb owned", 3, 0, false, {0, 2, 0, 0}, {}, 24, "WindowHint_BonusPanelBomb1"},
        {"the hammer's hint shown, the bomb's next",
         12,
         0,
         false,
         {1, 1, 0, 0},
         {23},
         24,
         "WindowHint_BonusPanelBomb1"},
        {"the bigger bombs", 3, 0, false, {0, 0, 1, 1}, {}, 25, "WindowHint_BonusPanelBomb2"},
        {"the biggest bomb", 3, 0, false, {0, 0, 0, 1}, {}, 26, "WindowHint_BonusPanelBomb3"},
        {"none left and coins for the hammer",
         3,
         300,
         false,
         {0, -1, -1, -1},
         {},
         28,
         "WindowHint_BonusPanelHammerBuy"},
        {"coins short of the hammer, no store", 3, 299, false, {0, -1, -1, -1}, {}, 0, nullptr},
        {"the store sells what the coins do not pay",
         3,
         0,
         true,
         {-1, 0, -1, -1},
         {},
         29,
         "WindowHint_BonusPanelBomb1Buy"},
        {"a locked bomb is never offered", 3, 5000, false, {-1, -1, -1, 0}, {}, 31, "WindowHint_BonusPanelBomb3Buy"},
        {"owned hints come before buying hints", 3, 5000, false, {0, 0, 1, 0}, {}, 25, "WindowHint_BonusPanelBomb2"},
        {"every hint shown", 12, 5000, true, {1, 1, 1, 1}, {23, 24, 25, 26, 28, 29, 30, 31}, 0, nullptr},
        {"buying hints after the use hints", 12, 1000, false, {1, 0, 0, 0}, {23}, 29, "WindowHint_BonusPanelBomb1Buy"},
        {"the second bomb's buying hint", 3, 1000, false, {-1, -1, 0, -1}, {}, 30, "WindowHint_BonusPanelBomb2Buy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BonusPanelFacts facts;
        facts.level = c.level;
        facts.coins = c.coins;
        facts.store_active = c.store;
        for (int i = 0; i < 4; ++i) {
            facts.counts[i] = c.counts[i];
            facts.prices[i] = prices[i];
        }
        // The lambda refers to the loop's row; facts ends with the same iteration, so the
        // reference stays valid.
        facts.was_shown = [&c](int id) { return c.shown.count(id) != 0; };
        const BonusPanelHint* hint = ChooseBonusPanelHint(facts);
        if (c.id == 0) {
            // The message is evaluated only when the expectation fails, which means hint is not
            // null, so reading dialog is fine here.
            EXPECT_EQ(hint, nullptr) << hint->dialog;
            continue;
        }
        // ASSERT rather than EXPECT, because the next lines dereference hint.
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->id, c.id);
        EXPECT_EQ(std::string(hint->dialog), c.dialog);
    }
}
