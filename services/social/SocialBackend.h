#pragma once

// The remote back end of the social layer: the platform tests (network,
// social network, back end, signed-in user), the social bridge's login
// requests, and the database, storage and authentication requests. The
// managers (sign-in, database, session, profiles, friends, helper) are
// written against this interface only.
//
// This platform has no back end: the installed one is NullSocialBackend
// unless a test installs its own (tests/support/social). Null answers: the
// network is reachable; nothing else is available; database requests fail
// at once with "Not Implemented", the storage download with "Firebase not
// supported.", a watch gives an empty handle. A back end may answer inside
// the request call; a threaded one must bring its answers to the main thread
// first. Main thread only.

#include <functional>

#include "engine/system/KString.h"
#include "services/social/SocialListeners.h"

// The authentication service, when a back end has one.
class FIRAuthBackend : public Opal::IObservable<IFirebaseAuthListener> {
public:
    ~FIRAuthBackend() override = default;
    // Signs in with the social network's credentials; the outcome comes
    // through the observers.
    virtual void SignInWithSocialCredentials() = 0;
};

class SocialBackend {
public:
    virtual ~SocialBackend() = default;

    // --- platform tests
    virtual bool IsInternetAvailable() = 0;
    virtual bool IsFacebookAvailable() = 0;
    virtual bool IsFacebookLoggedIn() = 0;
    virtual bool IsFirebaseAvailable() = 0;
    virtual bool IsSignedIn() = 0;
    virtual bool IsDatabaseConnected() = 0;
    virtual KString GetSignedInUserId() = 0;
    virtual bool IsPlayServicesAvailable() = 0;
    // Asks the platform to make its services available; `done` hears the
    // outcome (possibly inside the call).
    virtual void MakePlayServicesAvailable(std::function<void(bool)> done) = 0;
    // The bridge's features (1 the share dialog, 2 the in-app login).
    virtual int GetFacebookFeatures() { return 1; }

    // --- the social bridge's requests
    virtual void FacebookLogin() = 0;
    virtual void FacebookLogout() = 0;
    virtual void FacebookUserRequest(const KString& userId) = 0;

    // --- services; none when the back end has no such service
    virtual FIRAuthBackend* GetAuth() = 0;
    virtual bool HasStorage() = 0;

    // --- requests
    virtual void Write(const DBListenerRef& listener, const KString& path, const Opal::OpalVar& value) = 0;
    virtual void AddChild(const DBListenerRef& listener, const KString& path, const Opal::OpalVar& value) = 0;
    virtual void Read(const DBListenerRef& listener, const KString& path) = 0;
    virtual void Delete(const DBListenerRef& listener, const KString& path) = 0;
    virtual FIRSubscription Listen(const ValueListenerRef& listener, const KString& path) = 0;
    virtual void Download(const StorageListenerRef& listener, const KString& fileName) = 0;
};

class NullSocialBackend : public SocialBackend {
public:
    bool IsInternetAvailable() override { return true; }
    bool IsFacebookAvailable() override { return false; }
    bool IsFacebookLoggedIn() override { return false; }
    bool IsFirebaseAvailable() override { return false; }
    bool IsSignedIn() override { return false; }
    bool IsDatabaseConnected() override { return false; }
    KString GetSignedInUserId() override { return KString(); }
    bool IsPlayServicesAvailable() override { return false; }
    void MakePlayServicesAvailable(std::function<void(bool)> done) override;
    void FacebookLogin() override {}
    void FacebookLogout() override {}
    void FacebookUserRequest(const KString& userId) override { (void)userId; }
    FIRAuthBackend* GetAuth() override { return nullptr; }
    bool HasStorage() override { return false; }
    void Write(const DBListenerRef& listener, const KString& path, const Opal::OpalVar& value) override;
    void AddChild(const DBListenerRef& listener, const KString& path, const Opal::OpalVar& value) override;
    void Read(const DBListenerRef& listener, const KString& path) override;
    void Delete(const DBListenerRef& listener, const KString& path) override;
    FIRSubscription Listen(const ValueListenerRef& listener, const KString& path) override;
    void Download(const StorageListenerRef& listener, const KString& fileName) override;
};

// The installed back end (the null one unless replaced).
SocialBackend& GetSocialBackend();
// Installs a back end (borrowed until replaced); null restores the null one.
void SetSocialBackend(SocialBackend* backend);

// The requests under the names the managers use.
namespace FIRDatabase {
void Write(const DBListenerRef& listener, const KString& path, const Opal::OpalVar& value);
void AddChild(const DBListenerRef& listener, const KString& path, const Opal::OpalVar& value);
void Read(const DBListenerRef& listener, const KString& path);
void Delete(const DBListenerRef& listener, const KString& path);
FIRSubscription Listen(const ValueListenerRef& listener, const KString& path);
}  // namespace FIRDatabase

namespace FIRStorage {
void Download(const StorageListenerRef& listener, const KString& fileName);
}
