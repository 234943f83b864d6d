/*
 * Follows a player's profile from social id to picture, on a scripted back end and a temporary
 * cache folder. Creating a profile looks up the uid for the social id, reads that uid's record,
 * and then takes the picture from the cache or asks the downloader for it. A step that fails
 * leaves the profile ready, so a caller does not wait for ever. The later tests cover the purge of
 * the cache, the downloader used by default, and the friends list, which creates one profile for
 * each usable entry.
 */
#include "services/socialdb/FIRGameUserProfile.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "services/socialdb/FIRGameUserFriends.h"
#include "services/socialdb/URLDownloader.h"
#include "tests/support/social/ScriptedSocialBackend.h"
#include "tests/support/temp/TempFolder.h"

namespace {

constexpr long kDay = 86400;

class RecordingDownloader : public URLDownloader {
public:
    void Download(Opal::IObserver<IURLDownloadListener>* listener, KString address, KString path) override
    {
        requests.push_back(address + " -> " + path);
        // Answers within the call and through the weak reference, so a listener that is already
        // gone is left alone. No file is written, so a request never fills the cache.
        if (auto alive = listener->GetWeak().lock())
            alive->OnDownloadFailed(address, 2, "offline");
    }
    void CancelAll() override {}
    std::vector<std::string> requests;
};

// Makes a cache file of a given age in seconds; a negative age dates it in the future. The time is
// set after the writing, since writing would set it to now.
void Touch(const std::string& path, long ageSeconds)
{
    std::ofstream(path) << "picture";
    const time_t when = std::time(nullptr) - ageSeconds;
    struct timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
}

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(cache);
        FIRGameUserProfile::SetCacheFolderOverride(cache);
        URLDownloader::SetInstance(&downloader);
        // The records form a chain: f1 leads to u7, and u7 to the name, score and picture address.
        backend.records["fb_lookup/f1"] = Opal::OpalVar(std::string("u7"));
        backend.records["users/u7/profile"] =
            Opal::OpalVar(Opal::OpalVarMap{{"name", Opal::OpalVar(std::string("Ann"))},
                                           {"highscore", Opal::OpalVar(int32_t{57})},
                                           {"picture_url", Opal::OpalVar(std::string("https://pics.test/u7"))}});
    }
    void TearDown() override
    {
        // The downloader is a member of the fixture, so the global pointer to it has to be cleared
        // before it is destroyed.
        URLDownloader::SetInstance(nullptr);
        FIRGameUserProfile::SetCacheFolderOverride("");
    }

    TempFolder temp{"social"};
    std::string cache = temp / "pics";
    RecordingDownloader downloader;
    testsupport::ScriptedSocialBackend backend;
    // Declared after the back end it installs, so it is destroyed first and the back end is never
    // left installed after its end.
    testsupport::ScopedSocialBackend installed{backend};
};

TEST_F(ProfileTest, APictureSixDaysOldIsTakenFromTheCacheAndOneEightDaysOldIsFetchedAgain)
{
    Touch(cache + "/u7", 6 * kDay);
    // The caller owns the profile that Create returns. The picture is looked for under the uid,
    // u7, not under the social id.
    std::unique_ptr<FIRGameUserProfile> fresh(FIRGameUserProfile::Create("f1"));
    EXPECT_TRUE(downloader.requests.empty());
    EXPECT_EQ(fresh->GetName(), "Ann");
    EXPECT_EQ(fresh->GetHighscore(), 57);

    Touch(cache + "/u7", 8 * kDay);
    std::unique_ptr<FIRGameUserProfile> old(FIRGameUserProfile::Create("f1"));
    ASSERT_EQ(downloader.requests.size(), 1u);
    EXPECT_EQ(downloader.requests[0], "https://pics.test/u7 -> " + cache + "/u7");
    EXPECT_TRUE(old->IsReady());  // the failed download cleared the address
}

TEST_F(ProfileTest, AMissingCacheFileCountsAsOld)
{
    std::unique_ptr<FIRGameUserProfile> profile(FIRGameUserProfile::Create("f1"));
    EXPECT_EQ(downloader.requests.size(), 1u);
}

TEST_F(ProfileTest, AnAnsweredIdThatIsNoPathSegmentResetsTheProfile)
{
    // The answered id would become a file name in the cache, so it is held to the same rule as ids
    // given by a caller.
    backend.records["fb_lookup/f1"] = Opal::OpalVar(std::string("../../etc/passwd"));
    std::unique_ptr<FIRGameUserProfile> profile(FIRGameUserProfile::Create("f1"));
    EXPECT_EQ(profile->GetUid(), "");
    EXPECT_TRUE(profile->IsReady());
    EXPECT_TRUE(downloader.requests.empty());
    EXPECT_EQ(FIRGameUserProfile::GetPicturePath("../x"), "");
    EXPECT_EQ(FIRGameUserProfile::GetPicturePath("u7"), cache + "/u7");
}

