/*
 * Owns a session check and is its listener from the end of construction to the start of
 * destruction. Each session callback here ends in a log line and changes no window state, so Tick
 * and its count alone decide when the window closes.
 */
#include "game/socialwindows/WindowSync.h"

#include "sources/opal/core/Log.h"

WindowSync::WindowSync(Opal::ScreenWidget* owner, WindowControllerListener* listener) : WindowBase(owner, listener)
{
    AddTypeName("WindowSync");
    m_session.SetListener(this);
}

WindowSync::~WindowSync()
{
    // The session is a member and is destroyed after this body runs, so it must forget the window
    // first.
    m_session.SetListener(nullptr);
}

void WindowSync::Tick()
{
    // Counts this window's own update passes.
    ++m_ticks;
    if (!IsBusy() && m_ticks == kCloseStep)
        (void)Close();
}

bool WindowSync::OnDialogLoaded(Opal::Dialog* dialog)
{
    (void)dialog;
    return false;
}

void WindowSync::OnStateChanged(FIRSessionID* session, KString state)
{
    (void)session;
    Opal::LogPrintf("FIRSession state: %s", state.c_str());
}

void WindowSync::OnRemoteSessionUpdate(FIRSessionID* session, const KString& id, bool written)
{
    (void)session;
    Opal::LogPrintf("FIRSession remote session update: %s %s", id.c_str(), written ? "T" : "F");
}

void WindowSync::OnError(FIRSessionID* session, const KString& error)
{
    (void)session;
    Opal::LogPrintf("FIRSession error: %s", error.c_str());
}

void WindowSync::OnSecondDeviceDetected(FIRSessionID* session, const KString& remoteId)
{
    (void)session, (void)remoteId;
    Opal::LogPrintf("FIRSession second device detected");
}
