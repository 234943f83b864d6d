/*
 * Runs a timed page: OnInit loads the layout, reads its time and starts the list, then Tick
 * watches the count.
 */
#include "game/startup/DovangScreen.h"

#include "sources/opal/properties/Properties.h"
#include "sources/opal/screens/GameScreenManager.h"

void DovangScreen::OnInit()
{
    OpenFile("screens/dovang/layout");
    LoadLibrary(true);
    InitAll();
    m_done = false;
    if (HasProperties())
        m_displayTime = GetProperties()->GetInteger("Time");
    (void)PlayMutatorList(this, "GfxDovang", false, false);
}

void DovangScreen::OnCleanup()
{
    RemoveAllChildren(true);
    ResetLibrary();
}

void DovangScreen::Tick()
{
    // With a time of 100 the pop comes at count 101; m_done keeps it to one pop.
    if (tick_count > m_displayTime && !m_done && manager != nullptr) {
        m_done = true;
        manager->Pop();
    }
}
