/*
 * Owns the single social helper and connects sign-in, database, friend list and profile. Create
 * builds the object and then attaches it as listener; Destroy detaches it before deleting it. The
 * sign-in callbacks keep two flags, and a player counts as logged in when both are set. A remote
 * message is read, stored in the cache in the profile, deleted remotely, and handed to the Inbox
 * when the deletion is confirmed, so that one message is granted once.
 */
#include "services/socialhelper/SocialHelper.h"

#include <algorithm>

#include "engine/system/VeltraAssert.h"
#include "engine/threads/KSysPendingStrings.h"
#include "engine/threads/TaskQueues.h"
#include "services/gamedata/PlayerProfile.h"
#include "services/gamefront/GameAnalytics.h"
#include "services/inbox/Inbox.h"
#include "services/social/MainThreadJobQueue.h"
#include "services/social/SocialBackend.h"
#include "services/social/SocialPaths.h"
#include "services/social/SocialSettings.h"
#include "services/socialdb/FIRInboxMessage.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/LayoutServices.h"
#include "sources/opal/var/JSONWriter.h"
#include "sources/opal/var/UBJSON.h"

namespace {

// Null before Create and after Destroy, so code that can run outside that span tests it first.
SocialHelper* g_helper = nullptr;
// Kept apart from the helper, so it can be set before Create and outlives Destroy.
SocialHelper::LoginWindowOpener g_loginOpener = nullptr;

const char* TF(bool value)
{
    return value ? "T" : "F";
}

bool SameAscii(const KString& a, const char* b)
{
    return KString::compareNoCaseAscii(a.c_str(), b) == 0;
}

// The settings the application properties may replace.
void LoadSettings()
{
    const Opal::Properties* properties = Opal::GetAppProperties();
    if (properties == nullptr)
        return;
    // Pairs each property name with its setter. A property that is absent or empty leaves the
    // present setting in place.
    const struct {
        const char* name;
        void (*set)(const KString&);
    } texts[] = {
        {"social_app_id", &SocialSettings::SetAppId},
        {"social_share_host", &SocialSettings::SetShareHost},
        {"social_site_url", &SocialSettings::SetSiteUrl},
        {"social_trusted_sender", &SocialSettings::SetTrustedSender},
    };
    for (const auto& text : texts) {
        const KString value = properties->GetStringOr(text.name, "");
        if (!value.empty())
            text.set(value);
    }
    const KString maxGift = properties->GetStringOr("social_max_gift", "");
    int value = 0;
    // Text that does not parse as a whole number is ignored and the present limit stays.
    if (!maxGift.empty() && maxGift.toInt(&value))
        SocialSettings::SetMaxGift(value);
}

void LogJson(const Opal::OpalVar& value)
{
    const Opal::Buffer json = Opal::OpalVarToJSONBuffer(value);
    // Copied by length, so the text is terminated for printing whether or not the buffer is. It is
    // printed through "%s", so percent signs in the data are not taken as formats.
    const std::string text(reinterpret_cast<const char*>(json.GetData()), static_cast<std::size_t>(json.GetDataSize()));
    Opal::LogPrintf("%s", text.c_str());
}

}  // namespace

// ---- life cycle

SocialHelper::SocialHelper()
    : Opal::EventListener(kEventMask),
      m_signIn(std::make_unique<FIRFBManager>()),
      m_database(std::make_unique<FIRGameDB>()),
      m_friends(std::make_unique<FIRGameUserFriends>())
{}

SocialHelper::~SocialHelper() = default;

SocialHelper* SocialHelper::Get()
{
    return g_helper;
}

