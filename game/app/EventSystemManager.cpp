/*
 * Turns window and system events into actions on the application, the profile manager and the
 * screen manager. The constructor subscribes and the destructor unsubscribes, so handlers run only
 * in between. The application is looked up again at each event and may be null, while the borrowed
 * screen manager must outlive this object.
 */
#include "game/app/EventSystemManager.h"

#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "engine/threads/TaskQueues.h"
#include "engine/window/KKeyCodes.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/AppSwitches.h"
#include "game/screens/StringCompare.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/screens/GameScreenManager.h"
#include "sources/opal/sound/GameSound.h"

namespace {

bool IsOneOf(const KString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (Opal::StringCompare(name, n) == 0)
            return true;
    return false;
}

}  // namespace

EventSystemManager::EventSystemManager(Opal::GameScreenManager* screens)
    : m_screens(screens), m_retina(IsRetinaDisplay())
{
    AddEventFlags(kMask);
}

EventSystemManager::~EventSystemManager()
{
    RemoveEventFlags(kAllEvents);
}

void EventSystemManager::KeyDown(int keyCode)
{
    VELTRA_ASSERT(KSystem::isMainThread(), "application events are handled on the main thread only");
    Opal::OpalAppBase* app = Opal::GetApp();
    if (IsCheatKeysEnabled()) {
        const bool ctrl = KSystem::isKeyDown(K_VK_L_CONTROL) || KSystem::isKeyDown(K_VK_R_CONTROL);
        // Letter key codes are taken to be consecutive: 'S' - 'A' is 18, so this is K_VK_A + 18.
        if (keyCode == K_VK_A + ('S' - 'A') && ctrl) {
            Opal::ReloadAllSounds();
            Opal::PlaySound("UI_SFX_TEST", 0.1f);
        }
        // With cheat keys on, every key press ends here, so the screenshot key below works only
        // without them.
        return;
    }
    if (keyCode == K_VK_F1 + 10 && app != nullptr && !app->IsDebugInfoShown())
        (void)app->TakeScreenshot();
}

void EventSystemManager::LostFocus()
{
    // The player may not come back: what the profile holds goes to disk now.
    ProfileManager* profiles = ProfileManager::GetInstance();
    // With no active profile the test stops before Save, so nothing is written and no warning is
    // logged.
    if (profiles->GetActiveProfile() != nullptr && !profiles->Save())
        KLog::print("WARNING: GAME: the player's profile could not be saved when the window lost the focus");
}

void EventSystemManager::DisplayModeChanged()
{
    // m_retina keeps the value from construction; a reboot builds a new listener, which reads it
    // afresh.
    if (IsRetinaDisplay() == m_retina)
        return;
    if (Opal::OpalAppBase* app = Opal::GetApp())
        app->RequestReboot();
}

void EventSystemManager::SystemEvent(int code)
{
    VELTRA_ASSERT(KSystem::isMainThread(), "application events are handled on the main thread only");
    // A press during a transition is dropped, not queued.
    if (code != 1 || m_screens == nullptr || m_screens->IsTransitionRunning())
        return;
    const KString current = m_screens->GetCurrentScreenName();
    if (IsOneOf(current, {"MainMenu", "Loader", "Branding", "Video", "Dovang"})) {
        if (Opal::OpalAppBase* app = Opal::GetApp())
            app->Shutdown();
    } else if (IsOneOf(current, {"Town", "Gameplay"})) {
        // On a screen in neither list, such as a repeat press's unlisted target, nothing happens.
        m_screens->ReplaceScreen("MainMenu");
    }
}
