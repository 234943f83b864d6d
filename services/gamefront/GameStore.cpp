/*
 * Connects the game's coin economy to a purchase store. Init fills the store from the catalogue
 * and the saved state, then starts the updater and the logger; Shutdown stops them, saves and
 * closes the store. PurchaseCoinsPack only opens an order, and GrantPurchasedCoins later turns
 * purchased items into coins of the profile, with the order id as the key that links item and
 * grant. The purchase functions ask IsActive first and answer with an empty or neutral value when
 * the store is off, while coin amounts and prices are read without it.
 */
#include "services/gamefront/GameStore.h"

#include <atomic>
#include <cstdio>
#include <memory>

#include "engine/os/KSystem.h"
#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "services/gamedata/GamePrices.h"
#include "services/gamedata/GameSwitches.h"
#include "services/gamedata/PlayerProfile.h"
#include "services/gamedata/PropertyFlag.h"
#include "services/gamefront/GameAnalytics.h"
#include "services/gamefront/StoreListeners.h"
#include "services/store/StoreStateFile.h"
#include "services/store/DummyStore.h"
#include "services/storestatus/StoreStatus.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/AppFolders.h"
#include "sources/opal/shell/LayoutServices.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

// The built-in values of the two key settings. They only keep the saved
// state from being read or edited by accident; a build may set its own.
constexpr const char* kStoreKeySetting = "StoreKey";
constexpr const char* kDefaultStoreKey = "veltra-store-7f3c";
constexpr const char* kStateKeySetting = "StoreStateKey";
constexpr const char* kDefaultStateKey = "veltra-store-state-2b91e4d6";
constexpr const char* kStateFileName = "storedb.json";

// Not owned: whoever calls SetStore keeps the object alive for as long as it is set. Null means
// GetPurchaseStore() is used.
std::atomic<KPurchaseStore*> g_store{nullptr};
// -1 until "store_active" is read, then 0 or 1.
std::atomic<int> g_activeProperty{-1};
KString g_stateFolder;
// The updater and the logger exist only after an Init that found the store available, and until
// Shutdown.
std::unique_ptr<StoreUpdater> g_updater;
std::unique_ptr<StoreLogger> g_logger;

// The store's answer to IsStoreActive.
class GameStoreStatus : public StoreStatus {
public:
    bool IsActive() const override { return GameStore::IsActive(); }
};
// A static object, so the pointer that Init gives to SetStoreStatus stays valid after Init
// returns.
GameStoreStatus g_status;

const Opal::Properties* Properties()
{
    return Opal::GetAppProperties();
}

int IntProperty(const KString& name, int fallback)
{
    // Missing properties and a missing entry both give the fallback, and so does an entry that
    // LeaveOutDamagedCoinAmounts has removed.
    const Opal::Properties* properties = Properties();
    return properties != nullptr ? properties->GetIntegerOr(name.c_str(), fallback) : fallback;
}

bool ActiveProperty()
{
    int active = g_activeProperty.load();
    if (active < 0) {
        // The first answer is kept. A call made before the application properties exist would
        // store "off" until ForgetActiveFlag, so they have to be in place first.
        active = PropertyFlag("store_active", false) ? 1 : 0;
        g_activeProperty.store(active);
    }
    return active == 1;
}

std::string Setting(const char* name, const char* fallback)
{
    Opal::OpalAppBase* app = Opal::GetApp();
    // Without an application or its settings the built-in value applies, just as for a setting
    // that is not there.
    const Opal::Properties* settings = app != nullptr ? app->GetSettings() : nullptr;
    return settings != nullptr ? std::string(settings->GetStringOr(name, fallback)) : std::string(fallback);
}

// The local back end charges nothing: only a developer or an explicit test
// switch may turn it on.
bool LocalBackEndAllowed()
{
    return IsDeveloperSwitchOn() || PropertyFlag("store_test_backend", false);
}

void LoadCatalogue(KPurchaseStore& store)
{
    const KString platform = KString("properties/storedb-") + KSystem::getPlatformName() + ".json";
    const KString common = "properties/storedb.json";
    // One file is chosen, and the two are not merged: a platform catalogue has to list all of its
    // items itself, because the common one is then not read.
    const KString* chosen = Opal::ResourceLoader::FileExists(platform.c_str()) != 0 ? &platform
                            : Opal::ResourceLoader::FileExists(common.c_str()) != 0 ? &common
                                                                                    : nullptr;
    if (chosen == nullptr) {
        KLog::print("Store: no catalogue; the store holds the saved items only");
        return;
    }
    store.AddItemDescs(KPurchaseItemDesc::ListFromFile(chosen->c_str()));
}