void SocialHelper::Create()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the social helper is used on the main thread only");
    if (g_helper != nullptr)
        return;
    // Must come before the app id is passed on below, since the properties may replace it.
    LoadSettings();
    // Set before anything is attached, because callbacks such as the name lookup reach the object
    // through this pointer.
    g_helper = new SocialHelper();
    // Loaded before the listeners are set. An inbox answer that came first would meet an empty
    // cache and save it over the messages kept in the profile.
    g_helper->LoadMessagesCache();
    g_helper->m_database->SetListener(g_helper);
    g_helper->m_friends->SetListener(g_helper);
    g_helper->m_signIn->SetListener(g_helper);
    // The class is an observer of several kinds, so the cast picks the base that is registered.
    // Destroy uses the same cast to remove the same pointer.
    FacebookObservable::Instance().AddObserver(static_cast<Opal::IObserver<IFBAppListener>*>(g_helper));
    FacebookSetAppId(SocialSettings::GetAppId());
    // Captures nothing and goes through FindFriend, which copes with a missing helper; a stranger
    // gets an empty name.
    Inbox::SetNameLookup([](const KString& uid) {
        FIRGameUserProfile* profile = FindFriend(uid);
        return profile != nullptr ? profile->GetName() : KString();
    });
    FIRFBManager& signIn = *g_helper->m_signIn;
    Opal::LogPrintf("SocialHelper: Firebase available %s", TF(signIn.IsFacebookAvailable()));
    Opal::LogPrintf("SocialHelper: Firebase authenticated %s", TF(signIn.IsFacebookLoggedIn()));
    Opal::LogPrintf("SocialHelper: Facebook available %s", TF(signIn.IsFacebookAvailable()));
    Opal::LogPrintf("SocialHelper: Facebook logged %s", TF(signIn.IsFacebookAvailable()));
}

void SocialHelper::Destroy()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the social helper is used on the main thread only");
    if (g_helper == nullptr)
        return;
    // Every source of callbacks is detached before the object is deleted, so none of them keeps a
    // pointer to it.
    FacebookObservable::Instance().RemoveObserver(static_cast<Opal::IObserver<IFBAppListener>*>(g_helper));
    g_helper->m_signIn->SetListener(nullptr);
    g_helper->m_database->SetListener(nullptr);
    g_helper->m_friends->SetListener(nullptr);
    Inbox::SetNameLookup(nullptr);
    delete g_helper;
    g_helper = nullptr;
}

// ---- static operations

bool SocialHelper::Login()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the social helper is used on the main thread only");
    // True means that a login or an update of Play Services has been started, not that the player
    // is logged in; the outcome arrives through the callbacks.
    if (g_helper != nullptr && g_helper->m_signIn->IsFacebookAvailable()) {
        g_helper->m_signIn->Login();
        return true;
    }
    SocialBackend& backend = GetSocialBackend();
    // Play Services are present, so there is nothing to update and no way to offer a login.
    if (backend.IsPlayServicesAvailable())
        return false;
    Opal::LogPrintf("Google Play Services not available");
    backend.MakePlayServicesAvailable([](bool available) {
        if (!available) {
            Opal::LogPrintf("Google Play Services update failed");
            return;
        }
        Opal::LogPrintf("Google Play Services available");
        // The answer can come after Destroy, so the helper is looked up again instead of being
        // captured.
        if (g_helper != nullptr)
            g_helper->m_signIn->Login();
    });
    return true;
}

void SocialHelper::Logout()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the social helper is used on the main thread only");
    if (g_helper != nullptr)
        g_helper->m_signIn->Logout();
}

bool SocialHelper::IsLoggedIn()
{
    // Firebase must have accepted the player and Facebook must be logged in; either alone is not
    // enough.
    return g_helper != nullptr && g_helper->m_authenticated && g_helper->m_loggedIn;
}

void SocialHelper::SetLoginWindowOpener(LoginWindowOpener opener)
{
    g_loginOpener = opener;
}

void SocialHelper::ShowFacebookLogin(Opal::ScreenWidget* owner)
{
    if (g_loginOpener == nullptr) {
        Opal::LogPrintf("WARNING: SocialHelper: no social login window is registered");
        return;
    }
    g_loginOpener(owner);
}

