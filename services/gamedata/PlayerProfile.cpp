/*
 * Forwards each PlayerData call to the installed profile, or gives a neutral answer when there is
 * none. The calls fetch the pointer through Installed, which also asserts the thread, while
 * GetPlayerProfile and SetPlayerProfile touch only the atomic pointer and may run anywhere.
 * Nothing is cached here, so a newly installed profile is used from the next call on.
 */
#include "services/gamedata/PlayerProfile.h"

#include <atomic>

#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

std::atomic<PlayerProfile*> g_profile{nullptr};

// The installed profile, for a call of PlayerData.
PlayerProfile* Installed()
{
    // The atomic pointer protects only itself; the profile behind it is used without a lock, so
    // its calls must stay on this thread.
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the player's profile is used on the thread that runs the game logic only");
    return g_profile.load();
}

}  // namespace

PlayerProfile* GetPlayerProfile()
{
    return g_profile.load();
}

void SetPlayerProfile(PlayerProfile* profile)
{
    g_profile.store(profile);
}

namespace PlayerData {

bool IsOpen()
{
    const PlayerProfile* profile = Installed();
    // No profile and a profile not opened yet give the same answer. Asking does not open the
    // profiles, unlike the other calls.
    return profile != nullptr && profile->IsOpen();
}

int Get(PlayerProfile::Value value)
{
    PlayerProfile* profile = Installed();
    // A 0 can be a real value or mean that no profile is installed.
    return profile != nullptr ? profile->GetValue(value) : 0;
}

KString GetUserId()
{
    PlayerProfile* profile = Installed();
    return profile != nullptr ? profile->GetUserId() : KString();
}

void SetUserId(const KString& id)
{
    if (PlayerProfile* profile = Installed())
        profile->SetUserId(id);
}

KString GetSessionId()
{
    PlayerProfile* profile = Installed();
    return profile != nullptr ? profile->GetSessionId() : KString();
}

void SetSessionId(const KString& id)
{
    if (PlayerProfile* profile = Installed())
        profile->SetSessionId(id);
}

bool HasCoinOrder(const KString& orderId)
{
    PlayerProfile* profile = Installed();
    // False without a profile does not prove that the order is new; AddCoinsOfOrder refuses in
    // that case, so no coins are granted on the strength of it.
    return profile != nullptr && profile->HasCoinOrder(orderId);
}

bool AddCoinsOfOrder(const KString& orderId, int coins)
{
    // The result must reach the caller: on false neither the coins nor the order were recorded.
    if (PlayerProfile* profile = Installed())
        return profile->AddCoinsOfOrder(orderId, coins);
    KLog::print("WARNING: the coins of order %s were not added: no player profile is installed", orderId.c_str());
    return false;
}

const Opal::Buffer* GetBlob(const std::string& key)
{
    PlayerProfile* profile = Installed();
    // The buffer belongs to the profile, so the caller must not delete it.
    return profile != nullptr ? profile->GetBlob(key) : nullptr;
}

void SetBlob(const std::string& key, const Opal::Buffer* blob)
{
    // Null is passed on as it is and stores an empty blob, which GetBlob then reports as none.
    if (PlayerProfile* profile = Installed())
        profile->SetBlob(key, blob);
}

bool IsMessagesUnread()
{
    PlayerProfile* profile = Installed();
    return profile != nullptr && profile->IsMessagesUnread();
}

void SetMessagesUnread(bool unread)
{
    if (PlayerProfile* profile = Installed())
        profile->SetMessagesUnread(unread);
}

bool Save()
{
    // SetBlob and SetMessagesUnread do not save by themselves, so their changes need this call to
    // be written.
    if (PlayerProfile* profile = Installed())
        return profile->Save();
    KLog::print("WARNING: the player profile was not saved: none is installed");
    return false;
}

}  // namespace PlayerData
