// The town in the game as the player meets it, with the real start-up, the
// packs, the background load and the frame loop: buying the next building
// of town 01 takes its price, shows its stage and saves the record; entering
// again restores every stage and the dock order; the last building finishes
// the town, whose coins are paid once, and opens island 2.

#include <gtest/gtest.h>

#include "game/profile/ProfileKeys.h"
#include "game/town/BuildingControl.h"
#include "game/town/TownRecord.h"
#include "game/windows/Hints.h"
#include "tests/game/townscreen/gl/TownAppWorld.h"

using namespace townapp_test;

namespace {

// What the script's steps read from the running game, kept here because the checks come after
// Run() has returned. The numbers and flags start at values the test does not expect (-1, still
// locked, no window), so a step that was never reached shows up as a failed check.
struct Seen {
    int stars = -1;
    int coins = -1;
    int coinsBeforeReward = -1;
    int coinsAfterReward = -1;
    TownRecord record;
    std::vector<int> order;
    std::vector<int> orderAgain;
    std::vector<int> stagesAgain;
    bool islandLockedAfter = true;
    int selectedAfterClose = -1;
    bool islandWindow = false;
};

}  // namespace

TEST_F(TownAppWorld, BuyRestoreAndCompleteTownOne)
{
    // The steps capture this local by reference. They run only inside Run(), so it must stay
    // declared in the test body that calls it.
    Seen seen;
    auto& s = app->script;
    s.push_back({"the game loads", [this] {
                     if (!GameLoaded())
                         return false;
                     // A player with the stars of eight levels and two islands.
                     ProfileManager::SetStars(8);
                     ProfileManager::SetCoins(100);
                     ProfileManager::SetTownCount(2);
                     ProfileManager::SetTownSelected(1);
                     Hints::SetShown(TownScreen::kHintBuilding, true);
                     Hints::SetShown(TownScreen::kHintBuilding2, true);
                     // An answer of false repeats the whole step at the next frame. The values
                     // above are set outright, not added to, so a repeat leaves the same profile.
                     return Screens()->ReplaceScreen("Town");
                 }});
    s.push_back({"the town shows", [this] { return TownShown(0.5f); }});
    // The callback runs in the same step as the press of "Buy", before the wait for the stage, so
    // it sees what the payment alone has written to the profile.
    AddPurchase(0, [this, &seen] {
        seen.stars = ProfileManager::GetStars();
        seen.coins = ProfileManager::GetCoins();
        (void)ReadTownRecord(ProfileManager::GetTownData(1), seen.record);
    });
    s.push_back({"leave for the menu", [this, &seen] {
                     seen.order = DockOrder();
                     return Screens()->ReplaceScreen("MainMenu");
                 }});
    // IsCurrent() also waits for the transition to end, so the way back starts from a finished
    // screen change.
    s.push_back({"the menu shows", [this] { return IsCurrent("MainMenu"); }});
    s.push_back({"come back", [this] { return Screens()->ReplaceScreen("Town"); }});
    s.push_back({"the town shows again", [this, &seen] {
                     if (!TownShown(0.5f))
                         return false;
                     seen.orderAgain = DockOrder();
                     for (const BuildingControl* b : Town()->GetBuildings())
                         seen.stagesAgain.push_back(b->GetStage());
                     return true;
                 }});
    // Together with the purchase above this makes two stages for each of the three buildings;
    // building 0 has its first already and so appears once.
    for (int building : {0, 1, 1, 2, 2})
        AddPurchase(building);
    s.push_back({"the new bonuses are seen", [this, &seen] {
                     // Hammer, bomb and magnet were new: their windows close,
                     // the reward follows the last one.
                     if (WindowController* w = Window("WindowNewBonus")) {
                         if (!w->IsBusy())
                             (void)w->Close();
                         // The step stays unfinished after a close, so the next frame looks for
                         // another bonus window. Window() passes over closing ones, so the reward
                         // is looked at only when no open one is left.
                         return false;
                     }
                     if (!Town()->IsRewardPending())
                         return false;
                     // Read while the reward is still pending, as the base for the later check of
                     // 400 more coins.
                     seen.coinsBeforeReward = ProfileManager::GetCoins();
                     return true;
                 }});
    s.push_back({"the town is complete", [this, &seen] {
                     WindowController* w = Window("WindowTownCompleted");
                     if (w == nullptr || w->IsBusy())
                         return false;
                     seen.coinsAfterReward = ProfileManager::GetCoins();
                     seen.islandLockedAfter = ProfileManager::IsTownLocked(2);
                     (void)w->Close();
                     // Read straight after Close(), with no frame between: the check expects the
                     // close itself to have selected island 2.
                     seen.selectedAfterClose = ProfileManager::GetTownSelected();
                     return true;
                 }});
    s.push_back({"island 2 is announced", [this, &seen] {
                     seen.islandWindow = Window("WindowIslandOpened") != nullptr;
                     return seen.islandWindow;
                 }});
    // A second payment would break the equality for good, so the step would run out of time and
    // its name would land in app->failed.
    s.push_back({"nothing more is paid", [this, &seen] {
                     return Town()->GetTime() > 8.0f && ProfileManager::GetCoins() == seen.coinsAfterReward;
                 }});

    ASSERT_TRUE(Run());
    // Not an assertion, so the values gathered before a stopped step are still reported.
    EXPECT_EQ(app->failed, "") << "stopped at step " << app->next;
    EXPECT_EQ(seen.stars, 7) << "the first stage of building 1 costs one star";
    // The player started with 100 coins, so buying this stage brings 20.
    EXPECT_EQ(seen.coins, 120);
    EXPECT_EQ(seen.record.stages, (std::map<int, int>{{0, 1}, {1, 0}, {2, 0}})) << "saved with the payment";
    // Building 0, just bought, now stands behind the other two.
    EXPECT_EQ(seen.order, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(seen.orderAgain, seen.order);
    EXPECT_EQ(seen.stagesAgain, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(seen.coinsAfterReward, seen.coinsBeforeReward + 400) << "the completion reward";
    EXPECT_FALSE(seen.islandLockedAfter);
    EXPECT_EQ(seen.selectedAfterClose, 2);
    EXPECT_TRUE(seen.islandWindow);
    EXPECT_EQ(app->failed, "");
}
