/*
 * Shows a plain layout with one working button; the layout is opened, loaded and fitted to the
 * device before its objects are initialised.
 */
#include "game/startup/MenuStandInScreen.h"

#include "game/screens/LayoutPruning.h"
#include "game/screens/StringCompare.h"
#include "sources/opal/app/OpalAppBase.h"

void MenuStandInScreen::OnInit()
{
    OpenFile("screens/mainmenu/standin");
    LoadLibrary(true);
    ApplyDeviceTags(this, true);
    InitAll();
}

void MenuStandInScreen::OnCleanup()
{
    RemoveAllChildren(true);
    ResetLibrary();
}

void MenuStandInScreen::OnButtonClickedByName(const KString& name)
{
    // Zero means the names match. Clicks during a screen change are ignored.
    if (Opal::StringCompare(name, "Quit") != 0 || IsInTransition())
        return;
    if (Opal::OpalAppBase* app = Opal::GetApp())
        app->Shutdown();
}