void SocialHelper::ShareLink()
{
    if (FacebookObservable::Supports(1) == 0)
        return;
    (void)FacebookShareDialog(SocialSettings::GetSiteUrl());
    // The result of the dialog is not used, so the share is counted when the dialog is requested,
    // whatever the player does in it.
    GameAnalytics::LogFacebookShare();
}

// Sends one message per friend and stops at the first that cannot be sent; those before it stay
// sent. An empty list gives true while the player is logged in.
bool SocialHelper::SendLives(const char* type, const std::vector<KString>& friendIds)
{
    if (g_helper == nullptr || !g_helper->m_signIn->IsFacebookLoggedIn())
        return false;
    for (const KString& id : friendIds) {
        // The data map is empty, so the receiver finds no "count" and books the life message with
        // amount 0.
        const Opal::OpalVar message = FIRInboxMessage::MakeValue(type, Opal::OpalVarMap());
        if (g_helper->m_database->SendInboxMessage(id, message) == 0)
            return false;
    }
    return true;
}

bool SocialHelper::SendLifeRequest(const std::vector<KString>& friendIds)
{
    return SendLives("life_request", friendIds);
}

bool SocialHelper::SendLifeShare(const std::vector<KString>& friendIds)
{
    return SendLives("life_share", friendIds);
}

FIRGameUserFriends* SocialHelper::GetFriends()
{
    return g_helper != nullptr ? g_helper->m_friends.get() : nullptr;
}

// Linear search in the friend list. The result is borrowed from that list and must not be kept
// beyond a change to it; null means no such friend or no helper.
FIRGameUserProfile* SocialHelper::FindFriend(const KString& uid)
{
    if (g_helper == nullptr)
        return nullptr;
    for (const auto& profile : g_helper->m_friends->GetProfiles())
        if (profile->GetUid() == uid)
            return profile.get();
    return nullptr;
}

// ---- focus and steps

void SocialHelper::Refresh()
{
    Opal::LogPrintf("Refresh connection");
    // Online, the flags are left to the sign-in callbacks. Offline, they are cleared at once, so
    // IsLoggedIn turns false without waiting for an answer.
    if (GetSocialBackend().IsInternetAvailable()) {
        m_signIn->Refresh();
    } else {
        m_authenticated = false;
        m_loggedIn = false;
    }
}

void SocialHelper::GotFocus()
{
    // No Update has run since the last focus, so a repeated focus event does not refresh again.
    if (m_steps == 0)
        return;
    Refresh();
    m_steps = 0;
    // Arms the retry in Update. The counter was just reset, so the mark is 0 and the waiting time
    // counts from this focus event.
    if (!GetSocialBackend().IsInternetAvailable())
        m_retryMark = m_steps;
}

void SocialHelper::Update()
{
    // A negative mark means that no retry is waiting.
    if (m_retryMark >= 0) {
        // The network is asked at one step, kRetrySteps after the mark. If it is still down then,
        // the next attempt comes at kRetryStepsAnyway and does not depend on it.
        const bool networkBack = m_steps == m_retryMark + kRetrySteps && GetSocialBackend().IsInternetAvailable();
        if (networkBack || m_steps == m_retryMark + kRetryStepsAnyway) {
            // Cleared so that one loss of the network leads to one retry; the next focus event
            // without network arms it again.
            m_retryMark = -1;
            Refresh();
        }
    }
    ++m_steps;
}

void SocialHelper::UpdateF(float seconds)
{
    (void)seconds;
    MainThreadJobQueue::Pump();
    m_friends->Update();
}

void SocialHelper::SystemEvent(int code)
{
    if (code != 2 || !KSysPendingStrings::hasPending())
        return;
    bool first = true;
    // The predicate accepts its first call and refuses the rest, so one waiting string is dropped
    // per event: of three, two remain.
    KSysPendingStrings::removeIf([&first](const KString&) {
        const bool take = first;
        first = false;
        return take;
    });
}

// ---- the bridge

void SocialHelper::OnLoginEvent()
{
    Opal::LogPrintf("Facebook: Login Event");
}

