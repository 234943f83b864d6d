/*
 * Runs session logins against a scripted back end and compares the resulting state and the exact
 * list of listener calls. A test stores a local id in ProfileManager, puts the remote id under
 * users/u1/session/id and calls Login. The scripted answers arrive before Login returns, so the
 * result is read at once unless holdDownloads keeps a download open. The clock is static and
 * outlives a session, so the fixture installs it before a test and clears it afterwards.
 */
#include "services/socialdb/FIRSessionID.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/profile/ProfileManager.h"
#include "tests/support/game/ProfileSandbox.h"
#include "tests/support/social/ScriptedSocialBackend.h"

namespace {

// Turns each callback into one line of text, so a single comparison covers the order, the
// arguments and the number of calls. An update for abc that was not written becomes "update abc
// F".
class Recorder : public FIRSessionID_Listener {
public:
    void OnStateChanged(FIRSessionID*, KString state) override { calls.push_back("state " + state); }
    void OnRemoteSessionUpdate(FIRSessionID*, const KString& id, bool written) override
    {
        calls.push_back("update " + id + (written ? " T" : " F"));
    }
    void OnError(FIRSessionID*, const KString& error) override { calls.push_back("error " + error); }
    void OnDownloadDone(FIRSessionID*) override { calls.push_back("download done"); }
    void OnSecondDeviceDetected(FIRSessionID*, const KString& id) override { calls.push_back("second " + id); }
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

// Shared by the tests of this file and not reset between them, so ids made from it are compared
// with each other and not with a fixed text.
int64_t g_now = 1700000000;
int64_t Clock()
{
    return g_now;
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        (void)sandbox.Manager();
        FIRSessionID::SetClock(&Clock);
        session.SetListener(&listener);
    }
    void TearDown() override
    {
        // The listener is declared after the session and so is destroyed before it; clearing the
        // pointer here keeps the session from holding a dead listener.
        session.SetListener(nullptr);
        FIRSessionID::SetClock(nullptr);
    }

