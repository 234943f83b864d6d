/*
 * Exercises the social helper through its static calls and through the callbacks a back end would
 * make, mostly by reading the captured log and the local inbox. Remote items lie under
 * users/u1/inbox; OnInboxChanged makes the helper cache them, delete them remotely and then offer
 * them to the local Inbox. Reconnecting is counted in calls of Update, so tests step through time
 * without waiting. Settings, the job queue and the page opener are shared by the whole process, so
 * they are put back around the tests that use them.
 */
#include "services/socialhelper/SocialHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/profile/ProfileManager.h"
#include "services/inbox/Inbox.h"
#include "services/social/MainThreadJobQueue.h"
#include "services/social/SocialSettings.h"
#include "services/socialdb/FIRInboxMessage.h"
#include "tests/support/game/ProfileSandbox.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/social/ScriptedSocialBackend.h"

namespace {

// RecordOpen is passed as a plain function pointer and can capture nothing, so the addresses go
// into this shared list. A test clears it before use.
std::vector<std::string>& Opened()
{
    static std::vector<std::string> opened;
    return opened;
}

bool RecordOpen(const char* address)
{
    Opened().push_back(address);
    return true;
}

TEST(SocialHelperNull, OnTheNullBackEndEverythingIsUnavailable)
{
    testsupport::ProfileSandbox sandbox;
    testsupport::LogCapture log;
    SetSocialBackend(nullptr);
    SocialHelper::Create();
    EXPECT_TRUE(log.contains("Facebook: State FB_UNAVAILABLE"));
    EXPECT_TRUE(log.contains("Firebase: State FIR_UNAVAILABLE"));
    EXPECT_EQ(log.count("SocialHelper: Firebase available F"), 1);
    EXPECT_EQ(log.count("SocialHelper: Facebook logged F"), 1);
    EXPECT_FALSE(SocialHelper::IsLoggedIn());
    // True does not mean signed in: IsLoggedIn has just returned false, and the failure shows up
    // only in the log lines below.
    EXPECT_TRUE(SocialHelper::Login());
    EXPECT_TRUE(log.contains("Google Play Services not available"));
    EXPECT_TRUE(log.contains("Google Play Services update failed"));
    EXPECT_FALSE(SocialHelper::SendLifeRequest({}));
    EXPECT_EQ(SocialHelper::FindFriend("x"), nullptr);
    SocialHelper::Destroy();
    EXPECT_EQ(SocialHelper::Get(), nullptr);
}

TEST(SocialHelperShare, ShareLinkWorksWithoutTheHelper)
{
    Opened().clear();
    SetWebPageOpener(&RecordOpen);
    SocialSettings::Reset();
    SocialSettings::SetSiteUrl("https://game.test");
    SocialHelper::ShareLink();
    ASSERT_EQ(Opened().size(), 1u);
    // With a start of 0, rfind matches at the first position or not at all, which makes this a
    // test of the beginning of the address.
    EXPECT_EQ(Opened()[0].rfind(SocialSettings::GetShareHost() + "/dialog/share?", 0), 0u);
    // The site address is percent-encoded, ':' as %3A and '/' as %2F, so that its own characters
    // do not mix with those of the query around it.
    EXPECT_NE(Opened()[0].find("href=https%3A%2F%2Fgame.test"), std::string::npos);
    SetWebPageOpener(nullptr);
    SocialSettings::Reset();
}

// Creates the helper while the scripted back end is installed and destroys it in TearDown, which
// runs before the members go, so the helper does not outlive the back end it talks to. The job
// queue is emptied first so that jobs left by an earlier test do not run in this one.
class HelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        (void)sandbox.Manager();
        SocialSettings::Reset();
        MainThreadJobQueue::Clear();
        SocialHelper::Create();
        helper = SocialHelper::Get();
    }
    void TearDown() override
    {
        SocialHelper::Destroy();
        SocialSettings::Reset();
    }

    // A remote inbox item from the sender.
    void Remote(const char* id, const char* type, const char* sender, int count = 0)
    {
        // A count of 0 adds no entry, so a test cannot use this helper to send an explicit zero.
        Opal::OpalVarMap data;
        if (count != 0)
            data["count"] = Opal::OpalVar(int32_t{count});
        OpalVarGetMap(backend.records["users/u1/inbox"])[id] = FIRInboxMessage{id, type, 0, sender, data}.ToValue();
    }
    // Writes the records before announcing the friend, because the helper looks them up from the
    // callback. For f9 and u9 it sets fb_lookup/f9 to "u9" and names the profile "Friend u9". The
    // list grows with each call, so earlier friends are announced again with the new one.
    void MakeFriend(const char* socialId, const char* uid)
    {
        backend.records[std::string("fb_lookup/") + socialId] = Opal::OpalVar(std::string(uid));
        backend.records[std::string("users/") + uid + "/profile"] =
            Opal::OpalVar(Opal::OpalVarMap{{"name", Opal::OpalVar(std::string("Friend ") + uid)}});
        friends.push_back(Opal::OpalVar(Opal::OpalVarMap{{"id", Opal::OpalVar(std::string(socialId))}}));
        helper->OnUserFriends(Opal::OpalVar(friends));
    }
    // The 1 says that something is there, not how much: tests read three items with the same call.
    void ReadRemoteInbox() { helper->OnInboxChanged(1); }

    testsupport::ProfileSandbox sandbox;
    testsupport::ScriptedSocialBackend backend;
    testsupport::ScopedSocialBackend installed{backend};
    testsupport::LogCapture log;
    SocialHelper* helper = nullptr;
    Opal::OpalVarArray friends;
};

