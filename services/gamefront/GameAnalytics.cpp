/*
 * Gathers the parameters of a game event in a local Params object and hands them to KAnalytics
 * under the event's name. The three level-end events share LogLevel, which adds the player's
 * progress and then the results that AddLevelResults chooses by how the level ended and by its
 * play type. The numbers come from the open profile, the board's counters and the level's
 * settings. Init and Shutdown bracket the optional JSON record in g_record, and both consult the
 * "analytics" level, which is read once and then kept in g_analytics.
 */
#include "services/gamefront/GameAnalytics.h"

#include <atomic>
#include <memory>

#include "engine/analytics/KAnalytics.h"
#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "services/analytics/JSONAnalytics.h"
#include "services/analytics/KAnalyticsCore.h"
#include "services/gamedata/GameSwitches.h"
#include "services/gamedata/LevelRecords.h"
#include "services/gamedata/PlayerProfile.h"
#include "services/gamefront/GameStore.h"
#include "services/gamefront/PropertyValues.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/AppFolders.h"
#include "sources/opal/shell/LayoutServices.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

// The rule of every event but the social network's ones, which any thread
// may log.
[[maybe_unused]] constexpr const char* kThreadRule = "the game's analytics run on the update thread only";

// -1 until "analytics" is read.
std::atomic<int> g_analytics{-1};
// Empty, or a path that ends in '/': Shutdown joins the file name to it without a separator.
// SetRecordFolder keeps this rule.
KString g_recordFolder;
// The JSON record of the run, between Init and Shutdown, when asked for.
std::unique_ptr<JSONAnalytics> g_record;

int AnalyticsLevel()
{
    // A negative property is stored as 0, because a negative cache means "not read yet". Without
    // that, a property of -5 would be read again at every call.
    int level = g_analytics.load();
    if (level < 0) {
        level = PropertyInt("analytics", 0);
        if (level < 0)
            level = 0;
        g_analytics.store(level);
    }
    return level;
}

KString AppTitle()
{
    // A fixed title stands in while no application object exists, so the record can start without
    // one.
    Opal::OpalAppBase* app = Opal::GetApp();
    return app != nullptr ? app->GetTitle() : KString("Veltra");
}

KString Int(int value)
{
    // The prefix tells the kind of the value: 25 becomes "i:25".
    return "i:" + KString::fromInt(value);
}

// A profile value, or 0 while the profiles are not open: logging an event
// must not open them (that would load a profile as a side effect).
int ProfileValue(PlayerProfile::Value value)
{
    return PlayerData::IsOpen() ? PlayerData::Get(value) : 0;
}

// The parameters of one event.
class Params {
public:
    // The value must already carry its kind prefix, since none is added here. An earlier entry of
    // the same name is not looked for, so adding a name twice appends twice.
    void Add(const char* name, const KString& value) { m_params.emplace_back(name, value); }
    void AddInt(const char* name, int value) { Add(name, Int(value)); }
    // Only values above 0.
    void AddPositive(const char* name, int value)
    {
        // An event without the parameter therefore means a value of 0 or less, not an unknown one.
        if (value > 0)
            AddInt(name, value);
    }
    // "level", "level_version" and, unless told not to, "coins_total".
    void AddProgress(bool withCoins = true)
    {
        // In developer mode this is the editor's level, while the version and the coins still come
        // from the profile.
        AddInt("level", GameAnalytics::GetCurrentLevel());
        AddPositive("level_version", ProfileValue(PlayerProfile::Value::GameLevelVersion));
        if (withCoins)
            AddInt("coins_total", ProfileValue(PlayerProfile::Value::Coins));
    }
    void Send(const KString& name) const { KAnalytics::logEvent(name, 1, 0.0, m_params); }

private:
    KAnalyticsParams m_params;
};

// The end selects the groups of parameters: Completed sends the play results, Failed sends the
// results and what remains of the targets, and Continue sends only what remains. The level's
// continues and fails go with each of them.
enum class LevelEnd { Completed, Failed, Continue };

// What is left of a target; 0 when the level has none.
int Remains(const LevelInfo& info, int target, const BoardStats& stats, int counter)
{
    // A goal below 1 means the level does not have this target. The difference may be negative
    // when the player collected more than asked: a goal of 30 with 34 collected gives -4, which
    // AddPositive then leaves out.
    const int goal = ReadLevelSetting(info, target);
    return goal >= 1 ? goal - ReadLevelCounter(stats, counter) : 0;
}

