/*
 * Connects the services to the game through four small adapter objects: player profile, level
 * records, prices and switches. The adapters hold no data of their own; a call goes straight on to
 * the profile manager, the board or level object passed in, or a free function of the game.
 * Installing hands the services pointers to these objects, and removing sets the pointers back to
 * null. Counter and setting numbers cross this border untranslated, so tables checked at compile
 * time prove that both sides number them alike.
 */
#include "game/servicedata/ServiceData.h"

#include <cstddef>

#include "engine/system/VeltraAssert.h"
#include "engine/threads/TaskQueues.h"
#include "game/level/BoardStats.h"
#include "game/level/LevelInfo.h"
#include "game/prices/GameplayPrices.h"
#include "game/profile/Profile.h"
#include "game/profile/ProfileBlobs.h"
#include "game/profile/ProfileKeys.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/AppSwitches.h"
#include "services/gamedata/GamePrices.h"
#include "services/gamedata/GameSwitches.h"
#include "services/gamedata/LevelRecords.h"
#include "services/gamedata/PlayerProfile.h"

namespace {

// The services read the level records by number: each must be the game's.
struct SameNumber {
    // One row of the tables below: the services' number beside the game's number for the same
    // thing.
    int services;
    int game;
};

// Being constexpr, this runs inside the static_asserts below and costs nothing at run time. N is
// deduced from the array, so a table can grow without a count to keep in step.
template <std::size_t N>
constexpr bool AllSame(const SameNumber (&numbers)[N])
{
    for (const SameNumber& n : numbers)
        if (n.services != n.game)
            return false;
    return true;
}

// The counters the game names, and those between them in order.
constexpr SameNumber kCounters[] = {
    {LevelCounter::Moves, BoardStat::Moves},
    {LevelCounter::Self, BoardStat::Self},
    {LevelCounter::BonusMoves, BoardStat::BonusMoves},
    {LevelCounter::Target1, BoardStat::Target1},
    {LevelCounter::Target2, BoardStat::Target2},
    {LevelCounter::Stone, BoardStat::Stone},
    {LevelCounter::Lava, BoardStat::Lava},
    {LevelCounter::Gold, BoardStat::Gold},
    {LevelCounter::Cells, BoardStat::Cells},
    {LevelCounter::Fallers, BoardStat::Fallers},
    {LevelCounter::Butterflies, BoardStat::Butterflies},
    {LevelCounter::Seconds, BoardStat::Seconds},
    {LevelCounter::MovesAdded, BoardStat::MovesAdded},
    {LevelCounter::SecondsAdded, BoardStat::SecondsAdded},
    {LevelCounter::Match4, BoardStat::Match4},
    {LevelCounter::Match5, BoardStat::Match4 + 1},
    {LevelCounter::Match6, BoardStat::Match4 + 2},
    {LevelCounter::Match7, BoardStat::Match7},
    {LevelCounter::Skull4, BoardStat::Skull4},
    {LevelCounter::Skull5, BoardStat::Skull4 + 1},
    {LevelCounter::Skull6, BoardStat::Skull4 + 2},
    {LevelCounter::FieldBomb1, BoardStat::FieldBomb1},
    {LevelCounter::FieldBomb2, BoardStat::FieldBomb1 + 1},
    {LevelCounter::PanelHammer, BoardStat::PanelHammer},
    {LevelCounter::PanelBomb1, BoardStat::PanelBomb1},
    {LevelCounter::PanelBomb2, BoardStat::PanelBomb1 + 1},
    {LevelCounter::PanelBomb3, BoardStat::PanelBomb1 + 2},
    {LevelCounter::PanelBomb4, BoardStat::PanelBomb1 + 3},
    {LevelCounter::PanelFluid, BoardStat::PanelFluid},
    {LevelCounter::PanelMagnet, BoardStat::PanelMagnet},
    {LevelCounter::PanelRow, BoardStat::PanelRow},
    {LevelCounter::PanelColumn, BoardStat::PanelColumn},
    {LevelCounter::NoMoves, BoardStat::NoMoves},
};
// Renumbering a listed counter on one side only stops the build here. Rows such as Match4 + 1
// cover services' names that are matched by position: Match5 has to be the number right after the
// game's Match4, and Match6 the one after that. A counter added to both sides is checked only once
// it has a row here.
static_assert(AllSame(kCounters), "the services' board counters are not the game's");

constexpr SameNumber kSettings[] = {
    {LevelSetting::Seconds, LevelParam::Seconds},
    {LevelSetting::Moves, LevelParam::Moves},
    {LevelSetting::PlayType, LevelParam::PlayType},
    {LevelSetting::Solidity, LevelParam::Solidity},
    {LevelSetting::Collect1, LevelParam::Collect1},
    {LevelSetting::Collect2, LevelParam::Collect2},
    {LevelSetting::CollectGold, LevelParam::CollectGold},
    {LevelSetting::CollectStone, LevelParam::CollectStone},
    {LevelSetting::CollectLava, LevelParam::CollectLava},
    {LevelSetting::CollectBomb1, LevelParam::CollectBomb1},
    {LevelSetting::CollectBomb2, LevelParam::CollectBomb2},
    {LevelSetting::CollectFaller, LevelParam::CollectFaller},
    {LevelSetting::CollectButterfly, LevelParam::CollectButterfly},
};
// The same guard for level parameters, which GetSetting passes to LevelInfo unchanged.
static_assert(AllSame(kSettings), "the services' level parameters are not the game's");

// The services' view of the player. It stores nothing, so a value read here is the profile
// manager's at the moment of the call.
class GamePlayerProfile final : public PlayerProfile {
public:
    // Open means that a profile manager exists. It does not tell whether a profile is active,
    // which is why SetMessagesUnread tests for that itself.
    bool IsOpen() const override { return ProfileManager::GetExisting() != nullptr; }

