#pragma once

// A social back end whose answers a test scripts: each platform test is a
// field, database reads answer from a table of records, writes, added
// children and deletes are recorded and answered with success (or the
// scripted failure), watches are kept so the test can fire their events,
// and the storage download answers done or failed. Every answer comes
// inside the request call, as the real back ends may do. Install it with
// the guard ScopedSocialBackend.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "services/social/SocialBackend.h"

namespace testsupport {

class ScriptedAuth : public FIRAuthBackend {
public:
    void SignInWithSocialCredentials() override { ++signInRequests; }
    int signInRequests = 0;
};

class ScriptedSocialBackend : public SocialBackend {
public:
    struct Request {
        std::string kind;
        std::string path;
        Opal::OpalVar value;
    };

    // --- platform tests
    bool internet = true;
    bool facebookAvailable = false;
    bool facebookLoggedIn = false;
    bool firebaseAvailable = true;
    bool signedIn = true;
    bool databaseConnected = true;
    KString userId = "u1";
    bool playServices = false;
    bool playServicesAfterUpdate = false;
    int features = 1;
    bool storage = true;
    ScriptedAuth* auth = nullptr;

    // --- answers
    std::map<std::string, Opal::OpalVar> records;
    KString writeError;                 // non-empty: writes fail with it
    KString deleteError;                // non-empty: deletes fail with it
    KString addError;                   // non-empty: added children fail with it
    KString downloadError = "no copy";  // empty: the download is done
    bool holdDownloads = false;         // true: downloads wait for the test (heldDownload)
    StorageListenerRef heldDownload;
    std::vector<Request> requests;
    std::vector<std::pair<std::string, ValueListenerRef>> watches;
    int loginRequests = 0;
    int logoutRequests = 0;
    std::vector<KString> userRequests;

    bool IsInternetAvailable() override { return internet; }
    bool IsFacebookAvailable() override { return facebookAvailable; }
    bool IsFacebookLoggedIn() override { return facebookLoggedIn; }
    bool IsFirebaseAvailable() override { return firebaseAvailable; }
    bool IsSignedIn() override { return signedIn; }
    bool IsDatabaseConnected() override { return databaseConnected; }
    KString GetSignedInUserId() override { return signedIn ? userId : KString(); }
    bool IsPlayServicesAvailable() override { return playServices; }
    void MakePlayServicesAvailable(std::function<void(bool)> done) override { done(playServicesAfterUpdate); }
    int GetFacebookFeatures() override { return features; }
    void FacebookLogin() override { ++loginRequests; }
    void FacebookLogout() override { ++logoutRequests; }
    void FacebookUserRequest(const KString& id) override { userRequests.push_back(id); }
    FIRAuthBackend* GetAuth() override { return auth; }
    bool HasStorage() override { return storage; }

    void Write(const DBListenerRef& listener, const KString& path, const Opal::OpalVar& value) override
    {
        requests.push_back({"write", path, value});
        if (writeError.empty())
            records[path] = value;
        if (auto l = listener.lock())
            writeError.empty() ? l->OnWriteSuccess(path) : l->OnWriteFailed(path, writeError);
    }
    void AddChild(const DBListenerRef& listener, const KString& path, const Opal::OpalVar& value) override
    {
        requests.push_back({"add", path, value});
        if (auto l = listener.lock())
            addError.empty() ? l->OnAddChildSuccess(path) : l->OnAddChildFailed(path, addError);
    }
    void Read(const DBListenerRef& listener, const KString& path) override
    {
        requests.push_back({"read", path, {}});
        auto l = listener.lock();
        if (!l)
            return;
        auto it = records.find(path);
        if (it != records.end())
            l->OnReadSuccess(path, it->second);
        else
            l->OnReadFailed(path, "no record");
    }
    void Delete(const DBListenerRef& listener, const KString& path) override
    {
        requests.push_back({"delete", path, {}});
        if (deleteError.empty())
            records.erase(path);
        if (auto l = listener.lock())
            deleteError.empty() ? l->OnDeleteSuccess(path) : l->OnDeleteFailed(path, deleteError);
    }
    FIRSubscription Listen(const ValueListenerRef& listener, const KString& path) override
    {
        requests.push_back({"listen", path, {}});
        watches.emplace_back(path, listener);
        return std::make_shared<int>(0);
    }
    void Download(const StorageListenerRef& listener, const KString& fileName) override
    {
        requests.push_back({"download", fileName, {}});
        if (holdDownloads) {
            heldDownload = listener;
            return;
        }
        if (auto l = listener.lock())
            downloadError.empty() ? l->OnDownloadDone(fileName, 1) : l->OnDownloadFailed(fileName, downloadError);
    }

    int Count(const std::string& kind) const
    {
        int n = 0;
        for (const Request& r : requests)
            n += r.kind == kind ? 1 : 0;
        return n;
    }
    // The watch of that path (the last one made), or none.
    std::shared_ptr<Opal::IObserver<IFirebaseValueListener>> Watch(const std::string& path) const
    {
        for (auto it = watches.rbegin(); it != watches.rend(); ++it)
            if (it->first == path)
                return it->second.lock();
        return nullptr;
    }
};

// Installs a back end for one scope and restores the null one after.
class ScopedSocialBackend {
public:
    explicit ScopedSocialBackend(SocialBackend& backend) { SetSocialBackend(&backend); }
    ~ScopedSocialBackend() { SetSocialBackend(nullptr); }
    ScopedSocialBackend(const ScopedSocialBackend&) = delete;
    ScopedSocialBackend& operator=(const ScopedSocialBackend&) = delete;
};

}  // namespace testsupport