TEST_F(ProfileTest, AFailedLookUpLeavesAnEmptyReadyProfile)
{
    // No look-up record exists for this id, so the first step fails and the reset clears the
    // social id too.
    std::unique_ptr<FIRGameUserProfile> profile(FIRGameUserProfile::Create("nobody"));
    EXPECT_EQ(profile->GetSocialId(), "");
    EXPECT_TRUE(profile->IsReady());
    std::unique_ptr<FIRGameUserProfile> blank(FIRGameUserProfile::Create(""));
    EXPECT_TRUE(blank->IsReady());
}

TEST_F(ProfileTest, ThePurgeDeletesOnlyOldRegularFilesItCouldHaveWritten)
{
    Touch(cache + "/old", 8 * kDay);
    // A date eight days ahead counts as old; otherwise such a file would stay until well after
    // that date had come.
    Touch(cache + "/future", -8 * kDay);
    Touch(cache + "/recent", 1 * kDay);
    // The blanks make this an invalid id, so no picture could have been stored under the name, and
    // the purge leaves it however old it is.
    Touch(cache + "/not an id", 8 * kDay);
    std::filesystem::create_directories(cache + "/folder");
    Touch(temp / "outside", 8 * kDay);
    // The link has a valid name and an old target, so a check that followed it would take it for
    // an old picture.
    ASSERT_EQ(symlink((temp / "outside").c_str(), (cache + "/link").c_str()), 0);
    FIRGameUserProfile::PurgePictureCache();
    EXPECT_FALSE(std::filesystem::exists(cache + "/old"));
    EXPECT_FALSE(std::filesystem::exists(cache + "/future"));
    EXPECT_TRUE(std::filesystem::exists(cache + "/recent"));
    EXPECT_TRUE(std::filesystem::exists(cache + "/not an id"));
    EXPECT_TRUE(std::filesystem::exists(cache + "/folder"));
    // Looks at the link itself, whereas exists would follow it to the target.
    EXPECT_TRUE(std::filesystem::is_symlink(cache + "/link"));
    EXPECT_TRUE(std::filesystem::exists(temp / "outside"));
}

TEST(FIRGameUserProfileNull, ANullBackEndResetsAtTheFirstStep)
{
    SetSocialBackend(nullptr);
    std::unique_ptr<FIRGameUserProfile> profile(FIRGameUserProfile::Create("f1"));
    EXPECT_TRUE(profile->IsReady());
    EXPECT_EQ(profile->GetName(), "");
}

TEST(URLDownloaderNull, AnswersAtOnceWithCode2)
{
    struct Listener : Opal::IObserver<IURLDownloadListener> {
        void OnDownloadFailed(const KString& a, int code, const KString& m) override
        {
            text = a + " " + std::to_string(code) + " " + m;
        }
        std::string text;
    } listener;
    URLDownloader::Instance()->Download(&listener, "https://x.test/p", "/tmp/none");
    // Read straight after the call, so the listener has to be answered before Download returns.
    EXPECT_EQ(listener.text, "https://x.test/p 2 URL Downloading not implemented.");
}

class Complete : public FIRGameUserFriends_Listener {
public:
    void OnFriendsComplete() override { ++count; }
    int count = 0;
};

TEST_F(ProfileTest, FriendsLoadInOrderAndCompleteOnce)
{
    Opal::OpalVarArray list;
    list.push_back(Opal::OpalVar(Opal::OpalVarMap{{"id", Opal::OpalVar(std::string("f1"))}}));
    // An entry without an id gives no profile, so three entries make two profiles.
    list.push_back(Opal::OpalVar(Opal::OpalVarMap{{"name", Opal::OpalVar(std::string("no id"))}}));
    list.push_back(Opal::OpalVar(Opal::OpalVarMap{{"id", Opal::OpalVar(std::string("f2"))}}));
    FIRGameUserFriends friends;
    Complete listener;
    friends.SetListener(&listener);
    friends.Load(Opal::OpalVar(list));
    ASSERT_EQ(friends.GetProfiles().size(), 2u);
    EXPECT_EQ(friends.GetProfiles()[0]->GetUid(), "u7");
    // The answers have already come, but the list finds out that it is complete in Update, not in
    // Load.
    EXPECT_EQ(friends.GetState(), FIRGameUserFriends::kLoading);
    friends.Load(Opal::OpalVar(Opal::OpalVarArray()));  // ignored while loading
    EXPECT_EQ(friends.GetProfiles().size(), 2u);
    friends.Update();
    // The second update must not report again, as the list is no longer loading.
    friends.Update();
    EXPECT_EQ(listener.count, 1);
    friends.Load(Opal::OpalVar(Opal::OpalVarArray()));
    EXPECT_TRUE(friends.GetProfiles().empty());
    // With nothing to wait for, an empty list replaces the old one and is complete without an
    // update.
    EXPECT_EQ(friends.GetState(), FIRGameUserFriends::kComplete);
}

}  // namespace