void AddLevelResults(Params& params, const BoardStats& stats, const LevelInfo& info, LevelEnd end)
{
    // Play type 0 is limited by moves and 1 by time. With another value both flags are false, so
    // the move and time parameters are skipped, but the match, skull and panel counters are still
    // sent.
    const int playType = ReadLevelSetting(info, LevelSetting::PlayType);
    const bool moves = playType == 0;
    const bool time = playType == 1;
    const bool completed = end == LevelEnd::Completed;
    // The Moves counter does not include the bonus moves, so the two are added: 20 moves and 7
    // bonus moves count as 27 used.
    const int movesUsed =
        ReadLevelCounter(stats, LevelCounter::Moves) + ReadLevelCounter(stats, LevelCounter::BonusMoves);
    if (end != LevelEnd::Continue) {
        // A completed level reports its moves for both play types, but a failed one only when
        // moves were its limit.
        if (completed ? moves || time : moves) {
            params.AddPositive("moves", movesUsed);
            params.AddPositive("moves_bonus", ReadLevelCounter(stats, LevelCounter::BonusMoves));
            params.AddPositive("moves_self", ReadLevelCounter(stats, LevelCounter::Self));
        }
        if (moves)
            params.AddPositive("moves_add", ReadLevelCounter(stats, LevelCounter::MovesAdded));
        // What was allowed less what was used: a level of 25 moves with 5 added and 27 used leaves
        // 3. When nothing is left, the parameter is absent.
        if (completed && moves)
            params.AddPositive("moves_remains", ReadLevelSetting(info, LevelSetting::Moves) +
                                                    ReadLevelCounter(stats, LevelCounter::MovesAdded) - movesUsed);
        // The mirror of the moves above: a completed level reports its seconds for both play
        // types, a failed one only when time was its limit.
        if (completed ? moves || time : time)
            params.AddPositive("seconds", ReadLevelCounter(stats, LevelCounter::Seconds));
        if (time)
            params.AddPositive("seconds_add", ReadLevelCounter(stats, LevelCounter::SecondsAdded));
        // Worked like the moves: 60 seconds with 15 added and 70 played leave 5.
        if (completed && time)
            params.AddPositive("seconds_remains", ReadLevelSetting(info, LevelSetting::Seconds) +
                                                      ReadLevelCounter(stats, LevelCounter::SecondsAdded) -
                                                      ReadLevelCounter(stats, LevelCounter::Seconds));
        // Pairs a parameter name with the index of the board counter that supplies its value.
        struct Counter {
            const char* name;
            int index;
        };
        // Matches of four to seven, skulls of four to six, the panel's
        // bonuses (hammer, four bombs, fluid, magnet, row, column) and the
        // boards without a move.
        static const Counter kCounters[] = {
            {"match4", LevelCounter::Match4},          {"match5", LevelCounter::Match5},
            {"match6", LevelCounter::Match6},          {"match7", LevelCounter::Match7},
            {"skull4", LevelCounter::Skull4},          {"skull5", LevelCounter::Skull5},
            {"skull6", LevelCounter::Skull6},          {"panel_hammer", LevelCounter::PanelHammer},
            {"panel_bomb1", LevelCounter::PanelBomb1}, {"panel_bomb2", LevelCounter::PanelBomb2},
            {"panel_bomb3", LevelCounter::PanelBomb3}, {"panel_bomb4", LevelCounter::PanelBomb4},
            {"panel_fluid", LevelCounter::PanelFluid}, {"panel_magnet", LevelCounter::PanelMagnet},
            {"panel_row", LevelCounter::PanelRow},     {"panel_col", LevelCounter::PanelColumn},
            {"nomoves", LevelCounter::NoMoves},
        };
        // Counters at 0 are dropped, so the event names only what happened in the level.
        for (const Counter& counter : kCounters)
            params.AddPositive(counter.name, ReadLevelCounter(stats, counter.index));
    }
    // A completed level skips this block, so neither the remains nor "level_seconds" appear in its
    // event.
    if (!completed) {
        // Joins two index spaces: `target` selects a level setting that holds the goal, `counter`
        // a board counter that holds the progress. Swapping them would still compile, as both are
        // plain ints.
        struct Target {
            const char* name;
            int target;
            int counter;
        };
        // A further target needs only a row here; Remains does the subtraction and leaves out
        // targets the level does not have.
        static const Target kTargets[] = {
            {"remains_brick1", LevelSetting::Collect1, LevelCounter::Target1},
            {"remains_brick2", LevelSetting::Collect2, LevelCounter::Target2},
            {"remains_stone", LevelSetting::CollectStone, LevelCounter::Stone},
            {"remains_lava", LevelSetting::CollectLava, LevelCounter::Lava},
            {"remains_gold", LevelSetting::CollectGold, LevelCounter::Gold},
            {"remains_cells", LevelSetting::Solidity, LevelCounter::Cells},
            {"remains_fallers", LevelSetting::CollectFaller, LevelCounter::Fallers},
            {"remains_butterfly", LevelSetting::CollectButterfly, LevelCounter::Butterflies},
            {"remains_bomb1", LevelSetting::CollectBomb1, LevelCounter::FieldBomb1},
            {"remains_bomb2", LevelSetting::CollectBomb2, LevelCounter::FieldBomb2},
        };
        for (const Target& t : kTargets)
            params.AddPositive(t.name, Remains(info, t.target, stats, t.counter));
        // Sent even when it is 0, unlike the values around it. It also reads 0 while the profiles
        // are not open.
        params.AddInt("level_seconds", ProfileValue(PlayerProfile::Value::GameLevelSeconds));
    }
    params.AddPositive("level_continues", ProfileValue(PlayerProfile::Value::GameLevelContinues));
    params.AddPositive("level_fails", ProfileValue(PlayerProfile::Value::GameLevelFails));
}

