// The typed accessors of the active profile's values, the new-game reset and
// town unlocking.

#include "game/profile/Profile.h"
#include "game/profile/ProfileKeys.h"
#include "game/profile/ProfileManager.h"

namespace K = ProfileKeys;

// May be null. The accessors below ask again on each call and keep no pointer, so they follow a
// change of the active profile.
Profile* ProfileManager::Active()
{
    return GetInstance()->GetActiveProfile();
}

// Without an active profile the caller gets its own default, so screens can read values before a
// profile is chosen.
int ProfileManager::GetInt(const std::string& key, int def)
{
    const Profile* profile = Active();
    return profile != nullptr ? profile->GetInt(key, def) : def;
}

// Without an active profile the value is dropped and nobody is told. Otherwise a value the profile
// accepts is followed by SaveSoon, not Save; code that must know whether the write succeeded has
// to call Save itself, as ResetProgress does.
void ProfileManager::SetInt(const std::string& key, int value)
{
    Profile* profile = Active();
    if (profile != nullptr && profile->SetInt(key, value))
        GetInstance()->SaveSoon();
}

KString ProfileManager::GetString(const std::string& key, const KString& def)
{
    const Profile* profile = Active();
    return profile != nullptr ? profile->GetString(key, def) : def;
}

void ProfileManager::SetString(const std::string& key, const KString& value)
{
    Profile* profile = Active();
    if (profile != nullptr && profile->SetString(key, value))
        GetInstance()->SaveSoon();
}

// HasBlob is asked first, so a missing entry gives null, the same answer as no active profile.
// Callers must test the pointer.
Opal::Buffer* ProfileManager::GetBlobValue(const std::string& key)
{
    Profile* profile = Active();
    return profile != nullptr && profile->HasBlob(key) ? profile->GetBlob(key) : nullptr;
}

// A null value is passed on to the profile; ResetProgress uses this to empty the game save, the
// town data and the messages.
void ProfileManager::SetBlobValue(const std::string& key, const Opal::Buffer* value)
{
    Profile* profile = Active();
    if (profile != nullptr && profile->SetBlob(key, value))
        GetInstance()->SaveSoon();
}

int ProfileManager::GetCoins()
{
    return GetInt(K::kCoins, 0);
}

void ProfileManager::SetCoins(int coins)
{
    SetInt(K::kCoins, coins);
}

int ProfileManager::GetStars()
{
    return GetInt(K::kStars, 0);
}

void ProfileManager::SetStars(int stars)
{
    SetInt(K::kStars, stars);
}

// The default here is the constant ResetProgress writes, so a profile without the entry reads like
// one just reset. The two must stay in step.
int ProfileManager::GetGameLevel()
{
    return GetInt(K::kGameLevel, K::kDefaultGameLevel);
}

void ProfileManager::SetGameLevel(int level)
{
    SetInt(K::kGameLevel, level);
}

int ProfileManager::GetGameLevelVersion()
{
    return GetInt(K::kGameLevelVersion, 0);
}

void ProfileManager::SetGameLevelVersion(int version)
{
    SetInt(K::kGameLevelVersion, version);
}

int ProfileManager::GetGameLevelFails()
{
    return GetInt(K::kGameLevelFails, 0);
}

void ProfileManager::SetGameLevelFails(int fails)
{
    SetInt(K::kGameLevelFails, fails);
}

int ProfileManager::GetGameLevelContinues()
{
    return GetInt(K::kGameLevelContinues, 0);
}

void ProfileManager::SetGameLevelContinues(int continues)
{
    SetInt(K::kGameLevelContinues, continues);
}

int ProfileManager::GetGameLevelSeconds()
{
    return GetInt(K::kGameLevelSeconds, 0);
}

void ProfileManager::SetGameLevelSeconds(int seconds)
{
    SetInt(K::kGameLevelSeconds, seconds);
}

Opal::Buffer* ProfileManager::GetGameSave()
{
    return GetBlobValue(K::kGameSave);
}

void ProfileManager::SetGameSave(const Opal::Buffer* save)
{
    SetBlobValue(K::kGameSave, save);
}

// A profile without the entry starts with full hearts, which goes with a heart counter of 0,
// meaning no timer.
int ProfileManager::GetHeartNumber()
{
    return GetInt(K::kHeartNumber, K::kMaxHearts);
}

void ProfileManager::SetHeartNumber(int hearts)
{
    SetInt(K::kHeartNumber, hearts);
}

// Joins the two stored halves; the shift binds tighter than the or. The masks keep stray high bits
// of one stored int, such as the sign bits of a negative one, out of the other half.
uint32_t ProfileManager::GetHeartCounter()
{
    const uint32_t lo = uint32_t(GetInt(K::kHeartCounterLo, 0)) & 0xFFFFu;
    const uint32_t hi = uint32_t(GetInt(K::kHeartCounterHi, 0)) & 0xFFFFu;
    return lo | hi << 16;
}

// Stores the 32-bit time as two ints of 16 bits each, so neither is ever negative. 100000 is
// stored as low 34464 and high 1, and reads back as 1 * 65536 + 34464. Both halves must be written
// together, or the counter mixes two times.
void ProfileManager::SetHeartCounter(uint32_t start)
{
    SetInt(K::kHeartCounterLo, int(start & 0xFFFFu));
    SetInt(K::kHeartCounterHi, int(start >> 16));
}

