#pragma once

// The player's profile as the services (store front, analytics, inbox,
// social) see it: a few values, the user and session ids, the coin-pack
// orders, named blobs, the inbox's unread flag and the save. The game owns
// the profile and builds on the services, so they cannot link it: the game
// implements PlayerProfile over its profile manager (game/servicedata) and
// the program installs it at start-up with SetPlayerProfile; tests install
// the same through InstallServiceData.
//
// The services call the functions of PlayerData, never the interface: with
// no profile installed they answer "no profile" (values 0, empty ids, no
// blob, the unread flag off), store nothing and refuse every save, with a
// log line.
//
// The thread that runs the game logic, as the profile manager (the installed
// pointer itself may be read from any thread).

#include <string>

#include "engine/system/KString.h"

namespace Opal {
class Buffer;
}

class PlayerProfile {
public:
    // The values the services read by name.
    enum class Value {
        Coins,
        Stars,
        Hearts,
        GameLevel,
        GameLevelVersion,
        GameLevelSeconds,
        GameLevelContinues,
        GameLevelFails,
    };

    virtual ~PlayerProfile() = default;

    // Whether the profiles are open already; every other call opens them.
    virtual bool IsOpen() const = 0;
    virtual int GetValue(Value value) = 0;
    virtual KString GetUserId() = 0;
    virtual void SetUserId(const KString& id) = 0;
    virtual KString GetSessionId() = 0;
    virtual void SetSessionId(const KString& id) = 0;
    // Whether the coins of the order were granted already.
    virtual bool HasCoinOrder(const KString& orderId) = 0;
    // Adds the coins and records the order in one write; false (both as
    // they were) when that write fails or there is no active profile.
    [[nodiscard]] virtual bool AddCoinsOfOrder(const KString& orderId, int coins) = 0;
    // The blob under the key (rewound), or none when it is missing or
    // empty. The profile keeps it.
    virtual const Opal::Buffer* GetBlob(const std::string& key) = 0;
    // Stores a copy (none: an empty blob), without saving.
    virtual void SetBlob(const std::string& key, const Opal::Buffer* blob) = 0;
    virtual bool IsMessagesUnread() = 0;
    // Without saving.
    virtual void SetMessagesUnread(bool unread) = 0;
    // Writes the profile now (or when its saves are held, at their end).
    [[nodiscard]] virtual bool Save() = 0;
};

// The installed profile, or none. The installer keeps it alive until it
// installs another one or none.
PlayerProfile* GetPlayerProfile();
void SetPlayerProfile(PlayerProfile* profile);

// The installed profile's answers, or "no profile" without one.
namespace PlayerData {

bool IsOpen();
int Get(PlayerProfile::Value value);
KString GetUserId();
void SetUserId(const KString& id);
KString GetSessionId();
void SetSessionId(const KString& id);
bool HasCoinOrder(const KString& orderId);
[[nodiscard]] bool AddCoinsOfOrder(const KString& orderId, int coins);
const Opal::Buffer* GetBlob(const std::string& key);
void SetBlob(const std::string& key, const Opal::Buffer* blob);
bool IsMessagesUnread();
void SetMessagesUnread(bool unread);
[[nodiscard]] bool Save();

}  // namespace PlayerData
