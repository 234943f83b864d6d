/*
 * Shows one island's number, percent and lock, taking the data from ProfileManager and the timing
 * from the carousel. OnUpdate drives it: while the carousel moves, FollowCarousel blends between
 * the leaving and the arriving island, and the first update at rest calls SettleOnCentre once to
 * end the blend. Carousel items count from 0 and towns from 1, hence the index + 1 throughout.
 * Each child is optional and checked before use.
 */
#include "game/panels/PanelIsland.h"

#include "game/carousel/CarouselPanel.h"
#include "game/controls/LabelCounter.h"
#include "game/panels/PanelTexts.h"
#include "game/profile/ProfileManager.h"
#include "game/windows/OpenWindow.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/drawables/Label.h"

namespace {

// Progress that cannot be read counts as 0 percent.
int TownPercent(int town)
{
    int current = 0;
    int total = 0;
    if (!ProfileManager::GetTownProgress(town, current, total))
        return 0;
    return IslandPercent(current, total);
}

// The town's progress and name, and the note for an island still in play
// or done.
void FillIslandsInfo(Opal::Dialog& dialog, Opal::ScreenWidget* screen, int town)
{
    int current = 0;
    int total = 0;
    // Both go back to 0, so unread progress shows as "0%" and as an island still in play.
    if (!ProfileManager::GetTownProgress(town, current, total))
        current = total = 0;
    if (auto* text = dynamic_cast<OpalAnimation::Label*>(dialog.FindChild("textIslands"))) {
        text->SetText(IslandProgressText(current, total));
        dialog.EvaluateLayout(true);
    }
    if (auto* name = dynamic_cast<OpalAnimation::Label*>(dialog.FindChild("nameIslands")))
        if (screen != nullptr)
            name->SetText(screen->GetString(KString("island") + KString::fromInt(town) + "_name"));
    // The test for at least one building matters because 0 of 0 would otherwise pass as done; 5 of
    // 5 is done, 3 of 5 is not.
    const bool done = total >= 1 && current >= total;
    if (OpalAnimation::DisplayObject* note = dialog.FindChild("note_game"))
        note->SetVisible(!done);
    if (OpalAnimation::DisplayObject* note = dialog.FindChild("note_done"))
        note->SetVisible(done);
}

}  // namespace

PanelIsland::PanelIsland()
{
    AddTypeName("PanelIsland");
}

// Copies only the base, so the child and carousel pointers start as null until the copy's own Init
// looks them up.
PanelIsland::PanelIsland(const PanelIsland& other) : PanelBase(other) {}

void PanelIsland::Init()
{
    PanelBase::Init();
    island_progress = dynamic_cast<LabelCounter*>(FindChild("islandProgress"));
    island_counter = dynamic_cast<OpalAnimation::Label*>(FindChild("islandCounter"));
    island_lock = FindChild("islandLock");
    carousel = nullptr;
    following = false;
    // The carousel is not a child of the panel, so the search goes up to the screen and down
    // again. Without one the pointer stays null and OnUpdate does no following.
    if (OpalAnimation::DisplayObject* screen = FindParentOfType("ScreenWidget"))
        carousel = dynamic_cast<CarouselPanel*>(screen->FindChild("IslandsCarousel"));
    const int town = ProfileManager::GetTownSelected();
    if (island_progress != nullptr) {
        island_progress->SetCount(TownPercent(town), false);
        ShowLock(town);
    }
    if (island_counter != nullptr)
        island_counter->SetText(KString::fromInt(town));
}

// Lock and percent swap through their alpha, the same value the cross-fade changes, so this call
// also ends a fade that stopped part way.
void PanelIsland::ShowLock(int town)
{
    const bool locked = ProfileManager::IsTownLocked(town);
    if (island_lock != nullptr)
        island_lock->SetAlpha(locked ? 1.0f : 0.0f);
    if (island_progress != nullptr)
        island_progress->SetAlpha(locked ? 0.0f : 1.0f);
}

void PanelIsland::UpdateProgress(bool animated)
{
    if (island_progress == nullptr)
        return;
    int town = ProfileManager::GetTownSelected();
    island_progress->SetCount(TownPercent(town), animated);
    // The percent above belongs to the selected town, but the lock may not. When animated, the
    // lock is left alone if the carousel's middle item is missing or is the selected town;
    // otherwise the middle item's town decides it, so index 2 shows the lock state of town 3.
    if (animated) {
        CarouselItem* centre = carousel != nullptr ? carousel->GetCenterItem() : nullptr;
        if (centre == nullptr || centre->GetIndex() + 1 == town)
            return;
        town = centre->GetIndex() + 1;
    }
    ShowLock(town);
}

