#pragma once

// The bridge to the social network. The platform's bridge (none on this
// platform) reports through the Post entries of FacebookObservable, from any
// thread. Called off the main thread, such an entry first posts itself to
// MainThreadJobQueue, since the observable is used on the main thread alone
// (SocialObserver.h asserts it). There the observable hands the report to
// every live observer's Post entry, which posts a job to MainThreadJobQueue,
// and the job calls the matching On operation on the main thread - unless
// the observer died in between (the job holds a weak reference).
//
// The share dialog is the one feature that works here: its address is built
// from the share host (a setting, see SocialSettings.h) and opened in the
// browser through the platform's web-page opener (http and https only).

#include <map>
#include <memory>
#include <string>

#include "engine/system/KString.h"
#include <cstdint>
#include <vector>
#include "services/social/SocialObserver.h"
#include "sources/opal/var/OpalVar.h"

// A data block the bridge hands over (a picture, say); copies share it.
using FBDataBlock = std::shared_ptr<const std::vector<uint8_t>>;

class IFBAppListener {
public:
    virtual ~IFBAppListener() = default;

    // --- notifications, on the main thread
    virtual void OnLoginEvent() {}
    virtual void OnLogoutEvent() {}
    virtual void OnLoginError(const KString& title, const KString& message)
    {
        (void)title;
        (void)message;
    }
    virtual void OnUserInfo(const KString& name, const KString& firstName, const KString& gender, const KString& locale,
                            const KString& userId)
    {
        (void)name;
        (void)firstName;
        (void)gender;
        (void)locale;
        (void)userId;
    }
    virtual void OnUserFriends(Opal::OpalVar friends) { (void)friends; }
    virtual void OnMeRequest(FBDataBlock data, int first, int second, const KString& userId)
    {
        (void)data;
        (void)first;
        (void)second;
        (void)userId;
    }
    virtual void OnReservedA() {}
    virtual void OnReservedB() {}

    // --- entries for any thread: post the notification to the main thread
    virtual void PostLoginEvent();
    virtual void PostLogoutEvent();
    virtual void PostLoginError(const KString& title, const KString& message);
    virtual void PostUserInfo(const KString& name, const KString& firstName, const KString& gender,
                              const KString& locale, const KString& userId);
    virtual void PostUserFriends(const Opal::OpalVar& friends);
    virtual void PostMeRequest(const FBDataBlock& data, int first, int second, const KString& userId);
    virtual void PostReservedA();
    virtual void PostReservedB();

    // Called once by Opal::IObserver<IFBAppListener>: the reference that
    // posted jobs hold. Without it (a bare listener) Post does nothing.
    void AttachSelf(std::weak_ptr<IFBAppListener> self) { m_self = std::move(self); }

private:
    void PostCall(std::function<void(IFBAppListener*)> call);

    std::weak_ptr<IFBAppListener> m_self;
};

// The one bridge object the platform calls: every Post entry reaches every
// live observer's Post entry.
class FacebookObservable : public Opal::IObservable<IFBAppListener> {
public:
    static FacebookObservable& Instance();

    // The feature mask AND the back end's features: on this platform the
    // share dialog (1) is supported, the in-app login (2) is not.
    static int Supports(int featureMask);

    void PostLoginEvent() override;
    void PostLogoutEvent() override;
    void PostLoginError(const KString& title, const KString& message) override;
    void PostUserInfo(const KString& name, const KString& firstName, const KString& gender, const KString& locale,
                      const KString& userId) override;
    void PostUserFriends(const Opal::OpalVar& friends) override;
    void PostMeRequest(const FBDataBlock& data, int first, int second, const KString& userId) override;
    void PostReservedA() override;
    void PostReservedB() override;

private:
    // Notifies now on the main thread, or from a job posted to it; the call
    // holds copies of the report's values.
    void NotifyOnMainThread(std::function<void(IFBAppListener*)> call);
};

// The bridge's values. The application id is set by the social helper; the
// user id ("me" until a bridge says otherwise) and picture address are the
// bridge's.
void FacebookSetAppId(const KString& appId);
KString FacebookGetAppId();
KString FacebookGetUserId();
KString FacebookGetPictureUrl();

// Percent-encodes every byte except A-Z, a-z, 0-9, '-', '_', '.' and '~'
// (upper-case hex digits).
KString UrlEncode(const KString& text);
// base + "?" key=value "&" ... in key order, values encoded; the keys are the
// program's own.
KString FacebookDialogAddress(const KString& base, const std::map<std::string, KString>& parameters);
// Opens the address through the platform's web-page opener; false (with the
// opener's log line) when it is refused.
bool FacebookOpenDialog(const KString& base, const std::map<std::string, KString>& parameters);
// The share dialog's address for the link (see FacebookShareDialog).
KString FacebookShareAddress(const KString& link);
// Opens the share dialog for the link: app_id, display=page, href=link and
// redirect_uri = the link, or the network's home page for an empty link.
bool FacebookShareDialog(const KString& link);

// What opens a web page: the platform's opener by default; tests put their
// own. Null restores the default.
using WebPageOpener = bool (*)(const char* address);
void SetWebPageOpener(WebPageOpener opener);