void SocialHelper::OnLogoutEvent()
{
    m_loggedIn = false;
    Opal::LogPrintf("Facebook: Logout Event");
}

void SocialHelper::OnLoginError(const KString& title, const KString& message)
{
    (void)title;
    m_loggedIn = false;
    Opal::LogPrintf("Facebook: Login Error %s", message.c_str());
}

void SocialHelper::OnUserInfo(const KString& name, const KString& firstName, const KString& gender,
                              const KString& locale, const KString& userId)
{
    Opal::LogPrintf("Facebook: User Info %s", userId.c_str());
    // The answer to the request for "me", which OnFirebaseState sends, describes the player;
    // information about others is not kept here.
    if (!SameAscii(userId, "me"))
        return;
    m_ownUser["name"] = Opal::OpalVar(std::string(name));
    m_ownUser["first_name"] = Opal::OpalVar(std::string(firstName));
    m_ownUser["locale"] = Opal::OpalVar(std::string(locale));
    m_ownUser["gender"] = Opal::OpalVar(std::string(gender));
    // The user id passed in is just the word "me", so the real one is asked for.
    m_ownUser["fb_uid"] = Opal::OpalVar(std::string(FacebookGetUserId()));
    m_ownUser["picture_url"] = Opal::OpalVar(std::string(FacebookGetPictureUrl()));
    m_ownUser["game_level"] = Opal::OpalVar(int32_t{PlayerData::Get(PlayerProfile::Value::GameLevel)});
    m_ownUser["game_coins"] = Opal::OpalVar(int32_t{PlayerData::Get(PlayerProfile::Value::Coins)});
    // What follows links the profile to the signed-in user and is done once: a profile that has a
    // user id keeps it, which lets the session check recognise another player's profile.
    if (!m_signIn->IsFacebookLoggedIn() || !PlayerData::GetUserId().empty())
        return;
    const KString signedIn = GetSocialBackend().GetSignedInUserId();
    PlayerData::SetUserId(signedIn);
    GameAnalytics::LogFacebookConnected();
    const KString socialId = FacebookGetUserId();
    if (socialId.empty() || signedIn.empty())
        return;
    const KString path = SocialPaths::SocialLookup(socialId);
    // Stores the game's user id under the social id, so that the one can be looked up by the
    // other.
    if (!path.empty())
        FIRDatabase::Write(Opal::IObserver<IFirebaseDBListener>::GetWeak(), path, Opal::OpalVar(std::string(signedIn)));
}

void SocialHelper::OnUserFriends(Opal::OpalVar friends)
{
    Opal::LogPrintf("Facebook: User Friends");
    m_friends->SetListener(this);
    m_friends->Load(friends);
}

// ---- the sign-in manager

void SocialHelper::OnFacebookState(KString state)
{
    Opal::LogPrintf("Facebook: State %s", state.c_str());
    // Any other state, including those in between, clears the flag.
    m_loggedIn = SameAscii(state, "FB_LOGGED_IN");
}

void SocialHelper::OnFirebaseState(KString state)
{
    Opal::LogPrintf("Firebase: State %s", state.c_str());
    if (!SameAscii(state, "FIR_AUTHENTICATED")) {
        m_authenticated = false;
        return;
    }
    // The same state may be reported again. The cache purge and the user request belong to the
    // change from signed out to signed in.
    if (m_authenticated)
        return;
    m_authenticated = true;
    FIRGameUserProfile::PurgePictureCache();
    GetSocialBackend().FacebookUserRequest("me");
}

void SocialHelper::OnFacebookLoginOK()
{
    Opal::LogPrintf("Facebook: Login OK");
}

void SocialHelper::OnFacebookLoginFailed(KString message)
{
    Opal::LogPrintf("Facebook: %s", message.c_str());
    m_loggedIn = false;
}

void SocialHelper::OnFirebaseAuthOK()
{
    Opal::LogPrintf("Firebase: Auth OK");
}

