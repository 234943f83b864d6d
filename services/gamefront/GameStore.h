#pragma once

// The game's face of the purchase store: the coin economy's numbers (coin
// packs and their sizes, the coin prices of bonuses, continues, hearts and
// islands), coin-pack purchases, the granting of completed ones, and the
// catalogue and saved store state.
//
// The store is active when the application property "store_active" is true
// and a back end is installed. On this platform the only back end is the
// local test back end, which charges nothing; Init installs it only in
// developer mode or when the property "store_test_backend" is true. An
// inactive store shows "N/A" prices, starts no purchase, loads, saves and
// grants nothing; coin prices still come from the properties.
//
// Files: the catalogue "properties/storedb-<platform>.json", else
// "properties/storedb.json" (read only); the saved state "storedb.json" in
// the user-data folder: the item list enciphered with the store-state key.
// Both keys are user settings ("StoreKey", "StoreStateKey") whose defaults
// are built in; neither is ever logged. A saved state that does not
// decipher into a well-formed item list adds nothing.
//
// The update thread only (IsActive: any thread).

#include "engine/system/KString.h"
#include "services/store/KPurchaseOrder.h"

class KPurchaseStore;

namespace GameStore {

// The number of coin packs with a product id.
constexpr int kPackCount = 9;

bool IsActive();
// "veltra.coins.pack<n>".
KString GetProductId(int pack);
// Property "CoinsPack<n>", 1000 without one.
int GetCoinsPackCount(int pack);
// The store's price text of pack n; "N/A" while inactive or unknown.
KString GetCoinsPackPrice(int pack);
// The item's price and currency when the store is active and has it; the
// outputs (either may be null) are untouched otherwise.
bool GetProductPrice(const KString& sku, float* price, KString* currencyCode);
// An order for pack n; empty while inactive or for an unknown pack.
KOrderRef PurchaseCoinsPack(int pack);

// Coin prices from the application properties. The game's prices of
// bonuses and continues come through its GamePrices
// (services/gamedata/GamePrices.h) and read 0 while none is installed.
int GetPrice(const KString& name);          // name + "_Price", 1000
int GetContinueMoves(int continueIndex);    // "Continue_Moves1".."4", 10
int GetContinuePrice(int continueIndex);    // "Continue_Price1".."4", 100
int GetContinueSeconds(int continueIndex);  // "Continue_Seconds1".."4", 10
int GetTownCompletedCoins();                // "TownCompleted_Coins", 400
int GetIslandPrice();                       // "Island_Price", 8000
int GetRefillLivesPrice();                  // "RefillLives_Price", 1000

// Grants the coins of every purchased coin pack. A grant is one write of
// the profile that adds the coins and records the pack's order id; only
// then is the pack used up, and the store state is saved at once. A pack
// whose order the profile records already is used up without coins, so a
// kill at any moment grants each purchase exactly once. A purchased pack
// without an order id (an older saved state) gets one, saved with the store
// state, before its grant; while that or the profile cannot be saved, the
// pack stays purchased. True when a pack was granted; a second call for the
// same purchase grants nothing.
bool GrantPurchasedCoins();

// Start-up: installs the back end when allowed, loads the catalogue and the
// saved state, asks for item information and starts pumping and logging.
// Installs the store's answer to IsStoreActive in every case.
void Init();
// Writes the saved state (while active).
void SaveDatabase();
// Exit: stops pumping and logging, saves the state and shuts the store down.
void Shutdown();

// The store the front works on: the one set with SetStore, else
// GetPurchaseStore().
KPurchaseStore& GetStore();

// --- for tests and tools
// The store to work on in place of GetPurchaseStore(); null restores it.
void SetStore(KPurchaseStore* store);
// The folder of the saved state in place of the user-data folder ("" restores).
void SetStateFolder(const KString& folder);
KString GetStatePath();
// Forgets the once-read "store_active".
void ForgetActiveFlag();

}  // namespace GameStore
