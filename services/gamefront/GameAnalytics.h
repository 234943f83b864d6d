#pragma once

// The game's analytics events. Each function gathers the player's progress
// ("level", "level_version" when above 0, "coins_total") and its own
// parameters as kind-prefixed texts ("i:" integers, "s:" texts) and queues
// one event with count 1 and sum 0 through KAnalytics, which drops it
// while the analytics core is not running.
//
// Init, called first in the game's start-up, installs the analytics core
// and makes the sinks: the JSON record of the run when the application
// property "analytics" is 1 (replace "analytics.json" in the user-data
// folder at exit) or 2 (append to it), and the outside services' sinks.
// Shutdown, called last in the game's shutdown, saves that record and lets
// it go; after a reboot the next Init starts a new one.
//
// The update thread (the Facebook events: any thread).

#include "engine/system/KString.h"

class BoardStats;
class LevelInfo;

namespace GameAnalytics {

void Init();
void Shutdown();

// The profile's level; in developer mode the setting "EditorLevel" (1).
int GetCurrentLevel();

// `name` with no parameter of its own (a empty), "data" = a (b empty), or
// a = b.
void LogEvent(const KString& name, const KString& a = KString(), const KString& b = KString());
// "BonusPurchased" with "bonus"; no "coins_total".
void LogBonusPurchased(const KString& bonus);
// "CoinsPurchased" with "pack" and "coins", then the pack's purchase with
// its price when the store knows it.
void LogCoinsPurchased(int pack, int coins);
void LogFacebookConnected();
void LogFacebookShare();
void LogIslandUnlockElement(int island, int element, int stars);
void LogLevelEnter();
void LogLevelExit();
void LogLevelCompleted(const BoardStats& stats, const LevelInfo& info);
void LogLevelFailed(const BoardStats& stats, const LevelInfo& info);
void LogLevelContinue(const BoardStats& stats, const LevelInfo& info);

// --- for tests
// The folder of "analytics.json" in place of the user-data folder ("" restores).
void SetRecordFolder(const KString& folder);
// Forgets the once-read "analytics" property.
void ForgetAnalyticsFlag();

}  // namespace GameAnalytics
