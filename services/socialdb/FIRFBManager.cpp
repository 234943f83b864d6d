/*
 * Follows the social-network login and the back end's sign-in in two machines and reports on both
 * to one listener. Bridge and authentication callbacks become machine events, and the evaluate
 * functions ask the back end for the real state. A login goes through OnLoginEvent to
 * AcceptFacebookLogin, then on to the authentication service, whose answer comes back as
 * OnAuthStateChanged or an error callback. That service is fetched once, at construction, and must
 * outlive the manager.
 */
#include "services/socialdb/FIRFBManager.h"

#include "engine/system/VeltraAssert.h"
#include "engine/threads/TaskQueues.h"
#include "services/social/SocialBackend.h"
#include "services/social/SocialWarning.h"

namespace {

const char* const kLoginEvent = "FB_LOGIN_EVENT";
const char* const kLogoutEvent = "FB_LOGOUT_EVENT";
const char* const kAuthEvent = "FIR_AUTH_EVENT";

}  // namespace

FIRFBManager::FIRFBManager()
{
    // No listener is set yet, so the first reports go nowhere; SetListener makes up for it by
    // telling both current states.
    BuildStateMachines();
    FacebookObservable::Instance().AddObserver(static_cast<Opal::IObserver<IFBAppListener>*>(this));
    m_auth = GetSocialBackend().GetAuth();
    if (m_auth != nullptr)
        m_auth->AddObserver(static_cast<Opal::IObserver<IFirebaseAuthListener>*>(this));
}

FIRFBManager::~FIRFBManager()
{
    // Cleared first so that a report made during the teardown finds no listener.
    m_listener = nullptr;
    FacebookObservable::Instance().RemoveObserver(static_cast<Opal::IObserver<IFBAppListener>*>(this));
    if (m_auth != nullptr)
        m_auth->RemoveObserver(static_cast<Opal::IObserver<IFirebaseAuthListener>*>(this));
}

void FIRFBManager::BuildStateMachines()
{
    m_loginMachine.SetLogging(true, true);
    m_loginMachine.SetStartStateName("FB_INVALID");
    m_loginMachine.SetEndStateName("FB_INVALID");
    // FB_INVALID is a starting point: its action evaluates and moves on to a real state.
    m_loginMachine.AddState("FB_INVALID", [this] { EvaluateFacebookState(); });
    m_loginMachine.AddState("FB_UNAVAILABLE", nullptr);
    m_loginMachine.AddState("FB_LOGGED_OUT", [this] { ReportFacebookState("FB_LOGGED_OUT"); })
        .GetEventHandler(kLoginEvent) = [this] { AcceptFacebookLogin(); };
    m_loginMachine.AddState("FB_LOGGED_IN", [this] { ReportFacebookState("FB_LOGGED_IN"); })
        .GetEventHandler(kLogoutEvent) = [this] { m_loginMachine.GotoState("FB_LOGGED_OUT"); };

    m_authMachine.SetLogging(true, true);
    m_authMachine.SetStartStateName("FIR_INVALID");
    m_authMachine.SetEndStateName("FIR_INVALID");
    m_authMachine.AddState("FIR_INVALID", [this] { EvaluateFirebaseState(); });
    m_authMachine.AddState("FIR_UNAVAILABLE", [this] { ReportFirebaseState("FIR_UNAVAILABLE"); })
        .GetEventHandler(kAuthEvent) = [this] { EvaluateFirebaseState(); };
    for (const char* state : {"FIR_AUTHENTICATED", "FIR_UNAUTHENTICATED"}) {
        // `state` points to a string literal, so the copy held by the lambda stays valid after the
        // loop.
        Opal::OpalFSMState& added = m_authMachine.AddState(state, [this, state] { ReportFirebaseState(state); });
        added.GetEventHandler(kAuthEvent) = [this] { EvaluateFirebaseState(); };
        added.GetEventHandler(kLoginEvent) = [this] { EvaluateFirebaseState(); };
    }

    m_authMachine.Start("");
    m_loginMachine.Start("");
}

void FIRFBManager::EvaluateFacebookState()
{
    SocialBackend& backend = GetSocialBackend();
    // An available network is not enough: without the bridge's feature 2 the state is
    // FB_UNAVAILABLE even for a logged-in user.
    if (backend.IsFacebookAvailable() && FacebookObservable::Supports(2) != 0)
        m_loginMachine.GotoState(backend.IsFacebookLoggedIn() ? "FB_LOGGED_IN" : "FB_LOGGED_OUT");
    else
        m_loginMachine.GotoState("FB_UNAVAILABLE");
}

void FIRFBManager::EvaluateFirebaseState()
{
    SocialBackend& backend = GetSocialBackend();
    if (!backend.IsFirebaseAvailable())
        m_authMachine.GotoState("FIR_UNAVAILABLE");
    else
        m_authMachine.GotoState(backend.IsSignedIn() ? "FIR_AUTHENTICATED" : "FIR_UNAUTHENTICATED");
}

