#pragma once

// The owner of the active player profile among five slots ("slot0.profile" to
// "slot4.profile" in the folder "profiles" of the user-data folder), with one
// typed accessor per profile value (keys and defaults: ProfileKeys.h), the
// new-game reset, town unlocking and the hearts.
//
// The manager is one program-wide object, created by the first static
// accessor (or GetInstance) and destroyed by DestroyInstance, which the
// application calls at shutdown; it then remembers the active slot in the
// user setting "UserProfile" and saves. A manager never destroyed lives until
// the process ends (it is not destroyed during static destruction). With no
// active profile every getter answers its default and every setter changes
// nothing.
//
// Saving: every setter stores the value and saves the profile. While the
// application's main-thread task queue runs (KSystem::startTaskQueues), the
// saves that one logic step asks for are made once, by a task at the next
// pump of that queue (a level's end changes some twenty values); a stopped
// queue hands the task back at once, so saves are then immediate. Save()
// writes at once. At the application's shutdown saves are held and the
// manager's end writes the profile once (HoldSavesUntilDestroyed). Every
// save writes the whole file to a temporary file and renames it over the
// slot file.
//
// Damaged slots: a slot file that exists but does not load is moved aside
// (DamagedFile.h) before the slot starts empty; a slot that fails to load is
// never written over.
//
// Threads: the thread that runs the game logic only (the main thread, or the
// game thread); the deferred save runs there too, as the logic step pumps
// the main-thread queue.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/system/KString.h"

class Profile;

namespace Opal {
class Buffer;
class Properties;
}  // namespace Opal

class ProfileManager {
public:
    static constexpr int kSlotCount = 5;
    // Seconds for one heart to come back.
    static constexpr int kHeartSeconds = 1800;
    // The folder below the user-data folder.
    static constexpr const char* kProfilesFolder = "profiles";
    // The user setting that remembers the active slot (-1 or absent: none).
    static constexpr const char* kUserProfileSetting = "UserProfile";
    // The application property that replaces the profile scrambling key:
    // sixteen hex digits.
    static constexpr const char* kScrambleKeySetting = "profile_scramble_key";

    ~ProfileManager();
    ProfileManager(const ProfileManager&) = delete;
    ProfileManager& operator=(const ProfileManager&) = delete;

    // --- the program-wide manager
    // Creates the manager on first use: reads the scrambling-key setting,
    // checks the five slots (missing ones are written empty, damaged ones are
    // moved aside first) and activates the slot of "UserProfile" when it is
    // 0 to 4 and loads, else the first slot that loads.
    static ProfileManager* GetInstance();
    // The manager when it exists; never creates it.
    static ProfileManager* GetExisting();
    // Remembers the active slot in the user settings, saves and destroys the
    // manager; nothing when there is none.
    static void DestroyInstance();
    // From now until DestroyInstance, changes stay in memory: setters and
    // Save() only mark the profile changed, and DestroyInstance writes it
    // once. The application's shutdown holds them, since the screens and
    // services that end then set many values. Nothing when there is no
    // manager.
    static void HoldSavesUntilDestroyed();

    // --- set-up (before the manager is created)
    // The user settings that keep "UserProfile"; borrowed until replaced, and
    // read and written while the manager lives. None: the slot is not remembered.
    static void SetUserSettings(Opal::Properties* settings);
    // The profile folder in place of "<user-data folder>profiles" (tests and
    // tools); "" restores it.
    static void SetProfileFolderOverride(const std::string& folder);
    // The heart clock: whole seconds from a fixed start, as an unsigned 32-bit
    // number (tests). Null restores the system's seconds since boot.
    static void SetClock(uint32_t (*clock)());

    // --- slots
    static std::string GetProfileFolder();
    // "<folder>/slot<n>.profile".
    static std::string GetSlotPath(int slot);
    // Saves the active profile at once (folder created first), unless saves
    // are held (true then: DestroyInstance writes it). True when no profile
    // is active.
    [[nodiscard]] bool Save();
    // Activates slot n (0 to 4) after saving the active profile; false, with
    // the active slot unchanged, when the slot's file exists and does not
    // load or n is above 4. A negative n leaves no slot active. A slot whose
    // file does not exist starts empty.
    [[nodiscard]] bool ActivateSlot(int slot);
    // With no slot active, activates the first of the slots 0 to 4 that loads.
    void ActivateFirst();
    int GetActiveSlot() const { return m_activeSlot; }
    // The active profile; none while no slot is active.
    Profile* GetActiveProfile();
    // A new profile filled from the slot's file (empty when the file does not
    // exist or does not load); none for a slot outside 0 to 4.
    static std::unique_ptr<Profile> LoadSlot(int slot);

    // --- values of the active profile (each setter saves)
    static int GetInt(const std::string& key, int def);
    static void SetInt(const std::string& key, int value);
    static KString GetString(const std::string& key, const KString& def);
    static void SetString(const std::string& key, const KString& value);

