#pragma once

// The game's single entry to the social layer: a process-wide object made
// by Create at start-up and deleted by Destroy at exit. It owns the sign-in
// manager, a database client and the friend list, observes the social
// bridge, moves messages from the player's remote inbox into the local
// Inbox (through a cache kept in the profile blob "messages_cache", so items
// read and not yet consumed survive a restart), sends lives to friends,
// opens the share page, refreshes the sign-in when the game regains focus
// (retrying once after 300 or 600 logic steps when the network was missing)
// and pumps MainThreadJobQueue once per frame.
//
// Remote messages are outside input. Coins and stars are taken only from the
// trusted sender (a setting, SocialSettings.h; none by default), with their
// count kept within 0..the largest gift; lives only from known friends.
//
// On this platform every back-end test answers no, so of the operations
// only ShareLink reaches the outside world. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/system/KString.h"
#include "services/social/FacebookBridge.h"
#include "services/social/SocialListeners.h"
#include "services/socialdb/FIRFBManager.h"
#include "services/socialdb/FIRGameDB.h"
#include "services/socialdb/FIRGameUserFriends.h"
#include "sources/opal/shell/EventListener.h"
#include "sources/opal/var/OpalVar.h"

namespace Opal {
class ScreenWidget;
}

class SocialHelper : public Opal::EventListener,
                     public Opal::IObserver<IFBAppListener>,
                     public FIRFBManager_Listener,
                     public FIRGameDB_Listener,
                     public FIRGameUserFriends_Listener,
                     public Opal::IObserver<IFirebaseStorageListener>,
                     public Opal::IObserver<IFirebaseDBListener> {
public:
    static constexpr uint32_t kEventMask = 0x40C;
    static constexpr int kRetrySteps = 300;
    static constexpr int kRetryStepsAnyway = 600;
    static constexpr const char* kCacheBlobKey = "messages_cache";

    static void Create();
    static void Destroy();
    static SocialHelper* Get();

    // Starts the social login; see the source for the steps.
    static bool Login();
    static void Logout();
    static bool IsLoggedIn();
    // Opens the social login window on the screen, through the opener the
    // windows register (SetLoginWindowOpener).
    static void ShowFacebookLogin(Opal::ScreenWidget* owner);
    using LoginWindowOpener = void (*)(Opal::ScreenWidget* owner);
    static void SetLoginWindowOpener(LoginWindowOpener opener);
    // Opens the share dialog for the game's web site and logs the share.
    static void ShareLink();
    [[nodiscard]] static bool SendLifeRequest(const std::vector<KString>& friendIds);
    [[nodiscard]] static bool SendLifeShare(const std::vector<KString>& friendIds);
    static FIRGameUserFriends* GetFriends();
    static FIRGameUserProfile* FindFriend(const KString& uid);

    // --- events
    void GotFocus() override;
    void Update() override;
    void UpdateF(float seconds) override;
    void SystemEvent(int code) override;

    // --- the bridge
    void OnLoginEvent() override;
    void OnLogoutEvent() override;
    void OnLoginError(const KString& title, const KString& message) override;
    void OnUserInfo(const KString& name, const KString& firstName, const KString& gender, const KString& locale,
                    const KString& userId) override;
    void OnUserFriends(Opal::OpalVar friends) override;

    // --- the sign-in manager
    void OnFacebookState(KString state) override;
    void OnFirebaseState(KString state) override;
    void OnFacebookLoginOK() override;
    void OnFacebookLoginFailed(KString message) override;
    void OnFirebaseAuthOK() override;
    void OnFirebaseAuthFailed(KString message) override;

    // --- the remote inbox
    void OnInboxChanged(int32_t childCount) override;
    void OnInboxRead(bool ok, Opal::OpalVar& value) override;
    void OnInboxMessageRemoved(bool ok, const KString& messageId, const KString& error) override;

    // --- friends
    void OnFriendsComplete() override;

    // --- database results (logged)
    void OnWriteSuccess(const KString& path) override;
    void OnWriteFailed(const KString& path, const KString& error) override;
    void OnAddChildSuccess(const KString& path) override;
    void OnAddChildFailed(const KString& path, const KString& error) override;
    void OnReadSuccess(const KString& path, Opal::OpalVar value) override;
    void OnReadFailed(const KString& path, const KString& error) override;
    void OnQuerySuccess(const KString& path, Opal::OpalVar value) override;
    void OnQueryFailed(const KString& path, const KString& error) override;
    void OnDeleteSuccess(const KString& path) override;
    void OnDeleteFailed(const KString& path, const KString& error) override;

    // --- for tests
    bool IsAuthenticatedFlag() const { return m_authenticated; }
    bool IsLoggedInFlag() const { return m_loggedIn; }
    int GetRetryMark() const { return m_retryMark; }
    const Opal::OpalVarMap& GetMessagesCache() const { return m_messagesCache; }
    FIRGameDB& GetDatabase() { return *m_database; }
    FIRFBManager& GetSignIn() { return *m_signIn; }

    ~SocialHelper() override;

private:
    SocialHelper();

    [[nodiscard]] static bool SendLives(const char* type, const std::vector<KString>& friendIds);
    void Refresh();
    void LoadMessagesCache();
    void SaveMessagesCache();
    // The local inbox's type for a remote message, or 0 when it is refused.
    int32_t AcceptedType(const KString& typeText, const KString& sender) const;

    std::unique_ptr<FIRFBManager> m_signIn;
    std::unique_ptr<FIRGameDB> m_database;
    std::unique_ptr<FIRGameUserFriends> m_friends;
    Opal::OpalVarMap m_ownUser;
    Opal::OpalVarMap m_messagesCache;
    bool m_authenticated = false;
    bool m_loggedIn = false;
    int32_t m_steps = 0;
    int32_t m_retryMark = -1;
};