void FIRFBManager::AcceptFacebookLogin()
{
    // The listener hears of the success before the machine moves, so GetFacebookState called from
    // there still gives FB_LOGGED_OUT.
    if (m_listener != nullptr)
        m_listener->OnFacebookLoginOK();
    m_loginMachine.GotoState("FB_LOGGED_IN");
    m_authMachine.SendEvent(kLoginEvent);
}

void FIRFBManager::ReportFacebookState(const char* state)
{
    if (m_listener != nullptr)
        m_listener->OnFacebookState(state);
}

void FIRFBManager::ReportFirebaseState(const char* state)
{
    if (m_listener != nullptr)
        m_listener->OnFirebaseState(state);
}

void FIRFBManager::SetListener(FIRFBManager_Listener* listener)
{
    m_listener = listener;
    if (m_listener == nullptr)
        return;
    m_listener->OnFacebookState(m_loginMachine.GetCurrentStateName());
    m_listener->OnFirebaseState(m_authMachine.GetCurrentStateName());
}

void FIRFBManager::Login()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the sign-in manager is used on the main thread only");
    SocialBackend& backend = GetSocialBackend();
    if (!backend.IsInternetAvailable()) {
        // Posted: this may run on the game thread, where no system box opens.
        PostSocialWarning("Warning", "Please check your internet connection");
        OnLoginError("Error", "No Internet");
        return;
    }
    if (!backend.IsFacebookAvailable()) {
        OnLoginError("Warning", "Facebook Not Enabled");
        return;
    }
    if (backend.IsFacebookLoggedIn()) {
        // FB_LOGGED_IN has no handler for the login event, so when the machine is already there
        // this call is what tells the listener.
        if (m_listener != nullptr)
            m_listener->OnFacebookLoginOK();
        OnLoginEvent();
        return;
    }
    // Only a request: the outcome arrives through OnLoginEvent or OnLoginError.
    backend.FacebookLogin();
}

void FIRFBManager::Logout()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the sign-in manager is used on the main thread only");
    GetSocialBackend().FacebookLogout();
}

void FIRFBManager::Refresh()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the sign-in manager is used on the main thread only");
    m_loginMachine.Stop();
    m_authMachine.Stop();
    m_loginMachine.Start("");
    m_authMachine.Start("");
}

bool FIRFBManager::IsFacebookAvailable() const
{
    return GetSocialBackend().IsFacebookAvailable();
}

bool FIRFBManager::IsFacebookLoggedIn() const
{
    SocialBackend& backend = GetSocialBackend();
    return backend.IsFacebookAvailable() && backend.IsFacebookLoggedIn();
}

void FIRFBManager::OnLoginEvent()
{
    m_loginMachine.SendEvent(kLoginEvent);
    // The back end may answer inside this call, so the login machine is moved first.
    if (m_auth != nullptr)
        m_auth->SignInWithSocialCredentials();
}

void FIRFBManager::OnLogoutEvent()
{
    m_loginMachine.SendEvent(kLogoutEvent);
    // The authentication states have no logout handler. This event makes them ask IsSignedIn
    // again, so the state stays FIR_AUTHENTICATED if the back end is still signed in.
    m_authMachine.SendEvent(kAuthEvent);
}

void FIRFBManager::OnLoginError(const KString& title, const KString& message)
{
    (void)title;
    if (m_listener != nullptr)
        m_listener->OnFacebookLoginFailed(message);
}

void FIRFBManager::OnAuthStateChanged()
{
    m_authMachine.SendEvent(kAuthEvent);
    // Sent for each change while signed in, even when the machine was in FIR_AUTHENTICATED
    // already.
    if (GetSocialBackend().IsSignedIn() && m_listener != nullptr)
        m_listener->OnFirebaseAuthOK();
}

void FIRFBManager::OnAuthNotice(const KString& text)
{
    (void)text;
    m_authMachine.SendEvent(kAuthEvent);
}

void FIRFBManager::AuthFailed(const KString& text)
{
    // The event goes first, so the state is evaluated before the listener hears of the failure.
    // The state follows IsSignedIn and not the error: a failed attempt with a user still signed in
    // gives FIR_AUTHENTICATED.
    m_authMachine.SendEvent(kAuthEvent);
    if (m_listener != nullptr)
        m_listener->OnFirebaseAuthFailed(text);
}

void FIRFBManager::OnAuthError1(const KString& text)
{
    AuthFailed(text);
}

void FIRFBManager::OnAuthError2(const KString& text)
{
    AuthFailed(text);
}

void FIRFBManager::OnAuthError3(const KString& text)
{
    AuthFailed(text);
}