    int GetValue(Value value) override
    {
        // There is no default case, so a compiler that warns about unhandled enumerators can point
        // at a Value added later. A number outside the enumeration falls through to the 0 below.
        switch (value) {
        case Value::Coins: return ProfileManager::GetCoins();
        case Value::Stars: return ProfileManager::GetStars();
        case Value::Hearts: return ProfileManager::GetHeartNumber();
        case Value::GameLevel: return ProfileManager::GetGameLevel();
        case Value::GameLevelVersion: return ProfileManager::GetGameLevelVersion();
        case Value::GameLevelSeconds: return ProfileManager::GetGameLevelSeconds();
        case Value::GameLevelContinues: return ProfileManager::GetGameLevelContinues();
        case Value::GameLevelFails: return ProfileManager::GetGameLevelFails();
        }
        return 0;
    }

    KString GetUserId() override { return ProfileManager::GetUserId(); }
    void SetUserId(const KString& id) override { ProfileManager::SetUserId(id); }
    KString GetSessionId() override { return ProfileManager::GetSessionId(); }
    void SetSessionId(const KString& id) override { ProfileManager::SetSessionId(id); }
    bool HasCoinOrder(const KString& orderId) override { return ProfileManager::HasCoinOrder(orderId); }
    bool AddCoinsOfOrder(const KString& orderId, int coins) override
    {
        // The manager's answer goes back unchanged, so the caller can act on whether the order was
        // accepted.
        return ProfileManager::AddCoinsOfOrder(orderId, coins);
    }
    const Opal::Buffer* GetBlob(const std::string& key) override { return GetProfileBlob(key); }
    void SetBlob(const std::string& key, const Opal::Buffer* blob) override { SetProfileBlob(key, blob); }
    // The flag is stored as an integer, and a profile without the key reads as 0, which means
    // nothing is unread.
    bool IsMessagesUnread() override { return ProfileManager::GetInt(ProfileKeys::kMessagesUnread, 0) != 0; }
    void SetMessagesUnread(bool unread) override
    {
        // The profile's own setter: the caller saves when it wants the flag
        // on disk (the manager's setter would save at once).
        if (Profile* profile = ProfileManager::GetInstance()->GetActiveProfile())
            (void)profile->SetInt(ProfileKeys::kMessagesUnread, unread ? 1 : 0);
    }
    // Writes what setters such as SetMessagesUnread left in memory.
    bool Save() override { return ProfileManager::GetInstance()->Save(); }
};

// Hands counter and setting numbers to the game's objects as they come. This is correct only while
// the tables above hold.
class GameLevelRecords final : public LevelRecords {
public:
    int GetCounter(const BoardStats& stats, int counter) const override { return stats.GetParam(counter); }
    int GetSetting(const LevelInfo& info, int setting) const override { return info.GetParam(setting); }
};

// The leading :: in these calls is needed: the members have the same names as the game's free
// functions, and without it each would call itself without end.
class GameplayPriceList final : public GamePrices {
public:
    int GetContinuePrice(int continuesBought) const override { return ::GetContinuePrice(continuesBought); }
    int GetContinueMoves(int continuesBought) const override { return ::GetContinueMoves(continuesBought); }
    int GetContinueSeconds(int continuesBought) const override { return ::GetContinueSeconds(continuesBought); }
    int GetBonusPrice(const std::string& bonusName) const override { return ::GetBonusPrice(bonusName); }
};

class AppGameSwitches final : public GameSwitches {
public:
    // Qualified for the same reason as the price calls.
    bool IsDeveloperMode() const override { return ::IsDeveloperMode(); }
};

// These objects have static storage, so the pointers given out by InstallServiceData stay valid
// while the program runs, and nobody has to delete them.
GamePlayerProfile g_profile;
GameLevelRecords g_records;
GameplayPriceList g_prices;
AppGameSwitches g_switches;

}  // namespace

void InstallServiceData()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the game's service data is installed on the main thread only");
    // The setters replace plain pointers, so a second call installs the same four objects again
    // and does no harm.
    SetPlayerProfile(&g_profile);
    SetLevelRecords(&g_records);
    SetGamePrices(&g_prices);
    SetGameSwitches(&g_switches);
}

void RemoveServiceData()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the game's service data is removed on the main thread only");
    // Only the pointers are cleared. The adapters themselves stay, so InstallServiceData can put
    // them back later.
    SetPlayerProfile(nullptr);
    SetLevelRecords(nullptr);
    SetGamePrices(nullptr);
    SetGameSwitches(nullptr);
}
