#pragma once

// Keeps one player's progress from being played on two devices at once. The
// profile keeps this installation's session id ("session_id"); the remote
// database keeps the id of the installation that played last, under
// "users/<uid>/session/id". After Login the machine "SessionID Manager"
// compares them: equal ids -> FIR_SESSION_GOOD; no remote id -> this
// installation's id is adopted (made from the clock when it has none); a
// different id -> FIR_SESSION_DOWNLOADING (the saved profile copy
// "session.profile" is fetched); a profile of another user -> the listener
// decides (FIR_SESSION_COMPARING_ID). While good, the remote id is watched
// and a change is reported as a second device. Failures end in
// FIR_SESSION_INVALID, which reports the last error.
//
// A login asked for while a check runs waits (loginPending) and is carried
// out once the machine settles, after the transition that settled it ends.
// Main thread only.

#include <cstdint>
#include <functional>

#include "engine/system/KString.h"
#include "services/social/SocialListeners.h"
#include "sources/opal/shell/OpalFSM.h"

class FIRSessionID;

class FIRSessionID_Listener {
public:
    virtual void OnStateChanged(FIRSessionID* session, KString state) { (void)session, (void)state; }
    virtual void OnRemoteSessionUpdate(FIRSessionID* session, const KString& id, bool written)
    {
        (void)session, (void)id, (void)written;
    }
    virtual void OnError(FIRSessionID* session, const KString& error) { (void)session, (void)error; }
    virtual void OnDownloadReport(FIRSessionID* session, int64_t value) { (void)session, (void)value; }
    virtual void OnDownloadDone(FIRSessionID* session) { (void)session; }
    virtual void OnStorageNotice(FIRSessionID* session, int64_t value) { (void)session, (void)value; }
    virtual void OnSecondDeviceDetected(FIRSessionID* session, const KString& remoteId)
    {
        (void)session, (void)remoteId;
    }

protected:
    ~FIRSessionID_Listener() = default;
};

class FIRSessionID : public Opal::IObserver<IFirebaseDBListener>,
                     public Opal::IObserver<IFirebaseValueListener>,
                     public Opal::IObserver<IFirebaseStorageListener> {
public:
    FIRSessionID();
    ~FIRSessionID() override;

    // Borrowed; calls are made only while one is set.
    void SetListener(FIRSessionID_Listener* listener) { m_listener = listener; }
    void Login();

    KString GetState() const { return m_machine.GetCurrentStateName(); }
    const KString& GetRemoteId() const { return m_remoteId; }
    const KString& GetLastError() const { return m_lastError; }
    bool IsLoginPending() const { return m_loginPending; }

    // The current time in whole seconds, as 8 little-endian bytes in base64:
    // 12 characters ending in "=".
    static KString MakeSessionId();
    // Seconds since 1970 for MakeSessionId (tests); null restores the clock.
    static void SetClock(int64_t (*clock)());

    // --- database answers
    void OnWriteSuccess(const KString& path) override;
    void OnWriteFailed(const KString& path, const KString& error) override;
    void OnReadSuccess(const KString& path, Opal::OpalVar value) override;
    void OnReadFailed(const KString& path, const KString& error) override;
    // --- the watch
    void OnValueCancelled(const KString& path, const KString& error) override;
    void OnValueChanged(const KString& path, Opal::OpalVar value) override;
    // --- storage answers
    void OnDownloadFailed(const KString& path, const KString& error) override;
    void OnDownloadDone(const KString& path, int64_t bytes) override;
    void OnDownloadReport(const KString& path, int64_t bytes) override;

private:
    // Every call from outside runs through this, so that a login left for
    // after a transition runs once the outermost call is done.
    void FromOutside(const std::function<void()>& body);
    void LoginNow();
    void BuildStateMachine();
    bool In(const char* state) const;
    void Go(const char* state);
    void RequestRemoteId();
    void FetchProfileCopy();
    void EnterSettled(const char* state);
    [[nodiscard]] bool CheckConnection(KString& error) const;
    [[nodiscard]] bool CheckStorage(KString& error) const;
    KString GetUserId(KString& error) const;
    void AdoptLocalId();
    void CreateSessionId();
    void ReportError(const KString& text);
    void ReportState(const char* state);
    void SendLoginEvent();

    Opal::OpalFSM m_machine{"SessionID Manager"};
    FIRSessionID_Listener* m_listener = nullptr;
    bool m_loginPending = false;
    KString m_remoteId;
    FIRSubscription m_subscription;
    KString m_lastError;
    int m_depth = 0;
    bool m_loginAfterTransition = false;
};