    static int GetCoins();
    static void SetCoins(int coins);
    static int GetStars();
    static void SetStars(int stars);
    static int GetGameLevel();
    static void SetGameLevel(int level);
    static int GetGameLevelVersion();
    static void SetGameLevelVersion(int version);
    static int GetGameLevelFails();
    static void SetGameLevelFails(int fails);
    static int GetGameLevelContinues();
    static void SetGameLevelContinues(int continues);
    static int GetGameLevelSeconds();
    static void SetGameLevelSeconds(int seconds);
    // The stored game in progress (rewound), or none when there is none or it
    // is empty.
    static Opal::Buffer* GetGameSave();
    // Stores a copy; none stores an empty blob (no game in progress).
    static void SetGameSave(const Opal::Buffer* save);
    static int GetHeartNumber();
    static void SetHeartNumber(int hearts);
    // The heart timer's start (0: no timer runs), kept as two 16-bit halves.
    static uint32_t GetHeartCounter();
    static void SetHeartCounter(uint32_t start);
    static int GetRelaxedMode();
    static void SetRelaxedMode(int mode);
    static int GetTownCount();
    static void SetTownCount(int count);
    static int GetTownSelected();
    static void SetTownSelected(int town);
    // Town n's saved state (rewound), or none when there is none or it is empty.
    static Opal::Buffer* GetTownData(int town);
    static void SetTownData(int town, const Opal::Buffer* data);
    // True when the town has a progress record (total 0 or more).
    static bool GetTownProgress(int town, int& current, int& total);
    static void SetTownProgress(int town, int current, int total);
    static bool GetTownBonus(int town);
    static void SetTownBonus(int town, bool paid);
    // Town 1 is never locked.
    static bool IsTownLocked(int town);
    static void SetTownLocked(int town, bool locked);
    static KString GetSessionId();
    static void SetSessionId(const KString& id);
    static KString GetUserId();
    static void SetUserId(const KString& id);
    // The bonus's count: -1 locked, 0 none left.
    static int GetBonusCount(const std::string& bonusName);

    // --- adding to the counts (coins, stars, tools)
    // Every path that adds to a player's count goes through these, since the
    // amounts come from data (a coin pack, a price, a level's coins, a gift):
    // a sum stops at the largest int, and an amount below 0 never takes a
    // count below 0 (a count already below 0, from a damaged profile, is not
    // lowered further). Hearts stop at five where they are added (AddHeart,
    // UpdateHearts).
    // The count after adding `amount` (any int, or the negation of one).
    static int AddedCount(int count, long long amount);
    // Each saves as the setter does.
    static void AddCoins(int coins);
    static void AddStars(int stars);
    // Adds `amount` of the bonus tool; a locked tool (below 0) is unlocked
    // with that many. Nothing for an amount of 0 or less.
    static void AddBonusCount(const std::string& bonusName, int amount);

    // --- coin-pack grants
    // How many of the latest granted orders the profile remembers. An order
    // is only asked about until the store has saved it used up, which
    // follows its grant at once.
    static constexpr int kCoinOrdersKept = 16;
    // Whether the active profile holds the coins of the order already.
    static bool HasCoinOrder(const KString& orderId);
    // Adds the coins (AddedCount) and records the order in one write of the
    // profile file, so that a kill at any moment leaves both or neither.
    // False, with a log line and both values as they were, when no profile
    // is active, the order id is empty or holds a space, or the save fails.
    [[nodiscard]] static bool AddCoinsOfOrder(const KString& orderId, int coins);

    // --- progress
    // A new game: level, stars, coins, the game in progress, the level's
    // counters, hearts, relaxed mode, the selected town, every town's state
    // (town 1 unlocked, the others locked), the ten bonus counts (-1), the
    // stored messages and their unread flag, and the user id. Keeps the town
    // count, the session id, the intro-video flag and the hint flags. The
    // result is the final save's.
    static bool ResetProgress();
    // Unlocks the first locked town from 2 to the town count and answers its
    // number; 0 when every town is unlocked.
    static int UnlockNextTown();

    // --- hearts (at most 5; one comes back every 1800 s while fewer)
    // Adds the hearts that the timer has earned; answers the seconds to the
    // next heart, or -1 when no timer runs (hearts full). A clock that went
    // back (the machine restarted) restarts the timer without a heart.
    static int UpdateHearts();
    static int GetHearts(bool update);
    // Always true while the store is inactive; else after UpdateHearts,
    // whether a heart is left.
    static bool HasHearts();
    // One more heart (a gift); false when hearts are full. Full hearts stop the timer.
    static bool AddHeart();
    static void RefillHearts();
    // While the store is active: one heart less (not below 0), and the timer
    // starts when it does not run. Nothing while the store is inactive.
    static void LoseHeart();

private:
    ProfileManager();

    void CheckSlots();
    // Writes the active profile now, held or not.
    [[nodiscard]] bool Write();
    // Marks the active profile changed and saves it, now or at the next pump
    // of the main-thread queue.
    void SaveSoon();
    static void FlushPendingSave();
    static Profile* Active();
    static Opal::Buffer* GetBlobValue(const std::string& key);
    static void SetBlobValue(const std::string& key, const Opal::Buffer* value);

    int m_activeSlot = -1;
    std::unique_ptr<Profile> m_profile;
    bool m_dirty = false;
    bool m_flushPosted = false;
    bool m_holdSaves = false;
};