// The name and the end are passed separately and not checked against each other, so a caller has
// to keep them matched: the end chooses the parameters, the name only labels the event.
void LogLevel(const char* name, const BoardStats& stats, const LevelInfo& info, LevelEnd end)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    Params params;
    params.AddProgress();
    AddLevelResults(params, stats, info, end);
    params.Send(name);
}

}  // namespace

namespace GameAnalytics {

void Init()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    KAnalyticsCore::Install();
    // A record that is already running is kept when Init is called again without a Shutdown
    // between. Any level above 0 starts one, and Shutdown appends only at exactly 2, so a level of
    // 3 is saved as 1 is.
    if (AnalyticsLevel() > 0 && !g_record)
        g_record = JSONAnalytics::StartRun(AppTitle());
    (void)FirebaseAnalytics::Instance();
    (void)FacebookAnalytics::Instance();
    KLog::print("FIRID: %s", PlayerData::IsOpen() ? PlayerData::GetUserId().c_str() : "");
}

void Shutdown()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    // Moving the record out first leaves g_record empty, so a second Shutdown returns below and a
    // later Init can start a new record. The local pointer destroys the record on return, whether
    // or not the save succeeds.
    std::unique_ptr<JSONAnalytics> record = std::move(g_record);
    if (!record)
        return;
    const KString folder = g_recordFolder.empty() ? Opal::GetUserDataFolder() : g_recordFolder;
    if (record->Save(folder + "analytics.json", AnalyticsLevel() == 2))
        KLog::print("KAnalytics: the run's record was saved");
}

int GetCurrentLevel()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    // Without the developer switch the answer is the profile's level, or 0 while the profiles are
    // not open. With it, a missing application, missing settings or a missing entry all give level
    // 1.
    if (!IsDeveloperSwitchOn())
        return ProfileValue(PlayerProfile::Value::GameLevel);
    Opal::OpalAppBase* app = Opal::GetApp();
    const Opal::Properties* settings = app != nullptr ? app->GetSettings() : nullptr;
    return settings != nullptr ? settings->GetIntegerOr("EditorLevel", 1) : 1;
}

void LogEvent(const KString& name, const KString& a, const KString& b)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    Params params;
    params.AddProgress();
    // With a = "tool" and b = "hammer" the event gets tool = "s:hammer"; with a = "hammer" alone
    // it gets data = "s:hammer". A b without an a is ignored, as there is no name to send it
    // under.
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
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    Params params;
    // The level still goes with the event; only the coin total is held back.
    params.AddProgress(false);
    params.Add("bonus", "s:" + bonus);
    params.Send("BonusPurchased");
}

void LogCoinsPurchased(int pack, int coins)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    Params params;
    params.AddInt("pack", pack);
    params.AddInt("coins", coins);
    // GrantPurchasedCoins calls this after the profile has taken the coins, so "coins_total"
    // already includes them.
    params.AddProgress();
    params.Send("CoinsPurchased");
    float price = 0.0f;
    KString currency;
    const KString sku = GameStore::GetProductId(pack);
    // The event above is sent in any case. The purchase with its real price follows only when the
    // store is active and has the item, since otherwise price and currency keep their empty
    // starting values.
    if (GameStore::GetProductPrice(sku, &price, &currency))
        KAnalytics::logPurchase(sku, price, currency);
}

void LogFacebookConnected()
{
    Params params;
    params.AddProgress();
    // Sent even as 0, which is also what it reads while the profiles are not open.
    params.AddInt("hearts_total", ProfileValue(PlayerProfile::Value::Hearts));
    params.Send("Facebook_Connected");
}

void LogFacebookShare()
{
    Params params;
    params.AddProgress();
    params.AddInt("hearts_total", ProfileValue(PlayerProfile::Value::Hearts));
    params.Send("Facebook_Share");
}

void LogIslandUnlockElement(int island, int element, int stars)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    Params params;
    params.AddInt("island", island);
    params.AddInt("island_element", element);
    params.AddInt("stars", stars);
    // Read from the profile at the time of the call, while `stars` is the caller's figure. Whether
    // the total already reflects this unlock depends on when the caller logs it.
    params.AddInt("stars_total", ProfileValue(PlayerProfile::Value::Stars));
    params.AddProgress();
    params.Send("IslandUnlockElement");
}

void LogLevelEnter()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    Params params;
    params.AddProgress();
    params.Send("LevelEnter");
}

void LogLevelExit()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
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
    // Adds the separator that Shutdown relies on: "out" becomes "out/". An empty folder must stay
    // empty, because that selects the user-data folder.
    if (!g_recordFolder.empty() && g_recordFolder.back() != '/')
        g_recordFolder += '/';
}

void ForgetAnalyticsFlag()
{
    // The next AnalyticsLevel call reads the property again. A running record is not touched, but
    // Shutdown will use the new level to choose between replacing and appending.
    g_analytics.store(-1);
}

}  // namespace GameAnalytics
