#include "services/social/FacebookBridge.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/threads/TaskQueues.h"
#include "services/social/MainThreadJobQueue.h"
#include "services/social/SocialSettings.h"

namespace {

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

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Opened().clear();
        SetWebPageOpener(&RecordOpen);
        SocialSettings::Reset();
        FacebookSetAppId("app");
    }
    void TearDown() override
    {
        SetWebPageOpener(nullptr);
        SocialSettings::Reset();
        FacebookSetAppId("");
    }
};

TEST(UrlEncode, KeepsUnreservedAndEncodesEveryOtherByte)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"a b", "a%20b"},
        {"x&y", "x%26y"},
        {"A-z_0.9~", "A-z_0.9~"},
        {"\xC3\xA9", "%C3%A9"},  // one two-byte character: two groups
        {"/?=#%", "%2F%3F%3D%23%25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(UrlEncode(c.in), c.out);
    }
}

TEST(FacebookObservable, SupportsOnlyTheShareDialog)
{
    EXPECT_EQ(FacebookObservable::Supports(1), 1);
    EXPECT_EQ(FacebookObservable::Supports(2), 0);
    EXPECT_EQ(FacebookObservable::Supports(3), 1);
}

// Records on which thread the observable handed it the report (its Post
// entry) and on which one the report was heard.
class Hearer : public Opal::IObserver<IFBAppListener> {
public:
    void PostLoginError(const KString& title, const KString& message) override
    {
        handedOnMainThread.push_back(KSystem::isMainThread());
        IFBAppListener::PostLoginError(title, message);
    }
    void OnLoginError(const KString& title, const KString& message) override
    {
        heard.push_back(std::string(title.c_str()) + ": " + message.c_str());
        onMainThread = KSystem::isMainThread();
    }
    std::vector<std::string> heard;
    std::vector<bool> handedOnMainThread;
    bool onMainThread = false;
};

// The platform's bridge may report from any thread; the observable belongs
// to the main thread, so the report reaches it (and the observers) only when
// the main thread pumps the queue, with the report's own copies of its texts.
// The test sees the threads itself, so it holds in builds without the
// observable's thread assert too.
TEST(FacebookObservable, AReportFromAnotherThreadIsHeardOnTheMainThread)
{
    MainThreadJobQueue::Clear();
    KSystem::pumpMainThreadTasks();  // this thread becomes the main thread
    Hearer hearer;
    FacebookObservable::Instance().AddObserver(&hearer);
    std::thread([] {
        KString title("Login");
        KString message("refused");
        FacebookObservable::Instance().PostLoginError(title, message);
    }).join();
    EXPECT_TRUE(hearer.heard.empty());
    EXPECT_TRUE(hearer.handedOnMainThread.empty()) << "the observers were called from the reporting thread";
    MainThreadJobQueue::Pump();
    EXPECT_EQ(hearer.handedOnMainThread, std::vector<bool>{true});
    EXPECT_EQ(hearer.heard, std::vector<std::string>{"Login: refused"});
    EXPECT_TRUE(hearer.onMainThread);

    // On the main thread the report goes straight to the observers' posts.
    FacebookObservable::Instance().PostLoginError("Again", "now");
    EXPECT_EQ(hearer.handedOnMainThread, (std::vector<bool>{true, true}));
    EXPECT_EQ(MainThreadJobQueue::GetCount(), 1);
    MainThreadJobQueue::Pump();
    EXPECT_EQ(hearer.heard.size(), 2u);

    FacebookObservable::Instance().RemoveObserver(&hearer);
    KSystem::resetMainThreadTaskPump();
}

TEST_F(BridgeTest, ShareDialogOpensTheEncodedAddressOnTheSettingsHost)
{
    SocialSettings::SetShareHost("https://share.test");
    ASSERT_TRUE(FacebookShareDialog("https://game.test/a b"));
    ASSERT_EQ(Opened().size(), 1u);
    EXPECT_EQ(Opened()[0],
              "https://share.test/dialog/share?app_id=app&display=page&href=https%3A%2F%2Fgame.test%2Fa%20b"
              "&redirect_uri=https%3A%2F%2Fgame.test%2Fa%20b");
}

TEST_F(BridgeTest, AnEmptyLinkRedirectsToTheHomePage)
{
    SocialSettings::SetShareHost("https://share.test");
    ASSERT_TRUE(FacebookShareDialog(""));
    EXPECT_EQ(Opened()[0],
              "https://share.test/dialog/share?app_id=app&display=page&href=&redirect_uri="
              "https%3A%2F%2Fshare.test%2F");
}

TEST_F(BridgeTest, AnAppIdCannotAddParametersToTheAddress)
{
    FacebookSetAppId("1&redirect_uri=https://evil.test");
    ASSERT_TRUE(FacebookShareDialog("https://game.test"));
    EXPECT_EQ(Opened()[0].find("&redirect_uri=https://evil"), std::string::npos);
    EXPECT_NE(Opened()[0].find("app_id=1%26redirect_uri%3Dhttps%3A%2F%2Fevil.test"), std::string::npos);
}

TEST_F(BridgeTest, ThePlatformOpenerRefusesAnythingButAWebAddress)
{
    SetWebPageOpener(nullptr);  // the platform's own: never a shell
    SocialSettings::SetShareHost("file:///etc");
    EXPECT_FALSE(FacebookShareDialog("https://game.test"));
}

}  // namespace
