#pragma once

// The keys of the player profile, with their defaults. Every part of the game
// that reads or writes a profile value names it through these constants (or
// the typed accessors of ProfileManager, which use them). Keys compare
// without regard to ASCII case.

#include <array>
#include <string>

namespace ProfileKeys {

// Integers.
inline constexpr const char* kCoins = "coins";                            // 0
inline constexpr const char* kStars = "stars";                            // 0
inline constexpr const char* kGameLevel = "gameLevel";                    // 1: the next level to play
inline constexpr const char* kGameLevelVersion = "gameLevelVersion";      // 0
inline constexpr const char* kGameLevelFails = "gameLevelFails";          // 0
inline constexpr const char* kGameLevelContinues = "gameLevelContinues";  // 0
inline constexpr const char* kGameLevelSeconds = "gameLevelSeconds";      // 0
inline constexpr const char* kHeartNumber = "heartNumber";                // 5
inline constexpr const char* kHeartCounterLo = "heartCounterLo";          // 0: low 16 bits of the heart timer start
inline constexpr const char* kHeartCounterHi = "heartCounterHi";          // 0: high 16 bits
inline constexpr const char* kRelaxedMode = "relaxed_mode";               // 0 normal, 1 relaxed, 2 zen
inline constexpr const char* kTownCount = "town_count";                   // 0
inline constexpr const char* kTownSelected = "town_selected";             // 1
inline constexpr const char* kVideo = "video";                            // 0: 1 once the intro video was shown
inline constexpr const char* kMessagesUnread = "messages_unread";         // 0

// Texts (default empty).
inline constexpr const char* kSessionId = "session_id";
inline constexpr const char* kUserId = "user_id";
// The order ids of the latest coin-pack grants, newest last, one space
// between two (ProfileManager::AddCoinsOfOrder).
inline constexpr const char* kCoinOrders = "coin_orders";

// Blobs (default none).
inline constexpr const char* kGameSave = "gameSave";  // the game in progress; empty for none
inline constexpr const char* kHints = "hints";
inline constexpr const char* kMessages = "messages";
inline constexpr const char* kMessagesCache = "messages_cache";

// Defaults of the integers that are not 0.
inline constexpr int kDefaultGameLevel = 1;
inline constexpr int kDefaultTownSelected = 1;
inline constexpr int kMaxHearts = 5;
inline constexpr int kDefaultBonusCount = -1;  // locked
inline constexpr int kDefaultTownTotal = -1;   // no progress record
inline constexpr int kDefaultTownLock = 1;     // locked (town 1 never is)

// The bonus counts (integers named after the bonus, -1 locked, 0 none left),
// in the order in which a new game resets them.
inline constexpr std::array<const char*, 10> kBonusCounts = {
    "BonusHammer", "BonusBomb1",  "BonusBomb2", "BonusBomb3", "BonusBomb4",
    "BonusFluids", "BonusMagnet", "BonusMix",   "BonusRow",   "BonusCol",
};

// The keys of town n (from 1): its saved state (blob "Town%d"), progress
// ("Town%d_Current" 0, "Town%d_Total" -1), paid completion reward
// ("Town%d_Bonus" 0) and lock ("Town%d_Lock" 1).
std::string TownData(int town);
std::string TownCurrent(int town);
std::string TownTotal(int town);
std::string TownBonus(int town);
std::string TownLock(int town);

}  // namespace ProfileKeys
