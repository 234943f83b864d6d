/*
 * Applies the town's purchases and rewards to the active profile. Each operation changes its
 * values in the profile first and then calls Save once, so the counts and the town's state are
 * stored together. Without an active profile nothing is written.
 */
#include "game/townscreen/TownProfile.h"

#include "engine/system/VeltraAssert.h"
#include "game/bonuses/BonusNames.h"
#include "game/profile/Profile.h"
#include "game/profile/ProfileKeys.h"
#include "game/profile/ProfileManager.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/LayoutServices.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace K = ProfileKeys;

namespace TownProfile {

namespace {

Profile* Active()
{
    return ProfileManager::GetInstance()->GetActiveProfile();
}

void Save()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the town's profile record is written on the update thread only");
    // A failed save is only logged: callers are not told, and the changed values stay in the
    // profile.
    if (!ProfileManager::GetInstance()->Save())
        Opal::LogString("GAME: TownProfile: the profile could not be saved");
}

// Changes the profile's values only; the caller must call Save afterwards.
void PutState(Profile& profile, int town, const TownRecord& record, int current, int total)
{
    Opal::Buffer blob;
    WriteTownRecord(record, blob);
    (void)profile.SetBlob(K::TownData(town), &blob);
    (void)profile.SetInt(K::TownCurrent(town), current);
    (void)profile.SetInt(K::TownTotal(town), total);
}

}  // namespace

void SaveState(int town, const TownRecord& record, int current, int total)
{
    Profile* profile = Active();
    if (profile == nullptr)
        return;
    PutState(*profile, town, record, current, total);
    Save();
}

bool Pay(int town, const TownPriceEntry& price, const TownRecord& record, int current, int total)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the town's profile record is written on the update thread only");
    Profile* profile = Active();
    if (profile == nullptr)
        return false;
    (void)profile->SetInt(
        K::kStars, ProfileManager::AddedCount(profile->GetInt(K::kStars, 0), -static_cast<long long>(price.stars)));
    (void)profile->SetInt(K::kCoins, ProfileManager::AddedCount(profile->GetInt(K::kCoins, 0), price.bonusCoins));
    bool unlocked = false;
    // An empty or unknown tool name skips this block, but the stars and coins above are still
    // exchanged.
    if (BonusIdFromName(price.bonusTool.c_str()) >= 1 && price.bonusCount >= 1) {
        const std::string tool = price.bonusTool.c_str();
        const int count = profile->GetInt(tool, K::kDefaultBonusCount);
        // A negative stored count marks a locked tool. The purchase then sets it to 1 whatever
        // bonusCount says: -1 with a bonus of 3 becomes 1, while a stored 2 has the 3 added.
        unlocked = count < 0;
        (void)profile->SetInt(tool, unlocked ? 1 : ProfileManager::AddedCount(count, price.bonusCount));
    }
    PutState(*profile, town, record, current, total);
    Save();
    // False also comes back when no profile is active, so it does not tell whether the payment was
    // made.
    return unlocked;
}

bool PayCompletion(int town, int reward, int& island)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the town's profile record is written on the update thread only");
    // Cleared before the early returns, so a caller that gets false reads no island.
    island = 0;
    Profile* profile = Active();
    if (profile == nullptr)
        return false;
    // The flag set below makes the reward a single payment per town, however often this is called.
    if (profile->GetInt(K::TownBonus(town), 0) != 0) {
        Opal::LogPrintf("GAME: TownProfile: the reward of town %d was paid before; not again", town);
        return false;
    }
    (void)profile->SetInt(K::kCoins, ProfileManager::AddedCount(profile->GetInt(K::kCoins, 0), reward));
    (void)profile->SetInt(K::TownBonus(town), 1);
    // Unlocking stores its own change; the save below writes the three
    // together whichever way that one goes.
    island = ProfileManager::UnlockNextTown();
    Save();
    return true;
}

int GetTownCompletedCoins()
{
    Opal::Properties* properties = Opal::GetAppProperties();
    // The 400 coins apply both without a properties object and as the fallback for the lookup.
    return properties != nullptr ? properties->GetIntegerOr("TownCompleted_Coins", 400) : 400;
}

}  // namespace TownProfile