int ProfileManager::GetRelaxedMode()
{
    return GetInt(K::kRelaxedMode, 0);
}

void ProfileManager::SetRelaxedMode(int mode)
{
    SetInt(K::kRelaxedMode, mode);
}

int ProfileManager::GetTownCount()
{
    return GetInt(K::kTownCount, 0);
}

void ProfileManager::SetTownCount(int count)
{
    SetInt(K::kTownCount, count);
}

int ProfileManager::GetTownSelected()
{
    return GetInt(K::kTownSelected, K::kDefaultTownSelected);
}

void ProfileManager::SetTownSelected(int town)
{
    SetInt(K::kTownSelected, town);
}

Opal::Buffer* ProfileManager::GetTownData(int town)
{
    return GetBlobValue(K::TownData(town));
}

void ProfileManager::SetTownData(int town, const Opal::Buffer* data)
{
    SetBlobValue(K::TownData(town), data);
}

// Both outputs are written even when the result is false. A negative total is what makes it false,
// so a total of 0 still counts as progress.
bool ProfileManager::GetTownProgress(int town, int& current, int& total)
{
    current = GetInt(K::TownCurrent(town), 0);
    total = GetInt(K::TownTotal(town), K::kDefaultTownTotal);
    return total >= 0;
}

void ProfileManager::SetTownProgress(int town, int current, int total)
{
    SetInt(K::TownCurrent(town), current);
    SetInt(K::TownTotal(town), total);
}

// Any stored value other than 0 counts as paid.
bool ProfileManager::GetTownBonus(int town)
{
    return GetInt(K::TownBonus(town), 0) != 0;
}

void ProfileManager::SetTownBonus(int town, bool paid)
{
    SetInt(K::TownBonus(town), paid ? 1 : 0);
}

// Town 1 is open whatever its entry says; the other towns fall back to kDefaultTownLock when they
// have none.
bool ProfileManager::IsTownLocked(int town)
{
    return town != 1 && GetInt(K::TownLock(town), K::kDefaultTownLock) != 0;
}

void ProfileManager::SetTownLocked(int town, bool locked)
{
    SetInt(K::TownLock(town), locked ? 1 : 0);
}

KString ProfileManager::GetSessionId()
{
    return GetString(K::kSessionId, KString());
}

void ProfileManager::SetSessionId(const KString& id)
{
    SetString(K::kSessionId, id);
}

KString ProfileManager::GetUserId()
{
    return GetString(K::kUserId, KString());
}

void ProfileManager::SetUserId(const KString& id)
{
    SetString(K::kUserId, id);
}

// The bonus name itself is the profile key, so it must not equal the key of another value.
// AddBonusCount writes under the same key.
int ProfileManager::GetBonusCount(const std::string& bonusName)
{
    return GetInt(bonusName, K::kDefaultBonusCount);
}

// Puts progress back to the new-game values through the ordinary setters, then saves at once, so
// the result tells whether the reset reached storage. The session id, the town count and the kept
// coin orders are left as they are. A new progress value needs a line here, or it survives a new
// game.
bool ProfileManager::ResetProgress()
{
    SetGameLevel(K::kDefaultGameLevel);
    SetGameLevelVersion(0);
    SetStars(0);
    SetCoins(0);
    SetGameSave(nullptr);
    SetGameLevelFails(0);
    SetGameLevelContinues(0);
    SetGameLevelSeconds(0);
    SetHeartCounter(0);
    SetRelaxedMode(0);
    SetHeartNumber(K::kMaxHearts);
    SetTownSelected(K::kDefaultTownSelected);
    // The town count bounds the loop and is not reset itself: with 3 towns, the entries of towns 1
    // to 3 are cleared.
    const int towns = GetTownCount();
    for (int town = 1; town <= towns; ++town) {
        SetTownData(town, nullptr);
        SetTownBonus(town, false);
        SetTownProgress(town, 0, K::kDefaultTownTotal);
        // Town 1 is stored as open and the rest as locked, which leaves town 2 as the first that
        // UnlockNextTown opens.
        SetTownLocked(town, town != 1);
    }
    for (const char* bonus : K::kBonusCounts)
        SetInt(bonus, K::kDefaultBonusCount);
    // The inbox keeps its messages in the profile: an empty blob is an empty
    // list to it.
    SetBlobValue(K::kMessages, nullptr);
    SetInt(K::kMessagesUnread, 0);
    SetUserId(KString());
    return GetInstance()->Save();
}

// Opens the lowest-numbered locked town and returns its number, or 0 when none is locked. With
// towns 2 and 3 open out of 5, it opens 4 and returns 4.
int ProfileManager::UnlockNextTown()
{
    const int towns = GetTownCount();
    // Starts at 2 because IsTownLocked never reports town 1 as locked.
    for (int town = 2; town <= towns; ++town) {
        if (GetInt(K::TownLock(town), K::kDefaultTownLock) != 0) {
            SetTownLocked(town, false);
            return town;
        }
    }
    return 0;
}
