/*
 * Carries reports from the social network to the observers on the main thread, and builds and
 * opens the share dialog's address. A report takes up to two hops through MainThreadJobQueue:
 * FacebookObservable first gets itself onto the main thread and calls each observer's Post entry,
 * and that entry queues the On call. The On call therefore runs from the queue's pump even when
 * the report began on the main thread. The dialog half is separate: it joins a base address and
 * encoded parameters, then passes the result to a replaceable opener.
 */
#include "services/social/FacebookBridge.h"

#include <mutex>

#include "engine/os/KSystem.h"
#include "engine/system/VeltraAssert.h"
#include "engine/threads/TaskQueues.h"
#include "services/social/MainThreadJobQueue.h"
#include "services/social/SocialBackend.h"
#include "services/social/SocialSettings.h"

namespace {

// Guards g_appId, which is set and read through the two functions below.
std::mutex g_valuesLock;
KString g_appId;
const char* const kUserId = "me";

WebPageOpener g_opener = nullptr;

// Gives the platform call the signature of a WebPageOpener, so it can stand in when none is set.
bool OpenWithPlatform(const char* address)
{
    return KSystem::openWithShell(address, true);
}

}  // namespace

// ---- IFBAppListener: posting to the main thread

void IFBAppListener::PostCall(std::function<void(IFBAppListener*)> call)
{
    // The reference is expired both when AttachSelf was never called and when the listener is
    // already being destroyed; either way nothing is queued.
    if (m_self.expired())
        return;
    // The job captures the weak reference and not this, so a waiting job neither keeps the
    // listener alive nor touches a dead one.
    MainThreadJobQueue::Post([self = m_self, call = std::move(call)] {
        // The shared pointer holds the listener alive until the call returns, even if its last
        // other owner lets go meanwhile.
        if (std::shared_ptr<IFBAppListener> listener = self.lock())
            call(listener.get());
    });
}

void IFBAppListener::PostLoginEvent()
{
    PostCall([](IFBAppListener* l) { l->OnLoginEvent(); });
}

void IFBAppListener::PostLogoutEvent()
{
    PostCall([](IFBAppListener* l) { l->OnLogoutEvent(); });
}

void IFBAppListener::PostLoginError(const KString& title, const KString& message)
{
    PostCall([title, message](IFBAppListener* l) { l->OnLoginError(title, message); });
}

// The closure copies all the texts, because the caller's references may be gone by the time the
// job runs.
void IFBAppListener::PostUserInfo(const KString& name, const KString& firstName, const KString& gender,
                                  const KString& locale, const KString& userId)
{
    PostCall([=](IFBAppListener* l) { l->OnUserInfo(name, firstName, gender, locale, userId); });
}

void IFBAppListener::PostUserFriends(const Opal::OpalVar& friends)
{
    PostCall([friends](IFBAppListener* l) { l->OnUserFriends(friends); });
}

void IFBAppListener::PostMeRequest(const FBDataBlock& data, int first, int second, const KString& userId)
{
    // The job keeps its own share of the block until it runs.
    PostCall([data, first, second, userId](IFBAppListener* l) { l->OnMeRequest(data, first, second, userId); });
}

void IFBAppListener::PostReservedA()
{
    PostCall([](IFBAppListener* l) { l->OnReservedA(); });
}

void IFBAppListener::PostReservedB()
{
    PostCall([](IFBAppListener* l) { l->OnReservedB(); });
}

// ---- FacebookObservable

FacebookObservable& FacebookObservable::Instance()
{
    static FacebookObservable bridge;
    return bridge;
}

// Returns the bits both sides share, not a plain yes or no: mask 3 against a back end that offers
// only 1 gives 1.
int FacebookObservable::Supports(int featureMask)
{
    return featureMask & GetSocialBackend().GetFacebookFeatures();
}

// Reports from other threads keep their order among themselves, but one made on the main thread
// skips the first hop and can arrive ahead of an earlier one still waiting in the queue.
void FacebookObservable::NotifyOnMainThread(std::function<void(IFBAppListener*)> call)
{
    if (KSystem::isMainThread()) {
        NotifyObservers(call);
        return;
    }
    // Holds a plain this, which is sound for the object from Instance(), a static that lives until
    // the program exits. The report's values travel inside the call as copies.
    MainThreadJobQueue::Post([this, call = std::move(call)] {
        VELTRA_ASSERT(KSystem::isMainThread(), "the observable is notified on the main thread alone");
        NotifyObservers(call);
    });
}

