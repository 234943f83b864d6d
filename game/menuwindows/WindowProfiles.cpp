/*
 * Lists the profile slots and switches between them. OnDialogLoaded gathers the rows and names
 * them by number, so that a press comes back to OnDialogButton as that number, one above the slot
 * index. A switch activates the slot, reloads what depends on the profile and then redraws the
 * owner screen and the check marks. UpdateProfileButton and RefreshScreen work on a screen without
 * needing a window, and the options window uses the latter after a reset.
 */
#include "game/menuwindows/WindowProfiles.h"

#include "game/carousel/CarouselPanel.h"
#include "game/panels/PanelIsland.h"
#include "game/profile/Profile.h"
#include "game/profile/ProfileKeys.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/StringCompare.h"
#include "game/windows/Hints.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/sound/GameSound.h"

namespace {

// Accepts null, so results of FindChild can be passed straight in and a layout may leave marks
// out.
void ShowOnly(OpalAnimation::DisplayObject* object, bool visible)
{
    if (object != nullptr)
        object->SetVisible(visible);
}

}  // namespace

WindowProfiles::WindowProfiles(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : WindowBase(owner, listener),
      library(std::make_unique<Opal::Library>(owner != nullptr ? owner->GetScreenLibrary() : nullptr))
{
    AddTypeName("WindowProfiles");
    // Lookups also reach the parent, the owner's screen library, so the dialog may still be found
    // there if this repository does not open.
    if (library->OpenRepository(kRepository))
        library->Load(true);
}

WindowProfiles::~WindowProfiles() = default;

OpalAnimation::DisplayObject* WindowProfiles::LoadDialog(const KString& name)
{
    // The own library's lookup goes on in the owner screen's.
    return library->GetDisplayObject(name);
}

bool WindowProfiles::IsCloseButton(const KString& buttonName)
{
    return Opal::StringCompare(buttonName, "Close") == 0;
}

bool WindowProfiles::OnDialogLoaded(Opal::Dialog* dialog)
{
    // Rows of an earlier load must not stay, since the position in this list is the slot index.
    rows.clear();
    dialog->CollectChildrenByTag("profile", rows, true);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        OpalAnimation::DisplayObject* row = rows[i];
        // The first row becomes "1" and stands for slot 0; OnDialogButton takes the 1 off again.
        row->SetName(KString::fromInt(static_cast<int>(i) + 1));
        // Level 0 stays when the row has no "level" label; the slot is then not read and no
        // difficulty mark shows.
        int level = 0;
        int relaxed = 0;
        if (auto* label = dynamic_cast<OpalAnimation::Label*>(row->FindChild("level"))) {
            // A slot without a file reads as a new game: level 1.
            const std::unique_ptr<Profile> saved = ProfileManager::LoadSlot(static_cast<int>(i));
            level = saved ? saved->GetInt(ProfileKeys::kGameLevel, ProfileKeys::kDefaultGameLevel) : 1;
            relaxed = saved ? saved->GetInt(ProfileKeys::kRelaxedMode, 0) : 0;
            label->SetText(KString::fromInt(level));
        }
        // At most one of the three marks shows, and none at level 1 or below. A slot at level 5
        // with relaxed mode 1 shows only "difficulty/1".
        for (int mark = 0; mark < 3; ++mark)
            ShowOnly(row->FindChild("difficulty/" + std::to_string(mark)), level > 1 && relaxed == mark);
    }
    ShowChecks();
    return true;
}

void WindowProfiles::ShowChecks()
{
    const ProfileManager* manager = ProfileManager::GetExisting();
    // No manager gives -1, which equals no row index, so all the checks are hidden.
    const int active = manager != nullptr ? manager->GetActiveSlot() : -1;
    for (std::size_t i = 0; i < rows.size(); ++i)
        ShowOnly(rows[i]->FindChild("check"), static_cast<int>(i) == active);
}

void WindowProfiles::OnDialogButton(const KString& dialogName, const KString& buttonName)
{
    if (IsBusy() || IsClosing())
        return;
    // The base class goes first and deals with "Close"; that name is no number and ends at the
    // check below.
    WindowBase::OnDialogButton(dialogName, buttonName);
    int number = 0;
    // Accepts 1 up to kSlotCount, so number - 1 is a valid slot index from here on.
    if (!buttonName.toInt(&number, 10) || number <= 0 || number > ProfileManager::kSlotCount)
        return;
    ProfileManager* manager = ProfileManager::GetInstance();
    // Pressing the active profile's own row changes nothing and skips the reload.
    if (number - 1 == manager->GetActiveSlot())
        return;
    // The town count belongs to the game's islands, not to a player.
    const int towns = ProfileManager::GetTownCount();
    // If this fails, the hints, the screen and the check marks are left as they were.
    if (!manager->ActivateSlot(number - 1)) {
        Opal::LogPrintf("WARNING: GAME: WindowProfiles: slot %d cannot be activated", number - 1);
        return;
    }
    // The count was read before the switch and has to be written after it, so that it lands in the
    // newly active profile.
    ProfileManager::SetTownCount(towns);
    Hints::Load();
    ProfileManager::SetInt(ProfileKeys::kVideo, 1);
    // Comes after the profile's values are set, because the panels and the start button are
    // rebuilt from them.
    RefreshScreen(GetOwner());
    ShowChecks();
    Opal::PlaySound("UI_SFX_TEST", 0.1f);
}

void WindowProfiles::OnShown()
{
    WindowBase::OnShown();
    Opal::LogPrintf("GAME: WindowProfiles_Open");
}

void WindowProfiles::OnHide()
{
    WindowBase::OnHide();
    Opal::LogPrintf("GAME: WindowProfiles_Close");
}

// The marks under the "Profiles" button follow slot order: with slot 1 active only the second is
// visible, and with no active slot none is.
void WindowProfiles::UpdateProfileButton(Opal::ScreenWidget* screen)
{
    OpalAnimation::DisplayObject* button = screen != nullptr ? screen->FindChild("Profiles") : nullptr;
    if (button == nullptr)
        return;
    OpalAnimation::DisplayObjectContainer::ObjectList marks;
    button->CollectChildrenByTag("profile", marks, true);
    const ProfileManager* manager = ProfileManager::GetExisting();
    const int active = manager != nullptr ? manager->GetActiveSlot() : -1;
    for (std::size_t i = 0; i < marks.size(); ++i)
        marks[i]->SetVisible(static_cast<int>(i) == active);
}

// Each part is looked up and skipped when absent, so screens without a carousel or an island can
// be passed as well.
void WindowProfiles::RefreshScreen(Opal::ScreenWidget* screen)
{
    if (screen == nullptr)
        return;
    if (OpalAnimation::DisplayObject* panels = screen->FindChild("StatPanels"))
        panels->InitAll();
    // The start button writes the level it starts at its Init.
    if (OpalAnimation::DisplayObject* play = screen->FindChild("Play"))
        play->Init();
    if (auto* island = dynamic_cast<PanelIsland*>(screen->FindChildOfType("PanelIsland")))
        island->UpdateProgress(true);
    // Towns count from 1 and carousel items from 0, so town 3 scrolls to item 2.
    if (auto* carousel = dynamic_cast<CarouselPanel*>(screen->FindChildOfType("CarouselPanel")))
        carousel->ScrollToItem(ProfileManager::GetTownSelected() - 1, true);
    UpdateProfileButton(screen);
}
