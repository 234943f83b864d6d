#pragma once

// The session-check window ("WindowSync"): it holds a session check and logs
// what it reports. Its dialog is always refused, so it never shows and the
// loading screen that opens it goes on at once; with a dialog it would
// close itself after 200 logic steps.

#include "game/windows/WindowController.h"
#include "services/socialdb/FIRSessionID.h"

class WindowSync : public WindowBase, public FIRSessionID_Listener {
public:
    static constexpr int kCloseStep = 200;

    WindowSync(Opal::ScreenWidget* owner, WindowControllerListener* listener);
    ~WindowSync() override;

    void Tick() override;
    bool OnDialogLoaded(Opal::Dialog* dialog) override;

    void OnStateChanged(FIRSessionID* session, KString state) override;
    void OnRemoteSessionUpdate(FIRSessionID* session, const KString& id, bool written) override;
    void OnError(FIRSessionID* session, const KString& error) override;
    void OnSecondDeviceDetected(FIRSessionID* session, const KString& remoteId) override;

    FIRSessionID& GetSession() { return m_session; }

private:
    FIRSessionID m_session;
    int m_ticks = 0;
};
