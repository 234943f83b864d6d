#include "services/gamefront/GameAnalytics.h"

#include <atomic>

#include "engine/analytics/KAnalytics.h"
#include "engine/system/KLog.h"
#include "game/level/BoardStats.h"
#include "game/level/LevelInfo.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/AppSwitches.h"
#include "services/analytics/JSONAnalytics.h"
#include "services/analytics/KAnalyticsCore.h"
#include "services/gamefront/GameStore.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/AppFolders.h"
#include "sources/opal/shell/LayoutServices.h"

namespace {

// -1 until "analytics" is read.
std::atomic<int> g_analytics{-1};
KString g_recordFolder;

int AnalyticsLevel()
{
    int level = g_analytics.load();
    if (level < 0) {
        const Opal::Properties* properties = Opal::GetAppProperties();
        level = properties != nullptr ? properties->GetIntegerOr("analytics", 0) : 0;
        if (level < 0)
            level = 0;
        g_analytics.store(level);
    }
    return level;
}

KString AppTitle()
{
    Opal::OpalAppBase* app = Opal::GetApp();
    return app != nullptr ? app->GetTitle() : KString("Veltra");
}

KString Int(int value)
{
    return "i:" + KString::fromInt(value);
}

// The parameters of one event.
class Params {
public:
    void Add(const char* name, const KString& value) { m_params.emplace_back(name, value); }
    void AddInt(const char* name, int value) { Add(name, Int(value)); }
    // Only values above 0.
    void AddPositive(const char* name, int value)
    {
        if (value > 0)
            AddInt(name, value);
    }
    // "level", "level_version" and, unless told not to, "coins_total".
    void AddProgress(bool withCoins = true)
    {
        AddInt("level", GameAnalytics::GetCurrentLevel());
        AddPositive("level_version", ProfileManager::GetGameLevelVersion());
        if (withCoins)
            AddInt("coins_total", ProfileManager::GetCoins());
    }
    void Send(const KString& name) const { KAnalytics::logEvent(name, 1, 0.0, m_params); }

private:
    KAnalyticsParams m_params;
};

enum class LevelEnd { Completed, Failed, Continue };

// What is left of a target; 0 when the level has none.
int Remains(const LevelInfo& info, int target, const BoardStats& stats, int counter)
{
    const int goal = info.GetParam(target);
    return goal >= 1 ? goal - stats.GetParam(counter) : 0;
}

void AddLevelResults(Params& params, const BoardStats& stats, const LevelInfo& info, LevelEnd end)
{
    const int playType = info.GetParam(LevelParam::PlayType);
    const bool moves = playType == 0;
    const bool time = playType == 1;
    const bool completed = end == LevelEnd::Completed;
    const int movesUsed = stats.GetParam(BoardStat::Moves) + stats.GetParam(BoardStat::BonusMoves);
    if (end != LevelEnd::Continue) {
        if (completed ? moves || time : moves) {
            params.AddPositive("moves", movesUsed);
            params.AddPositive("moves_bonus", stats.GetParam(BoardStat::BonusMoves));
            params.AddPositive("moves_self", stats.GetParam(BoardStat::Self));
        }
        if (moves)
            params.AddPositive("moves_add", stats.GetParam(BoardStat::MovesAdded));
        if (completed && moves)
            params.AddPositive("moves_remains",
                               info.GetParam(LevelParam::Moves) + stats.GetParam(BoardStat::MovesAdded) - movesUsed);
        if (completed ? moves || time : time)
            params.AddPositive("seconds", stats.GetParam(BoardStat::Seconds));
        if (time)
            params.AddPositive("seconds_add", stats.GetParam(BoardStat::SecondsAdded));
        if (completed && time)
            params.AddPositive("seconds_remains", info.GetParam(LevelParam::Seconds) +
                                                      stats.GetParam(BoardStat::SecondsAdded) -
                                                      stats.GetParam(BoardStat::Seconds));
        struct Counter {
            const char* name;
            int index;
        };
        // Matches of four to seven, skulls of four to six, the panel's
        // bonuses (hammer, four bombs, fluid, magnet, row, column) and the
        // boards without a move.
        static const Counter kCounters[] = {
            {"match4", 16},      {"match5", 17},      {"match6", 18},       {"match7", 19},       {"skull4", 20},
            {"skull5", 21},      {"skull6", 22},      {"panel_hammer", 33}, {"panel_bomb1", 34},  {"panel_bomb2", 35},
            {"panel_bomb3", 36}, {"panel_bomb4", 37}, {"panel_fluid", 38},  {"panel_magnet", 39}, {"panel_row", 40},
            {"panel_col", 41},   {"nomoves", 42},
        };
        for (const Counter& counter : kCounters)
            params.AddPositive(counter.name, stats.GetParam(counter.index));
    }
    if (!completed) {
        struct Target {
            const char* name;
            int target;
            int counter;
        };
        static const Target kTargets[] = {
            {"remains_brick1", LevelParam::Collect1, BoardStat::Target1},
            {"remains_brick2", LevelParam::Collect2, BoardStat::Target2},
            {"remains_stone", LevelParam::CollectStone, BoardStat::Stone},
            {"remains_lava", LevelParam::CollectLava, BoardStat::Lava},
            {"remains_gold", LevelParam::CollectGold, BoardStat::Gold},
            {"remains_cells", LevelParam::Solidity, BoardStat::Cells},
            {"remains_fallers", LevelParam::CollectFaller, BoardStat::Fallers},
            {"remains_butterfly", LevelParam::CollectButterfly, BoardStat::Butterflies},
            {"remains_bomb1", LevelParam::CollectBomb1, BoardStat::FieldBomb1},
            {"remains_bomb2", LevelParam::CollectBomb2, 24},  // the second bomb kind collected
        };
        for (const Target& t : kTargets)
            params.AddPositive(t.name, Remains(info, t.target, stats, t.counter));
        params.AddInt("level_seconds", ProfileManager::GetGameLevelSeconds());
    }
    params.AddPositive("level_continues", ProfileManager::GetGameLevelContinues());
    params.AddPositive("level_fails", ProfileManager::GetGameLevelFails());
}

void LogLevel(const char* name, const BoardStats& stats, const LevelInfo& info, LevelEnd end)
{
    Params params;
    params.AddProgress();
    AddLevelResults(params, stats, info, end);
    params.Send(name);
}

}  // namespace

