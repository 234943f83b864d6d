#pragma once

// The town's writes to the active player profile. Each of them reaches the
// profile file in one save, so a purchase or a completion reward is never
// half on disk: the stars taken are always saved with the stage they bought,
// and the reward's coins with the flag that says it was paid. Nothing
// happens without an active profile. Update thread only.

#include "game/town/TownPrice.h"
#include "game/town/TownRecord.h"

namespace TownProfile {

// The record "Town%d" and the progress "Town%d_Current" / "Town%d_Total".
void SaveState(int town, const TownRecord& record, int current, int total);

// Takes the price's stars, gives its coins and bonus tool (a locked tool
// unlocks with one, an owned one gains the count) and stores the town's
// record and progress. Answers whether the tool was unlocked by it.
bool Pay(int town, const TownPriceEntry& price, const TownRecord& record, int current, int total);

// The completion reward, once per town: the coins, "Town%d_Bonus" and the
// first locked island from 2 to the town count unlocked. False, with nothing
// changed, when the town's reward was paid before. `island` is the island
// unlocked, or 0.
bool PayCompletion(int town, int reward, int& island);

// The application property "TownCompleted_Coins", 400 without one.
int GetTownCompletedCoins();

}  // namespace TownProfile