TEST_F(HelperTest, ARemoteItemIsCachedDeletedAndThenAddedToTheLocalInbox)
{
    MakeFriend("f9", "u9");
    Remote("m1", "life_share", "u9");
    Remote("m2", "LIFE_REQUEST", "u9");
    Remote("m3", "sale", "u9");
    ReadRemoteInbox();
    // Items are deleted remotely whether or not the local inbox takes them, so the refused request
    // is among the three.
    EXPECT_EQ(backend.Count("delete"), 3);
    EXPECT_TRUE(helper->GetMessagesCache().empty());
    ASSERT_EQ(Inbox::Count(), 2);  // the request from the same sender as the share is refused by the inbox
    // The share got in ahead of the refused request, yet stands at index 1 behind the sale: the
    // latest item comes first.
    EXPECT_EQ(Inbox::GetAll()[1].type, kInboxLifeShare);
    EXPECT_EQ(Inbox::GetAll()[1].senderName, "Friend u9");
    EXPECT_TRUE(log.contains("Inbox consume: m1"));
}

TEST_F(HelperTest, CoinsAndStarsComeOnlyFromTheTrustedSenderWithinTheLimit)
{
    // No sender is trusted after the reset in SetUp, so both gifts are refused, whatever their
    // size.
    Remote("a", "coins", "stranger", 5000);
    Remote("b", "stars", "stranger", 3);
    ReadRemoteInbox();
    EXPECT_EQ(Inbox::Count(), 0);
    EXPECT_EQ(log.count("from a sender that is not trusted are refused"), 2);

    SocialSettings::SetTrustedSender("game-team");
    // Counts are brought into the range 0 to 100: 5000 becomes 100 and -40 becomes 0, so a gift
    // can never take coins or stars away.
    SocialSettings::SetMaxGift(100);
    Remote("c", "coins", "game-team", 5000);
    Remote("d", "stars", "game-team", -40);
    Remote("e", "COINS", "game-team", 10);  // exact type texts only: dropped
    ReadRemoteInbox();
    const auto all = Inbox::GetAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].type, kInboxCoins);
    EXPECT_EQ(all[1].count, 100);
    EXPECT_EQ(all[0].type, kInboxStars);
    EXPECT_EQ(all[0].count, 0);
    // Refused and dropped items leave the cache too; otherwise they would be tried again at each
    // read.
    EXPECT_TRUE(helper->GetMessagesCache().empty());
}

TEST_F(HelperTest, LivesComeOnlyFromKnownFriends)
{
    Remote("m1", "life_share", "u-stranger");
    ReadRemoteInbox();
    EXPECT_EQ(Inbox::Count(), 0);
    EXPECT_TRUE(log.contains("a life message from a sender who is no friend is refused"));
}

TEST_F(HelperTest, AnItemWhoseDeletionFailsStaysCachedAcrossARestart)
{
    backend.deleteError = "offline";
    Remote("m7", "sale", "x");
    ReadRemoteInbox();
    EXPECT_EQ(helper->GetMessagesCache().size(), 1u);
    SocialHelper::Destroy();
    backend.deleteError = "";
    // Emptied so that the item can come from nowhere but the saved cache.
    backend.records["users/u1/inbox"] = Opal::OpalVar(Opal::OpalVarMap());
    SocialHelper::Create();
    // The old pointer died with Destroy and has to be fetched again.
    helper = SocialHelper::Get();
    ASSERT_EQ(helper->GetMessagesCache().size(), 1u);
    helper->OnInboxChanged(0);  // an empty remote inbox: the cached item is consumed
    EXPECT_TRUE(helper->GetMessagesCache().empty());
    EXPECT_EQ(Inbox::Count(), 1);
}