void FacebookObservable::PostLoginEvent()
{
    NotifyOnMainThread([](IFBAppListener* o) { o->PostLoginEvent(); });
}

void FacebookObservable::PostLogoutEvent()
{
    NotifyOnMainThread([](IFBAppListener* o) { o->PostLogoutEvent(); });
}

void FacebookObservable::PostLoginError(const KString& title, const KString& message)
{
    NotifyOnMainThread([=](IFBAppListener* o) { o->PostLoginError(title, message); });
}

void FacebookObservable::PostUserInfo(const KString& name, const KString& firstName, const KString& gender,
                                      const KString& locale, const KString& userId)
{
    NotifyOnMainThread([=](IFBAppListener* o) { o->PostUserInfo(name, firstName, gender, locale, userId); });
}

void FacebookObservable::PostUserFriends(const Opal::OpalVar& friends)
{
    NotifyOnMainThread([=](IFBAppListener* o) { o->PostUserFriends(friends); });
}

void FacebookObservable::PostMeRequest(const FBDataBlock& data, int first, int second, const KString& userId)
{
    NotifyOnMainThread([=](IFBAppListener* o) { o->PostMeRequest(data, first, second, userId); });
}

void FacebookObservable::PostReservedA()
{
    NotifyOnMainThread([](IFBAppListener* o) { o->PostReservedA(); });
}

void FacebookObservable::PostReservedB()
{
    NotifyOnMainThread([](IFBAppListener* o) { o->PostReservedB(); });
}

// ---- the bridge's values

void FacebookSetAppId(const KString& appId)
{
    std::lock_guard<std::mutex> guard(g_valuesLock);
    g_appId = appId;
}

KString FacebookGetAppId()
{
    // Returns a copy made under the lock, so the caller can use it while another thread sets a new
    // id.
    std::lock_guard<std::mutex> guard(g_valuesLock);
    return g_appId;
}

KString FacebookGetUserId()
{
    return kUserId;
}

KString FacebookGetPictureUrl()
{
    return KString();
}

// ---- the share dialog

KString UrlEncode(const KString& text)
{
    static const char* const kHex = "0123456789ABCDEF";
    KString out;
    out.reserve(text.size());
    // Bytes are taken as unsigned, so one above 127 gives a valid index into the hex digits. Each
    // byte of a multi-byte character is encoded by itself.
    for (unsigned char c : static_cast<const std::string&>(text)) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // The high four bits come first, then the low four: '/' is 0x2F and becomes %2F, a
            // space is 0x20 and becomes %20.
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// The base must not contain a '?' already, since the first parameter always adds one. Base B with
// a = "x y" and b = "1" gives B?a=x%20y&b=1; with no parameters the base comes back unchanged.
KString FacebookDialogAddress(const KString& base, const std::map<std::string, KString>& parameters)
{
    KString address = base;
    bool first = true;
    for (const auto& [key, value] : parameters) {
        address += first ? "?" : "&";
        first = false;
        address += key;
        address += "=";
        address += UrlEncode(value);
    }
    return address;
}

bool FacebookOpenDialog(const KString& base, const std::map<std::string, KString>& parameters)
{
    const KString address = FacebookDialogAddress(base, parameters);
    WebPageOpener opener = g_opener != nullptr ? g_opener : &OpenWithPlatform;
    // The pointer is valid only during this call, as the address is a local; an opener that needs
    // it longer has to copy it.
    return opener(address.c_str());
}

KString FacebookShareAddress(const KString& link)
{
    const KString host = SocialSettings::GetShareHost();
    std::map<std::string, KString> parameters;
    parameters["app_id"] = FacebookGetAppId();
    parameters["display"] = "page";
    parameters["href"] = link;
    // An empty link still sends an empty href, but the redirect needs a real page and falls back
    // to the host's root.
    parameters["redirect_uri"] = link.empty() ? KString(host + "/") : link;
    return FacebookDialogAddress(host + "/dialog/share", parameters);
}

// Chooses the opener as FacebookOpenDialog does, but passes an address that is already complete;
// sending it through there would build the query a second time.
bool FacebookShareDialog(const KString& link)
{
    const KString address = FacebookShareAddress(link);
    WebPageOpener opener = g_opener != nullptr ? g_opener : &OpenWithPlatform;
    return opener(address.c_str());
}

void SetWebPageOpener(WebPageOpener opener)
{
    g_opener = opener;
}