void SocialHelper::OnFirebaseAuthFailed(KString message)
{
    Opal::LogPrintf("Firebase: Auth Failed %s", message.c_str());
    m_authenticated = false;
}

// ---- the remote inbox

void SocialHelper::OnInboxChanged(int32_t childCount)
{
    (void)childCount;
    // The count is not used; the whole inbox is read and the cache sorts out what is new.
    m_database->ReadInbox();
}

void SocialHelper::OnInboxRead(bool ok, Opal::OpalVar& value)
{
    if (!ok)
        return;
    if (const Opal::OpalVarMap* inbox = value.MapOrNull()) {
        for (const FIRInboxMessage& message : FIRInboxMessage::ParseList(*inbox)) {
            // Already taken over, with its deletion still unconfirmed. The stored copy stays as it
            // is.
            if (m_messagesCache.find(message.id) != m_messagesCache.end())
                continue;
            m_messagesCache[message.id] = message.ToValue();
            // Saved before the deletion is requested. If the game ends in between, the message is
            // still in the profile and its deletion is requested after a later read.
            SaveMessagesCache();
            Opal::LogPrintf("Inbox item: %s %s", message.id.c_str(), message.type.c_str());
        }
    }
    // The keys are copied first, because a deletion may be answered at once and
    // OnInboxMessageRemoved then erases from the map that would be walked.
    std::vector<KString> keys;
    for (const auto& entry : m_messagesCache)
        keys.push_back(entry.first);
    // Covers the whole cache and not just the new messages, so deletions that failed earlier or in
    // a former run are tried again, even if the inbox read was empty.
    for (const KString& key : keys)
        m_database->DeleteInboxMessage(key);
}

// Turns the type text into an inbox type, or 0 when the text is unknown or the sender may not send
// it. The two life texts match in any ASCII case, the others must match exactly.
int32_t SocialHelper::AcceptedType(const KString& typeText, const KString& sender) const
{
    int32_t type = 0;
    if (SameAscii(typeText, "life_request"))
        type = kInboxLifeRequest;
    else if (SameAscii(typeText, "life_share"))
        type = kInboxLifeShare;
    else if (typeText == "coins")
        type = kInboxCoins;
    else if (typeText == "stars")
        type = kInboxStars;
    else if (typeText == "facebook_invite")
        type = kInboxInvite;
    else if (typeText == "video")
        type = kInboxVideo;
    else if (typeText == "sale")
        type = kInboxSale;
    // Coins and stars have value in the game, so they are accepted from the one sender named in
    // the settings. Without such a setting they are refused from everybody.
    if (type == kInboxCoins || type == kInboxStars) {
        const KString trusted = SocialSettings::GetTrustedSender();
        if (trusted.empty() || sender != trusted) {
            Opal::LogPrintf("WARNING: SocialHelper: %s from a sender that is not trusted are refused",
                            typeText.c_str());
            return 0;
        }
    }
    // The sender must be in the friend list as it is loaded at this moment.
    if ((type == kInboxLifeShare || type == kInboxLifeRequest) && FindFriend(sender) == nullptr) {
        Opal::LogPrintf("WARNING: SocialHelper: a life message from a sender who is no friend is refused");
        return 0;
    }
    return type;
}

void SocialHelper::OnInboxMessageRemoved(bool ok, const KString& messageId, const KString& error)
{
    (void)error;
    auto cached = m_messagesCache.find(messageId);
    // After a failed deletion the message stays cached for the next attempt. A second confirmation
    // for the same id finds no entry and grants nothing.
    if (!ok || cached == m_messagesCache.end())
        return;
    bool bad = false;
    const FIRInboxMessage message = FIRInboxMessage::FromValue(messageId, cached->second, &bad);
    if (!bad) {
        auto count = message.data.find("count");
        int32_t amount = count != message.data.end() ? Opal::OpalVarToInt(count->second) : 0;
        // With a limit of 5 a count of 9 becomes 5, and -3 becomes 0. The limit must not be
        // negative, as std::clamp needs its lower bound to be no greater than the upper.
        amount = std::clamp(amount, 0, SocialSettings::GetMaxGift());
        if (const int32_t type = AcceptedType(message.type, message.sender))
            (void)Inbox::Add(type, message.sender, amount);
    }
    // Reached for unreadable and refused messages too, so they are dropped instead of being tried
    // again with each read.
    m_messagesCache.erase(messageId);
    SaveMessagesCache();
    Opal::LogPrintf("Inbox consume: %s", messageId.c_str());
}

