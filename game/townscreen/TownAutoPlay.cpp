// The computer player's town visit ("autoplay_town"): what a player who
// spends every star at once does, so that an unattended run plays the whole
// campaign, level after level and island after island. One step a second: the
// cheapest offer the stars pay is bought through its own "Buy"; with none
// left, "Play" is pressed once every bought stage has landed and a finished
// town has paid its reward (the next island is then the selected town, which
// the level's win leads back to).

#include <vector>

#include "game/profile/ProfileManager.h"
#include "game/screens/AppSwitches.h"
#include "game/town/BuildingControl.h"
#include "game/town/DockItem.h"
#include "game/town/TownRecord.h"
#include "game/townscreen/TownRules.h"
#include "game/townscreen/TownScreen.h"
#include "sources/opal/core/Log.h"

namespace {

// The first step waits for the panels to come in, as a player's eye does.
constexpr float kFirstStepSeconds = 1.5f;
constexpr float kStepSeconds = 1.0f;
// Settled steps before "Play": the island window's second after a reward.
constexpr int kSettledStepsBeforePlay = 2;

}  // namespace

void TownScreen::StartAutoPlay()
{
    m_autoPlaySettledSteps = 0;
    if (IsTownAutoPlayEnabled())
        AddDelay(kFirstStepSeconds, [this] { AutoPlayStep(); });
}

bool TownScreen::IsSettled() const
{
    if (m_rewardPending)
        return false;
    for (const BuildingControl* building : m_buildings)
        if (building != nullptr && building->GetTargetStage() > building->GetStage())
            return false;
    int current = 0;
    int total = 0;
    return !(ProfileManager::GetTownProgress(m_town, current, total) && IsTownComplete(current, total) &&
             !ProfileManager::GetTownBonus(m_town));
}

void TownScreen::AutoPlayStep()
{
    if (!m_entered)
        return;
    std::vector<TownPriceEntry> offers;
    if (m_dock != nullptr)
        for (const DockItem* item : m_dock->GetItems())
            offers.push_back(item->GetPrice());
    const int stars = ProfileManager::GetStars();
    if (const int best = FindCheapestOffer(offers, stars); best >= 0) {
        m_autoPlaySettledSteps = 0;
        const TownPriceEntry& offer = offers[static_cast<std::size_t>(best)];
        Opal::LogPrintf("GAME: TownScreen: the computer player buys stage %d of building %d for %d of its %d stars",
                        offer.stage, offer.building, offer.stars, stars);
        (void)PressBuy(m_dock->GetItems()[static_cast<std::size_t>(best)]);
    } else if (IsSettled() && ++m_autoPlaySettledSteps >= kSettledStepsBeforePlay) {
        Opal::LogPrintf("GAME: TownScreen: the computer player leaves town %d for level %d with %d stars", m_town,
                        ProfileManager::GetGameLevel(), stars);
        OnButtonClickedByName("Play");
        return;
    } else if (!IsSettled()) {
        m_autoPlaySettledSteps = 0;
    }
    AddDelay(kStepSeconds, [this] { AutoPlayStep(); });
}
