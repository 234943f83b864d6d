/*
 * Drives the sign-in manager through its two state machines, one for Facebook and one for
 * Firebase, and records what its listener hears. Setting a listener is enough to have both states
 * reported, so the tests clear the record before the step they look at. The scripted back end
 * supplies the answers the manager asks for, and the bridge's events are played by calling the
 * manager's On methods directly.
 */
#include "services/socialdb/FIRFBManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/social/MainThreadJobQueue.h"
#include "services/social/SocialWarning.h"
#include "tests/support/social/ScriptedSocialBackend.h"

namespace {

class Recorder : public FIRFBManager_Listener {
public:
    void OnFacebookState(KString state) override { calls.push_back("fb " + state); }
    void OnFirebaseState(KString state) override { calls.push_back("fir " + state); }
    void OnFacebookLoginOK() override { calls.push_back("login ok"); }
    void OnFacebookLoginFailed(KString message) override { calls.push_back("login failed " + message); }
    void OnFirebaseAuthOK() override { calls.push_back("auth ok"); }
    void OnFirebaseAuthFailed(KString message) override { calls.push_back("auth failed " + message); }
    std::vector<std::string> calls;
};

std::vector<std::string>& Boxes()
{
    // Static because the presenter is a plain function pointer and cannot carry a place to record
    // into.
    static std::vector<std::string> boxes;
    return boxes;
}

void RecordBox(const char* title, const char* text)
{
    Boxes().push_back(std::string(title) + ": " + text);
}

using Calls = std::vector<std::string>;

TEST(FIRFBManager, OnTheNullBackEndBothMachinesAreUnavailableAndLoginIsNotEnabled)
{
    SetSocialBackend(nullptr);
    FIRFBManager manager;
    Recorder listener;
    manager.SetListener(&listener);
    EXPECT_EQ(listener.calls, (Calls{"fb FB_UNAVAILABLE", "fir FIR_UNAVAILABLE"}));
    listener.calls.clear();
    manager.Login();
    EXPECT_EQ(listener.calls, Calls{"login failed Facebook Not Enabled"});
    listener.calls.clear();
    manager.Refresh();  // FB_UNAVAILABLE reports nothing; the resumed state reports again
    EXPECT_EQ(listener.calls, (Calls{"fir FIR_UNAVAILABLE", "fir FIR_UNAVAILABLE"}));
    // The listener is declared after the manager and is destroyed first, so it is detached before
    // the manager's own destruction.
    manager.SetListener(nullptr);
}

TEST(FIRFBManager, WithoutNetworkTheWarningBoxIsPostedNotShownAndLoginFails)
{
    testsupport::ScriptedSocialBackend backend;
    backend.internet = false;
    testsupport::ScopedSocialBackend installed(backend);
    MainThreadJobQueue::Clear();
    Boxes().clear();
    SetSocialWarningPresenter(&RecordBox);
    FIRFBManager manager;
    Recorder listener;
    manager.SetListener(&listener);
    listener.calls.clear();
    manager.Login();
    EXPECT_EQ(listener.calls, Calls{"login failed No Internet"});
    EXPECT_TRUE(Boxes().empty());  // never from inside the sign-in logic
    // The box is a queued job; the presenter is called when the main thread pumps, after Login has
    // returned.
    MainThreadJobQueue::Pump();
    EXPECT_EQ(Boxes(), Calls{"Warning: Please check your internet connection"});
    SetSocialWarningPresenter(nullptr);
    manager.SetListener(nullptr);
}

TEST(FIRFBManager, ALoginWhileTheBridgeIsLoggedInAcceptsItTwiceAndReevaluatesTheBackEnd)
{
    testsupport::ScriptedSocialBackend backend;
    backend.facebookAvailable = true;
    backend.features = 3;
    backend.signedIn = false;
    testsupport::ScriptedAuth auth;
    backend.auth = &auth;
    testsupport::ScopedSocialBackend installed(backend);
    FIRFBManager manager;
    Recorder listener;
    manager.SetListener(&listener);
    EXPECT_EQ(listener.calls, (Calls{"fb FB_LOGGED_OUT", "fir FIR_UNAUTHENTICATED"}));
    listener.calls.clear();
    // Changing the answers reports nothing by itself; the manager finds them when Login asks.
    backend.facebookLoggedIn = true;
    backend.signedIn = true;
    manager.Login();
    // The login is accepted twice, then each machine reports its new state once.
    EXPECT_EQ(listener.calls, (Calls{"login ok", "login ok", "fb FB_LOGGED_IN", "fir FIR_AUTHENTICATED"}));
    // Two accepted logins still lead to a single sign-in request.
    EXPECT_EQ(auth.signInRequests, 1);
    listener.calls.clear();
    manager.OnLoginEvent();  // a second login event in FB_LOGGED_IN is ignored
    EXPECT_TRUE(listener.calls.empty());
    manager.OnAuthError2("denied");
    // An auth error passes its text on and reports no change of state.
    EXPECT_EQ(listener.calls, Calls{"auth failed denied"});
    listener.calls.clear();
    // The answers change before the event, so that the back end already says logged out when the
    // manager handles it.
    backend.facebookLoggedIn = false;
    backend.signedIn = false;
    manager.OnLogoutEvent();
    EXPECT_EQ(listener.calls, (Calls{"fb FB_LOGGED_OUT", "fir FIR_UNAUTHENTICATED"}));
    manager.SetListener(nullptr);
}

TEST(FIRFBManager, BridgeErrorsAreForwardedEvenWhenEmpty)
{
    SetSocialBackend(nullptr);
    FIRFBManager manager;
    Recorder listener;
    manager.SetListener(&listener);
    listener.calls.clear();
    manager.OnLoginError("t", "");
    // The title is dropped and the message is passed on as it is; the trailing blank comes from
    // the recorder's own prefix.
    EXPECT_EQ(listener.calls, Calls{"login failed "});
    manager.SetListener(nullptr);
}

}  // namespace