namespace GameAnalytics {

void Init()
{
    KAnalyticsCore::Install();
    if (AnalyticsLevel() > 0)
        (void)JSONAnalytics::Instance(AppTitle());
    (void)FirebaseAnalytics::Instance();
    (void)FacebookAnalytics::Instance();
    KLog::print("FIRID: %s", ProfileManager::GetUserId().c_str());
}

void Shutdown()
{
    const int level = AnalyticsLevel();
    if (level <= 0)
        return;
    const KString folder = g_recordFolder.empty() ? Opal::GetUserDataFolder() : g_recordFolder;
    if (JSONAnalytics::Instance(AppTitle()).Save(folder + "analytics.json", level == 2))
        KLog::print("KAnalytics: the run's record was saved");
}

int GetCurrentLevel()
{
    if (!IsDeveloperMode())
        return ProfileManager::GetGameLevel();
    Opal::OpalAppBase* app = Opal::GetApp();
    const Opal::Properties* settings = app != nullptr ? app->GetSettings() : nullptr;
    return settings != nullptr ? settings->GetIntegerOr("EditorLevel", 1) : 1;
}

void LogEvent(const KString& name, const KString& a, const KString& b)
{
    Params params;
    params.AddProgress();
    if (!a.empty()) {
        if (!b.empty())
            params.Add(a.c_str(), "s:" + b);
        else
            params.Add("data", "s:" + a);
    }
    params.Send(name);
}

void LogBonusPurchased(const KString& bonus)
{
    Params params;
    params.AddProgress(false);
    params.Add("bonus", "s:" + bonus);
    params.Send("BonusPurchased");
}

void LogCoinsPurchased(int pack, int coins)
{
    Params params;
    params.AddInt("pack", pack);
    params.AddInt("coins", coins);
    params.AddProgress();
    params.Send("CoinsPurchased");
    float price = 0.0f;
    KString currency;
    const KString sku = GameStore::GetProductId(pack);
    if (GameStore::GetProductPrice(sku, &price, &currency))
        KAnalytics::logPurchase(sku, price, currency);
}

void LogFacebookConnected()
{
    Params params;
    params.AddProgress();
    params.AddInt("hearts_total", ProfileManager::GetHeartNumber());
    params.Send("Facebook_Connected");
}

void LogFacebookShare()
{
    Params params;
    params.AddProgress();
    params.AddInt("hearts_total", ProfileManager::GetHeartNumber());
    params.Send("Facebook_Share");
}

void LogIslandUnlockElement(int island, int element, int stars)
{
    Params params;
    params.AddInt("island", island);
    params.AddInt("island_element", element);
    params.AddInt("stars", stars);
    params.AddInt("stars_total", ProfileManager::GetStars());
    params.AddProgress();
    params.Send("IslandUnlockElement");
}

void LogLevelEnter()
{
    Params params;
    params.AddProgress();
    params.Send("LevelEnter");
}

void LogLevelExit()
{
    Params params;
    params.AddProgress();
    params.Send("LevelExit");
}

void LogLevelCompleted(const BoardStats& stats, const LevelInfo& info)
{
    LogLevel("LevelCompleted", stats, info, LevelEnd::Completed);
}

void LogLevelFailed(const BoardStats& stats, const LevelInfo& info)
{
    LogLevel("LevelFailed", stats, info, LevelEnd::Failed);
}

void LogLevelContinue(const BoardStats& stats, const LevelInfo& info)
{
    LogLevel("LevelContinue", stats, info, LevelEnd::Continue);
}

void SetRecordFolder(const KString& folder)
{
    g_recordFolder = folder;
    if (!g_recordFolder.empty() && g_recordFolder.back() != '/')
        g_recordFolder += '/';
}

void ForgetAnalyticsFlag()
{
    g_analytics.store(-1);
}

}  // namespace GameAnalytics