void LoadSavedState(KPurchaseStore& store)
{
    const KString path = GameStore::GetStatePath();
    Opal::Buffer file;
    // A missing, unreadable or empty file is no error: at a first start there is no saved state,
    // and the store keeps the catalogue's items.
    if (Opal::ResourceLoader::FileExists(path.c_str()) == 0 || !Opal::LoadFileToBuffer(path.c_str(), file) ||
        file.GetDataSize() <= 0)
        return;
    std::vector<KPurchaseItemDesc> items;
    if (DecodeStoreState(file, Setting(kStateKeySetting, kDefaultStateKey), items) && !items.empty())
        store.AddItemDescs(items);
}

// Writes the store's items into the saved-state file; false, with a log
// line, when they cannot be written.
bool SaveState()
{
    Opal::Buffer file;
    // Encoding comes first, so when it fails the file already on disk is not written over.
    if (EncodeStoreState(GameStore::GetStore().GetAllItems(), Setting(kStateKeySetting, kDefaultStateKey), file) &&
        Opal::SaveBufferToFile(GameStore::GetStatePath().c_str(), file))
        return true;
    KLog::print("WARNING: Store: the store state could not be saved");
    return false;
}

// The coin pack whose product id the item has; 0 for none.
int PackOf(const KPurchaseItemDesc& item)
{
    // Pack numbers start at 1, which leaves 0 free to mean "not a coin pack".
    for (int pack = 1; pack <= GameStore::kPackCount; ++pack)
        if (item.HasSku(GameStore::GetProductId(pack)))
            return pack;
    return 0;
}

// A purchased pack read without an order id (a state saved before packs had
// them, a catalogue entry) gets one, and the store state is saved with it
// before anything is granted, so that the profile's record of the grant
// names the same order at every start. False when that save fails: the
// packs then wait.
bool NameUnnamedOrders(const KItemList& items)
{
    bool named = false;
    for (const KItemRef& item : items) {
        // Only purchased, consumable coin packs are named. An id that is already there must stay,
        // because the profile may have recorded a grant under it.
        if (PackOf(*item.get()) == 0 || !item->IsConsumable() || !item->IsPurchased() || !item->GetOrderId().empty())
            continue;
        // SaveState fetches the items from the store again, so this relies on the list referring
        // to the store's own items and not to copies.
        item->SetOrderId(NewPurchaseOrderId());
        named = true;
    }
    return !named || SaveState();
}

}  // namespace

namespace GameStore {

KPurchaseStore& GetStore()
{
    if (KPurchaseStore* store = g_store.load())
        return *store;
    return GetPurchaseStore();
}

void SetStore(KPurchaseStore* store)
{
    g_store.store(store);
}

void SetStateFolder(const KString& folder)
{
    g_stateFolder = folder;
    if (!g_stateFolder.empty() && g_stateFolder.back() != '/')
        g_stateFolder += '/';
}

KString GetStatePath()
{
    // The file name is joined without a separator, which is why SetStateFolder adds a missing '/'.
    return (g_stateFolder.empty() ? Opal::GetUserDataFolder() : g_stateFolder) + kStateFileName;
}

void ForgetActiveFlag()
{
    g_activeProperty.store(-1);
}

bool IsActive()
{
    // The property is tested first, so a store that is switched off is not even looked up.
    return ActiveProperty() && GetStore().IsAvailable();
}

KString GetProductId(int pack)
{
    // Pack 3 is "veltra.coins.pack3". Purchases, price look-ups and PackOf all match items by this
    // text, so changing it would cut off the items in existing catalogues and saved states.
    return "veltra.coins.pack" + KString::fromInt(pack);
}

int GetCoinsPackCount(int pack)
{
    return IntProperty("CoinsPack" + KString::fromInt(pack), 1000);
}

KString GetCoinsPackPrice(int pack)
{
    if (!IsActive())
        return "N/A";
    // An active store that does not list the pack also gives "N/A".
    const KItemRef item = GetStore().GetItemDesc(GetProductId(pack));
    return item ? item->GetPriceString() : KString("N/A");
}

bool GetProductPrice(const KString& sku, float* price, KString* currencyCode)
{
    if (!IsActive())
        return false;
    const KItemRef ref = GetStore().GetItemDesc(sku);
    if (!ref)
        return false;
    // Both outputs are filled from one local copy of the item.
    const KPurchaseItemDesc item(*ref.get());
    if (price != nullptr)
        *price = item.GetPrice();
    if (currencyCode != nullptr)
        *currencyCode = item.GetCurrencyCode();
    return true;
}

KOrderRef PurchaseCoinsPack(int pack)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the store front is used on the update thread only");
    // This adds no coins. They arrive when GrantPurchasedCoins finds the pack purchased.
    return IsActive() ? GetStore().Purchase(GetProductId(pack)) : KOrderRef();
}

int GetPrice(const KString& name)
{
    const GamePrices* prices = GetGamePrices();
    // A 0 does not tell the caller why: it can be a free item or the absence of installed prices.
    return prices != nullptr ? prices->GetBonusPrice(name) : 0;
}

int GetContinueMoves(int continueIndex)
{
    const GamePrices* prices = GetGamePrices();
    return prices != nullptr ? prices->GetContinueMoves(continueIndex) : 0;
}