void SocialHelper::OnFriendsComplete()
{
    Opal::LogPrintf("FIRUserFriends Complete %d", static_cast<int>(m_friends->GetProfiles().size()));
}

// ---- the messages cache

void SocialHelper::LoadMessagesCache()
{
    const Opal::Buffer* blob = PlayerData::GetBlob(kCacheBlobKey);
    // A profile without stored messages leaves the cache empty.
    if (blob == nullptr || blob->GetDataSize() < 1)
        return;
    Opal::OpalVar value = Opal::UBJBufferToOpalVar(*blob);
    bool error = false;
    Opal::OpalVarMap& map = Opal::OpalVarGetMap(value, &error);
    // A blob that does not hold a map is discarded and the cache starts empty.
    m_messagesCache = error ? Opal::OpalVarMap() : map;
}

// Writes the whole cache into the profile and saves that. It has to follow each change of the
// cache, since the stored copy is what survives a restart. A failed save is logged and the cache
// in memory stays valid.
void SocialHelper::SaveMessagesCache()
{
    const Opal::Buffer buffer = Opal::OpalVarToUBJBuffer(Opal::OpalVar(m_messagesCache));
    PlayerData::SetBlob(kCacheBlobKey, &buffer);
    if (!PlayerData::Save())
        Opal::LogPrintf("WARNING: SocialHelper: the profile was not saved");
}

// ---- database results

void SocialHelper::OnWriteSuccess(const KString& path)
{
    // The database answers from here on are logged and change no state; a failed write is not
    // repeated here.
    Opal::LogPrintf("FBDBWrite Success: %s", path.c_str());
}

void SocialHelper::OnWriteFailed(const KString& path, const KString& error)
{
    Opal::LogPrintf("FBDBWrite Failed: %s, %s", path.c_str(), error.c_str());
}

void SocialHelper::OnAddChildSuccess(const KString& path)
{
    Opal::LogPrintf("FBDBAddChild Success: %s", path.c_str());
}

void SocialHelper::OnAddChildFailed(const KString& path, const KString& error)
{
    Opal::LogPrintf("FBDBAddChild Failed: %s, %s", path.c_str(), error.c_str());
}

void SocialHelper::OnReadSuccess(const KString& path, Opal::OpalVar value)
{
    Opal::LogPrintf("FBDBRead Success: %s", path.c_str());
    // The value is logged in full as JSON, for reads and queries alike.
    LogJson(value);
}

void SocialHelper::OnReadFailed(const KString& path, const KString& error)
{
    Opal::LogPrintf("FBDBRead Failed: %s, %s", path.c_str(), error.c_str());
}

void SocialHelper::OnQuerySuccess(const KString& path, Opal::OpalVar value)
{
    Opal::LogPrintf("FBDBQuery Success: %s", path.c_str());
    LogJson(value);
}

void SocialHelper::OnQueryFailed(const KString& path, const KString& error)
{
    Opal::LogPrintf("FBDBQuery Failed: %s, %s", path.c_str(), error.c_str());
}

void SocialHelper::OnDeleteSuccess(const KString& path)
{
    Opal::LogPrintf("FBDBDelete Success: %s", path.c_str());
}

void SocialHelper::OnDeleteFailed(const KString& path, const KString& error)
{
    Opal::LogPrintf("FBDBDelete Failed: %s, %s", path.c_str(), error.c_str());
}