void PanelIsland::FlashLock()
{
    Opal::ScreenWidget* screen = OwnerScreen();
    if (screen != nullptr && island_lock != nullptr)
        (void)screen->PlayMutatorList(island_lock, "TopPanel_FlashIcon", false, true);
}

void PanelIsland::OnUpdate(float dt)
{
    PanelBase::OnUpdate(dt);
    if (carousel == nullptr)
        return;
    // The comparison relies on the order of the motion values: kMotionCoast and those above it
    // count as moving.
    if (carousel->GetMotion() >= kMotionCoast) {
        following = true;
        FollowCarousel();
    } else if (following) {
        // Cleared first so that settling happens once per move; repeating it on later updates
        // would keep overwriting the texts and alphas.
        following = false;
        SettleOnCentre();
    }
}

// Needs a carousel; OnUpdate has checked for one before calling.
void PanelIsland::FollowCarousel()
{
    // 0 can mark "not found" because towns start at 1.
    int arriving = 0;
    int leaving = 0;
    float fraction = 1.0f;
    for (const CarouselItem* item : carousel->GetItems()) {
        if (item->GetState() == kCarouselEntering) {
            arriving = item->GetIndex() + 1;
        } else if (item->GetState() == kCarouselLeaving) {
            leaving = item->GetIndex() + 1;
            fraction = item->GetStateFraction();
        }
    }
    // A blend needs both islands; with only one of them in motion the panel keeps what it shows.
    if (arriving == 0 || leaving == 0)
        return;
    // Half way through the step the shown island changes; its texts fade out
    // before and back in after.
    const int shown = fraction > 0.5f ? leaving : arriving;
    // The fraction comes from the leaving item. At 0.8 the leaving island shows with alpha 0.6, at
    // 0.5 the alpha is 0, which hides the change of number, and at 0.2 the arriving island shows
    // with alpha 0.6.
    const float alpha = fraction < 0.5f ? 1.0f - 2.0f * fraction : 2.0f * (fraction - 0.5f);
    if (island_counter != nullptr) {
        island_counter->SetText(KString::fromInt(shown));
        island_counter->SetAlpha(alpha);
    }
    if (island_progress != nullptr)
        island_progress->SetCount(TownPercent(shown), true);
    const bool arrivingLocked = ProfileManager::IsTownLocked(arriving);
    const bool leavingLocked = ProfileManager::IsTownLocked(leaving);
    // With equal lock states nothing needs to fade. Otherwise, leaving a locked island for an open
    // one, 0.8 gives the lock alpha 0.6 and the percent 0.4; at 0.2 the open island is nearer, so
    // the lock is at 0 and the percent at 1.
    if (arrivingLocked != leavingLocked) {
        const bool nearerLocked = fraction < 0.5f ? arrivingLocked : leavingLocked;
        const float lockAlpha = nearerLocked ? alpha : 0.0f;
        if (island_lock != nullptr)
            island_lock->SetAlpha(lockAlpha);
        if (island_progress != nullptr)
            island_progress->SetAlpha(1.0f - lockAlpha);
    }
}

// The cross-fade moves in steps of the frame time, so its last step leaves
// the texts part way: at rest the island in the carousel's middle (the one
// the menu selects) is shown alone, its number whole and its lock or its
// percent, as Init shows the selected one.
void PanelIsland::SettleOnCentre()
{
    CarouselItem* centre = carousel->GetCenterItem();
    // With no item in the middle the selected town stands in.
    const int town = centre != nullptr ? centre->GetIndex() + 1 : ProfileManager::GetTownSelected();
    if (island_counter != nullptr) {
        island_counter->SetText(KString::fromInt(town));
        island_counter->SetAlpha(1.0f);
    }
    if (island_progress != nullptr)
        ShowLock(town);
}

void PanelIsland::OnClick()
{
    const int town = ProfileManager::GetTownSelected();
    Opal::ScreenWidget* screen = OwnerScreen();
    if (ProfileManager::IsTownLocked(town)) {
        OpenWindow("WindowIslandClosed", screen);
        return;
    }
    // The town is captured at the click, so the window describes that island even if the selection
    // changes before it is filled.
    OpenWindow("WindowIslandsInfo", screen, {.fill = [screen, town](Opal::Dialog& dialog) {
                   FillIslandsInfo(dialog, screen, town);
                   return true;
               }});
}
