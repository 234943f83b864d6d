/*
 * Picks the level to start and changes screens through the manager passed in. Both change
 * functions hand over the level number before asking for the change, because the level screen
 * needs it by the time it is entered.
 */
#include "game/screens/LevelScreen.h"

#include "engine/system/VeltraAssert.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/AppSwitches.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/screens/GameScreenManager.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

constexpr const char* kThreadRule = "screens change to the level screen on the update thread only";

}  // namespace

int LevelToPlay()
{
    if (!IsDeveloperMode())
        return ProfileManager::GetGameLevel();
    Opal::OpalAppBase* app = Opal::GetApp();
    const Opal::Properties* settings = app != nullptr ? app->GetSettings() : nullptr;
    // The editor leaves 0 behind for a map it never saved: no level to play,
    // so Play starts the first one, as with no setting at all.
    const int level = settings != nullptr ? settings->GetIntegerOr("EditorLevel", 1) : 1;
    return level >= 1 ? level : 1;
}

bool ReplaceWithLevel(Opal::GameScreenManager& screens, int level)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    // The cast gives null for a missing screen and for one of another type, so in both cases no
    // change is requested.
    auto* screen = dynamic_cast<LevelScreen*>(screens.FindScreen(LevelScreen::kName));
    if (screen == nullptr)
        return false;
    screen->SetLevelNumber(level);
    return screens.ReplaceScreen(LevelScreen::kName);
}

bool ReplaceWithScreenNamed(Opal::GameScreenManager& screens, const KString& name)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    // The type decides here, not the name: for any other screen no level is handed over and the
    // change still goes ahead.
    if (auto* screen = dynamic_cast<LevelScreen*>(screens.FindScreen(name)))
        screen->SetLevelNumber(LevelToPlay());
    return screens.ReplaceScreen(name);
}