TEST_F(HelperTest, ARefreshWithoutNetworkIsRetriedAfter300StepsWhenItIsBack)
{
    helper->Update();
    backend.internet = false;
    helper->GotFocus();
    EXPECT_EQ(log.count("Refresh connection"), 1);
    // 0 is the step from which the retry counts; -1, checked at the end, means that no retry is
    // waiting.
    EXPECT_EQ(helper->GetRetryMark(), 0);
    // The first Update after the focus is step 0, so these 299 calls cover steps 0 to 298 and the
    // retry comes on the 301st call. The network returns just before step 299 to show that its
    // return alone does not start a refresh.
    for (int i = 0; i < 299; ++i)
        helper->Update();
    backend.internet = true;
    helper->Update();  // step 299: not yet
    EXPECT_EQ(log.count("Refresh connection"), 1);
    helper->Update();  // step 300
    EXPECT_EQ(log.count("Refresh connection"), 2);
    EXPECT_EQ(helper->GetRetryMark(), -1);
}

TEST_F(HelperTest, ARefreshStillWithoutNetworkIsRetriedAfter600StepsAndClearsTheFlags)
{
    helper->Update();
    backend.internet = false;
    helper->GotFocus();
    helper->GotFocus();  // no step between: nothing
    EXPECT_EQ(log.count("Refresh connection"), 1);
    // Covers steps 0 to 599. Step 300 passes without a refresh because the network is still away;
    // step 600 refreshes regardless and drops both login flags.
    for (int i = 0; i < 600; ++i)
        helper->Update();
    EXPECT_EQ(log.count("Refresh connection"), 1);
    helper->Update();  // step 600
    EXPECT_EQ(log.count("Refresh connection"), 2);
    EXPECT_FALSE(helper->IsAuthenticatedFlag());
    EXPECT_FALSE(helper->IsLoggedInFlag());
}

TEST_F(HelperTest, AFocusBeforeAnyStepDoesNothing)
{
    helper->GotFocus();
    EXPECT_EQ(log.count("Refresh connection"), 0);
}

TEST_F(HelperTest, AuthenticationPurgesPicturesOnceUntilAnotherStateComes)
{
    helper->OnFirebaseState("FIR_UNAUTHENTICATED");  // the scripted back end starts signed in
    backend.userRequests.clear();
    helper->OnFirebaseState("FIR_AUTHENTICATED");
    helper->OnFirebaseState("FIR_AUTHENTICATED");
    EXPECT_EQ(backend.userRequests.size(), 1u);
    helper->OnFirebaseState("FIR_UNAUTHENTICATED");
    // The lower-case text counts as the same state, and the state in between has armed the purge
    // again, hence the second request.
    helper->OnFirebaseState("fir_authenticated");
    EXPECT_EQ(backend.userRequests.size(), 2u);
}

TEST_F(HelperTest, SendingLivesNeedsTheSocialLogin)
{
    // The login is tested before the recipients: an empty list is refused here and accepted once
    // logged in.
    EXPECT_FALSE(SocialHelper::SendLifeShare({}));
    backend.facebookAvailable = true;
    backend.facebookLoggedIn = true;
    EXPECT_TRUE(SocialHelper::SendLifeShare({}));
    EXPECT_TRUE(SocialHelper::SendLifeRequest({"u2", "u3"}));
    // One add per recipient: the empty list makes none, the request to u2 and u3 makes two.
    EXPECT_EQ(backend.Count("add"), 2);
    // u2 is already sent when bad/id is refused, and it is not taken back; u4 is not tried. A
    // false result can therefore mean a partly sent request.
    EXPECT_FALSE(SocialHelper::SendLifeRequest({"u2", "bad/id", "u4"}));
    EXPECT_EQ(backend.Count("add"), 3);  // stops at the first refusal
}

TEST_F(HelperTest, UserInfoOfAnotherUserOnlyLogs)
{
    helper->OnUserInfo("N", "F", "g", "en", "someone");
    EXPECT_TRUE(log.contains("Facebook: User Info someone"));
    EXPECT_EQ(ProfileManager::GetUserId(), "");
}

}  // namespace