int GetContinuePrice(int continueIndex)
{
    const GamePrices* prices = GetGamePrices();
    return prices != nullptr ? prices->GetContinuePrice(continueIndex) : 0;
}

int GetContinueSeconds(int continueIndex)
{
    const GamePrices* prices = GetGamePrices();
    return prices != nullptr ? prices->GetContinueSeconds(continueIndex) : 0;
}

int GetTownCompletedCoins()
{
    // A gift of 0 counts as damaged, so once LeaveOutDamagedCoinAmounts has removed the entry this
    // reads 400.
    return IntProperty("TownCompleted_Coins", 400);
}

int GetIslandPrice()
{
    // A price of 0 is kept and makes the island free, while an entry of -50 is removed as damaged
    // and reads as 8000.
    return IntProperty("Island_Price", 8000);
}

int GetRefillLivesPrice()
{
    return IntProperty("RefillLives_Price", 1000);
}

bool GrantPurchasedCoins()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the store front is used on the update thread only");
    if (!IsActive())
        return false;
    const KItemList items = GetStore().GetAllItems();
    // Order ids have to be on disk before the first grant. Otherwise a restart could give the same
    // pack a new id, and the profile would not recognise the coins it had already added.
    if (!NameUnnamedOrders(items)) {
        KLog::print(
            "WARNING: Store: purchased coin packs wait: the store state could not be saved with their order ids");
        return false;
    }
    // The two flags differ for a pack whose coins an earlier run granted. Say order A added 1000
    // coins and the game was killed before the store state was saved: at the next start the pack
    // is consumed and usedUp becomes true, so the state is saved, but granted stays false and no
    // coins are added.
    bool granted = false;
    bool usedUp = false;
    for (const KItemRef& item : items) {
        const int pack = PackOf(*item.get());
        if (pack == 0 || !item->IsConsumable() || !item->IsPurchased())
            continue;
        const KString order = item->GetOrderId();
        const int coins = GetCoinsPackCount(pack);
        // The profile's record of the order is the grant: a start that finds
        // the pack still purchased (killed before the store state below was
        // saved) only uses it up.
        const bool grantedBefore = PlayerData::HasCoinOrder(order);
        // An order the profile already records skips AddCoinsOfOrder. When the coins of a new
        // order cannot be saved, the pack is left unconsumed so that a later call can try again,
        // and the loop goes on with the other packs.
        if (!grantedBefore && !PlayerData::AddCoinsOfOrder(order, coins)) {
            KLog::print("WARNING: Store: pack %d stays purchased: its coins could not be saved", pack);
            continue;
        }
        (void)item->TryConsume();
        usedUp = true;
        if (grantedBefore) {
            KLog::print("Store: the coins of pack %d (%s) were granted before; the pack is used up now", pack,
                        order.c_str());
            continue;
        }
        // Reached only for coins added in this call, so a pack that is merely used up is not
        // logged as a second purchase.
        GameAnalytics::LogCoinsPurchased(pack, coins);
        KLog::print("Store: granted %d coins of pack %d (%s)", coins, pack, order.c_str());
        granted = true;
    }
    // Saved at once: the profile only remembers the latest orders.
    if (usedUp)
        SaveDatabase();
    return granted;
}

void Init()
{
    // Done before the activity test, so that the question whether the store is active gets an
    // answer even when the rest of Init is skipped.
    if (GetStoreStatus() != &g_status)
        SetStoreStatus(&g_status);
    if (!ActiveProperty()) {
        KLog::print("Store: inactive (store_active is off)");
        return;
    }
    KPurchaseStore& store = GetStore();
    // The permission is set before Initialize, which needs to know it. A store of another type has
    // no such switch and goes straight on.
    if (auto* dummy = dynamic_cast<DummyStore*>(&store))
        dummy->AllowLocalBackEnd(LocalBackEndAllowed());
    store.Initialize(Setting(kStoreKeySetting, kDefaultStoreKey));
    if (!store.IsAvailable())
        return;
    // Both sources are added before Refresh, so that it covers the catalogue's items and the saved
    // ones alike.
    LoadCatalogue(store);
    LoadSavedState(store);
    store.Refresh();
    g_updater = std::make_unique<StoreUpdater>();
    g_logger = std::make_unique<StoreLogger>();
    store.AddListener(g_logger.get());
}

void SaveDatabase()
{
    // The result is dropped because SaveState logs a failure itself.
    if (IsActive())
        (void)SaveState();
}

void Shutdown()
{
    g_logger.reset();
    g_updater.reset();
    // Saving has to come before the store is shut down: SaveDatabase works only while IsActive
    // finds the store available.
    SaveDatabase();
    // Tests the property and not IsActive, so a store that Init tried to start but found
    // unavailable is shut down too.
    if (ActiveProperty())
        GetStore().Shutdown();
}

}  // namespace GameStore