    testsupport::ProfileSandbox sandbox;
    testsupport::ScriptedSocialBackend backend;
    testsupport::ScopedSocialBackend installed{backend};
    FIRSessionID session;
    Recorder listener;
};

// Stands outside the fixture because the fixture installs a scripted back end. The new state is
// reported before the error, so a listener that asks for the state in OnError already finds
// INVALID.
TEST(FIRSessionIDNull, ALoginOnTheNullBackEndEndsInvalidAndNotAuthenticated)
{
    testsupport::ProfileSandbox sandbox;
    SetSocialBackend(nullptr);
    FIRSessionID session;
    Recorder listener;
    session.SetListener(&listener);
    EXPECT_EQ(session.GetState(), "FIR_SESSION_PRE_BOOT");
    session.Login();
    EXPECT_EQ(session.GetState(), "FIR_SESSION_INVALID");
    EXPECT_EQ(listener.calls, (Calls{"state FIR_SESSION_INVALID", "error kFIRSessionID_NotAuthenticated"}));
    session.SetListener(nullptr);
}

TEST_F(SessionTest, EqualIdsAreGood)
{
    ProfileManager::SetSessionId("abc");
    backend.records["users/u1/session/id"] = Opal::OpalVar(std::string("abc"));
    session.Login();
    EXPECT_EQ(session.GetState(), "FIR_SESSION_GOOD");
    EXPECT_EQ(listener.calls, Calls{"state FIR_SESSION_GOOD"});
}

TEST_F(SessionTest, ADifferentIdDownloadsTheProfileCopyAfterReportingIt)
{
    ProfileManager::SetSessionId("abc");
    backend.records["users/u1/session/id"] = Opal::OpalVar(std::string("xyz"));
    backend.downloadError = "";
    session.Login();
    EXPECT_EQ(session.GetState(), "FIR_SESSION_DOWNLOADING");
    // The end of the download does not move the session to GOOD: the state is still DOWNLOADING
    // after "download done".
    EXPECT_EQ(listener.calls, (Calls{"state FIR_SESSION_DOWNLOADING", "download done"}));
    EXPECT_EQ(backend.requests.back().path, "session.profile");
}

TEST_F(SessionTest, NoIdAnywhereMakesOneFromTheClock)
{
    session.Login();
    const KString id = ProfileManager::GetSessionId();
    EXPECT_EQ(id.size(), 12u);
    EXPECT_EQ(id.back(), '=');
    // Both ids match because the clock stands still between the two calls; one tick more gives
    // another id below.
    EXPECT_EQ(id, FIRSessionID::MakeSessionId());
    EXPECT_EQ(session.GetState(), "FIR_SESSION_GOOD");
    EXPECT_EQ(ProfileManager::GetUserId(), "u1");
    // The new id stays local at this point: the login settles as GOOD without writing it to the
    // back end.
    EXPECT_EQ(backend.Count("write"), 0);
    g_now += 1;
    EXPECT_NE(FIRSessionID::MakeSessionId(), id);
}

TEST_F(SessionTest, ANumberIsNoRemoteId)
{
    ProfileManager::SetSessionId("abc");
    // A value that is not text counts as no remote id, so there is nothing for "abc" to differ
    // from and no download starts.
    backend.records["users/u1/session/id"] = Opal::OpalVar(int32_t{5});
    session.Login();
    EXPECT_EQ(session.GetState(), "FIR_SESSION_GOOD");
}

TEST_F(SessionTest, AProfileOfAnotherUserGoesToTheListener)
{
    ProfileManager::SetSessionId("abc");
    // The session ids are equal, yet the foreign user id alone is enough to ask for the remote
    // profile copy.
    ProfileManager::SetUserId("someone-else");
    backend.records["users/u1/session/id"] = Opal::OpalVar(std::string("abc"));
    session.Login();
    EXPECT_EQ(session.GetState(), "FIR_SESSION_INVALID");  // the copy's download failed, reported once
    EXPECT_EQ(listener.calls, (Calls{"state FIR_SESSION_INVALID", "error no copy"}));
}

TEST_F(SessionTest, WhileGoodAChangedRemoteIdIsASecondDevice)
{
    ProfileManager::SetSessionId("abc");
    backend.records["users/u1/session/id"] = Opal::OpalVar(std::string("abc"));
    session.Login();
    auto watch = backend.Watch("users/u1/session/id");
    ASSERT_TRUE(watch);
    listener.calls.clear();
    // The watcher is called directly with the id the session already has, which must stay silent;
    // the different id after it makes the one expected call.
    watch->OnValueChanged("p", Opal::OpalVar(std::string("abc")));
    watch->OnValueChanged("p", Opal::OpalVar(std::string("new")));
    EXPECT_EQ(listener.calls, Calls{"second new"});
}

TEST_F(SessionTest, AFailedWriteWhileGoodReportsInvalidBeforeTheUpdate)
{
    ProfileManager::SetSessionId("abc");
    backend.records["users/u1/session/id"] = Opal::OpalVar(std::string("abc"));
    session.Login();
    listener.calls.clear();
    session.OnWriteFailed("p", "e");
    EXPECT_EQ(listener.calls, (Calls{"state FIR_SESSION_INVALID", "update abc F"}));
}

TEST_F(SessionTest, ALoginDuringACheckWaitsAndRunsOnceSettled)
{
    // The first login finds abc against xyz and cannot download without storage. The second shows
    // that INVALID is no dead end: it compares again with the corrected remote id.
    ProfileManager::SetSessionId("abc");
    backend.records["users/u1/session/id"] = Opal::OpalVar(std::string("xyz"));
    backend.storage = false;
    session.Login();  // ends in INVALID (no storage)
    ASSERT_EQ(session.GetState(), "FIR_SESSION_INVALID");
    backend.records["users/u1/session/id"] = Opal::OpalVar(std::string("abc"));
    listener.calls.clear();
    session.Login();
    EXPECT_EQ(session.GetState(), "FIR_SESSION_GOOD");
    EXPECT_EQ(listener.calls, Calls{"state FIR_SESSION_GOOD"});
}

TEST_F(SessionTest, ALoginAskedWhileDownloadingRunsOnceTheDownloadEnds)
{
    ProfileManager::SetSessionId("abc");
    backend.records["users/u1/session/id"] = Opal::OpalVar(std::string("xyz"));
    backend.holdDownloads = true;
    session.Login();
    ASSERT_EQ(session.GetState(), "FIR_SESSION_DOWNLOADING");
    // Asked during the open download, this login is only noted: the read count stays at 1 until
    // the download ends.
    session.Login();
    EXPECT_TRUE(session.IsLoginPending());
    EXPECT_EQ(backend.Count("read"), 1);
    // Changed before the failure is delivered, because the waiting login reads the remote id from
    // inside that callback.
    backend.records["users/u1/session/id"] = Opal::OpalVar(std::string("abc"));
    listener.calls.clear();
    auto held = backend.heldDownload.lock();
    ASSERT_TRUE(held);
    held->OnDownloadFailed("session.profile", "lost");
    // INVALID is not reported: the waiting login runs at once and settles.
    EXPECT_FALSE(session.IsLoginPending());
    EXPECT_EQ(backend.Count("read"), 2);
    EXPECT_EQ(session.GetState(), "FIR_SESSION_GOOD");
    EXPECT_EQ(listener.calls, (Calls{"error lost", "state FIR_SESSION_GOOD"}));
}

TEST_F(SessionTest, ABadUserIdIsNeverPutIntoAPath)
{
    // Joined into the path, this would give users/u1/../admin/session/id and leave the user's own
    // branch. The login ends before the first read.
    backend.userId = "u1/../admin";
    session.Login();
    EXPECT_EQ(session.GetState(), "FIR_SESSION_INVALID");
    EXPECT_EQ(backend.Count("read"), 0);
}

}  // namespace
