/*
 * Pins down how the social services answer when no real back end is installed, which
 * SetSocialBackend(nullptr) brings about. Database and storage requests go through static calls
 * that take a weak reference to the listener, and the failure is reported through that reference.
 * The recorders turn each report into one string of path and error, so a test can compare kind,
 * order and text at once.
 */
#include "services/social/SocialBackend.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class DbRecorder : public Opal::IObserver<IFirebaseDBListener> {
public:
    void OnReadFailed(const KString& path, const KString& error) override
    {
        calls.push_back("read " + path + " " + error);
    }
    void OnWriteFailed(const KString& path, const KString& error) override
    {
        calls.push_back("write " + path + " " + error);
    }
    void OnAddChildFailed(const KString& path, const KString& error) override
    {
        calls.push_back("add " + path + " " + error);
    }
    void OnDeleteFailed(const KString& path, const KString& error) override
    {
        calls.push_back("delete " + path + " " + error);
    }
    std::vector<std::string> calls;
};

class StorageRecorder : public Opal::IObserver<IFirebaseStorageListener> {
public:
    void OnDownloadFailed(const KString& path, const KString& error) override { calls.push_back(path + " " + error); }
    std::vector<std::string> calls;
};

class ValueRecorder : public Opal::IObserver<IFirebaseValueListener> {};

TEST(NullSocialBackend, EveryDatabaseRequestFailsBeforeItReturns)
{
    SetSocialBackend(nullptr);
    DbRecorder listener;
    FIRDatabase::Read(listener.GetWeak(), "a/b");
    FIRDatabase::Write(listener.GetWeak(), "c", Opal::OpalVar(int32_t{1}));
    FIRDatabase::AddChild(listener.GetWeak(), "d", Opal::OpalVar());
    FIRDatabase::Delete(listener.GetWeak(), "e");
    // Nothing is pumped between the requests and this check, so it holds only if each failure is
    // reported from inside the call itself.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"read a/b Not Implemented", "write c Not Implemented",
                                                        "add d Not Implemented", "delete e Not Implemented"}));
}

TEST(NullSocialBackend, WatchesAreEmptyAndStorageIsNotSupported)
{
    ValueRecorder watcher;
    EXPECT_FALSE(FIRDatabase::Listen(watcher.GetWeak(), "x"));
    // Asking again for the same path gives the same empty answer; the first refusal leaves nothing
    // behind that would pass for a watch.
    EXPECT_FALSE(FIRDatabase::Listen(watcher.GetWeak(), "x"));
    StorageRecorder storage;
    FIRStorage::Download(storage.GetWeak(), "session.profile");
    EXPECT_EQ(storage.calls, std::vector<std::string>{"session.profile Firebase not supported."});
}

TEST(NullSocialBackend, ADeadListenerGetsNothing)
{
    auto listener = std::make_unique<DbRecorder>();
    // The weak reference is taken while the listener lives and outlasts it, as happens when an
    // owner goes away before its request is made.
    auto weak = listener->GetWeak();
    listener.reset();
    FIRDatabase::Read(weak, "a");  // must not touch the dead listener
    SUCCEED();
}

TEST(NullSocialBackend, PlatformTestsAnswerOnlyTheNetworkYes)
{
    SocialBackend& backend = GetSocialBackend();
    EXPECT_TRUE(backend.IsInternetAvailable());
    EXPECT_FALSE(backend.IsFacebookAvailable());
    EXPECT_FALSE(backend.IsFacebookLoggedIn());
    EXPECT_FALSE(backend.IsFirebaseAvailable());
    EXPECT_FALSE(backend.IsSignedIn());
    EXPECT_FALSE(backend.IsDatabaseConnected());
    // Code that asks for the user or the auth object must be ready for an empty id and a null
    // pointer.
    EXPECT_EQ(backend.GetSignedInUserId(), "");
    EXPECT_EQ(backend.GetAuth(), nullptr);
    EXPECT_FALSE(backend.HasStorage());
}

}  // namespace
