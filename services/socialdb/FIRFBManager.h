#pragma once

// Two small state machines about the player's online identity, reported to
// one listener: "FacebookLogin" (FB_INVALID, FB_UNAVAILABLE, FB_LOGGED_OUT,
// FB_LOGGED_IN: the social network's login through the bridge) and
// "FirebaseAuthentication" (FIR_INVALID, FIR_UNAVAILABLE, FIR_AUTHENTICATED,
// FIR_UNAUTHENTICATED: the back end's sign-in). The manager never polls: it
// re-evaluates when a bridge or authentication event arrives, when a machine
// starts, and on Refresh. With this platform's back end both settle in
// their unavailable state and a login fails with "Facebook Not Enabled".
// Main thread only.

#include "engine/system/KString.h"
#include "services/social/FacebookBridge.h"
#include "services/social/SocialListeners.h"
#include "sources/opal/shell/OpalFSM.h"

class FIRAuthBackend;

class FIRFBManager_Listener {
public:
    virtual void OnFacebookState(KString state) { (void)state; }
    virtual void OnFirebaseState(KString state) { (void)state; }
    virtual void OnFacebookLoginOK() {}
    virtual void OnFacebookLoginFailed(KString message) { (void)message; }
    virtual void OnFirebaseAuthOK() {}
    virtual void OnFirebaseAuthFailed(KString message) { (void)message; }

protected:
    ~FIRFBManager_Listener() = default;
};

class FIRFBManager : public Opal::IObserver<IFBAppListener>, public Opal::IObserver<IFirebaseAuthListener> {
public:
    // Builds and starts both machines, then observes the bridge and, when the
    // back end has one, the authentication service.
    FIRFBManager();
    ~FIRFBManager() override;

    // Borrowed until replaced; a listener is told both current states at once.
    void SetListener(FIRFBManager_Listener* listener);
    void Login();
    void Logout();
    // Stops and restarts both machines, so both evaluate again.
    void Refresh();
    bool IsFacebookAvailable() const;
    bool IsFacebookLoggedIn() const;

    KString GetFacebookState() const { return m_loginMachine.GetCurrentStateName(); }
    KString GetFirebaseState() const { return m_authMachine.GetCurrentStateName(); }

    // --- the bridge
    void OnLoginEvent() override;
    void OnLogoutEvent() override;
    void OnLoginError(const KString& title, const KString& message) override;

    // --- the authentication service
    void OnAuthStateChanged() override;
    void OnAuthNotice(const KString& text) override;
    void OnAuthError1(const KString& text) override;
    void OnAuthError2(const KString& text) override;
    void OnAuthError3(const KString& text) override;

private:
    void BuildStateMachines();
    void EvaluateFacebookState();
    void EvaluateFirebaseState();
    void AcceptFacebookLogin();
    void AuthFailed(const KString& text);
    void ReportFacebookState(const char* state);
    void ReportFirebaseState(const char* state);

    FIRFBManager_Listener* m_listener = nullptr;
    // Declared in this order so that the authentication machine dies first.
    Opal::OpalFSM m_loginMachine{"FacebookLogin"};
    Opal::OpalFSM m_authMachine{"FirebaseAuthentication"};
    // The service this manager observes, to leave it again.
    FIRAuthBackend* m_auth = nullptr;
};
