#pragma once

// The in-app purchase store as the game sees it: a catalogue of items named
// by sku, purchases that run as orders, consumption, item information and
// restores, and listeners that hear every outcome.
//
// Who implements it: KConcreteStore (with its two clerk threads) and, on
// this platform, DummyStore with the local test back end. Who calls it: the
// game's store front (GameStore), the coin-store, sale and store-test
// windows.
//
// Threads: every operation belongs to the thread that runs the game logic,
// which also pumps `Update` once per logic step; listeners are called only
// from `Update`, on that thread, with no store lock held.

#include <vector>

#include "engine/system/KString.h"
#include "services/store/KPurchaseItemDesc.h"
#include "services/store/KPurchaseOrder.h"

class KPurchaseStore;

// Hears the store's results; every operation does nothing by default. A
// listener added to a store leaves it when it is destroyed.
class KPurchaseStoreListener {
public:
    KPurchaseStoreListener() = default;
    KPurchaseStoreListener(const KPurchaseStoreListener&) = delete;
    KPurchaseStoreListener& operator=(const KPurchaseStoreListener&) = delete;
    virtual ~KPurchaseStoreListener();

    virtual void OnPurchaseSuccess(const KOrderRef& order) { (void)order; }
    virtual void OnPurchaseFailed(const KOrderRef& order) { (void)order; }
    // The store's whole item list at the moment of the call.
    virtual void OnUpdate(const KItemList& items) { (void)items; }
    virtual void OnUpdateFailed() {}
    virtual void OnRefund(const KItemRef& item) { (void)item; }
    virtual void OnRestoreSuccess() {}
    virtual void OnRestoreFailure() {}

private:
    friend class KConcreteStore;
    // The store the listener was added to; it clears this when it stops.
    KPurchaseStore* m_store = nullptr;
};

class KPurchaseStore {
public:
    virtual ~KPurchaseStore() = default;

    // Installs the back end; the key is what a real store service would need.
    virtual void Initialize(const KString& key) = 0;
    // Whether purchases can reach a back end.
    virtual bool IsAvailable() = 0;
    // Tells the clerks to stop (without waiting) and empties the catalogue; a
    // later Refresh starts fresh clerks.
    virtual void Shutdown() = 0;
    virtual void RestorePurchases() = 0;
    virtual KItemList GetItems(const KPurchaseItemDescFilter& filter) = 0;
    virtual KItemList GetAllItems() = 0;
    // Merges full descriptions: every item with the same sku takes the new
    // data; a description no item has is appended.
    virtual void AddItemDescs(const std::vector<KPurchaseItemDesc>& descs) = 0;
    // Appends an item (and asks for item information), or renames the one
    // with that sku; consumable true makes it consumable.
    virtual void AddItem(const KString& sku, const KString& name, bool consumable) = 0;
    // Asks the back end for item information.
    virtual void Refresh() = 0;
    // Starts a purchase. Empty for an unknown or purchased sku; the running
    // order when a purchase of that item is running already.
    virtual KOrderRef Purchase(const KString& sku) = 0;
    virtual bool IsPurchased(const KString& sku) = 0;
    // Consumes the first item with the sku: true when it is no longer
    // purchased afterwards; false for an unknown sku.
    virtual bool Consume(const KString& sku) = 0;
    virtual KItemRef GetItemDesc(const KString& sku) = 0;
    // The pump: releases the clerks' hold once, retires completed orders and
    // hands the results to the listeners.
    virtual void Update() = 0;
    // A listener added while the store dispatches hears the next result on;
    // one removed then hears no later one.
    virtual void AddListener(KPurchaseStoreListener* listener) = 0;
    virtual void RemoveListener(KPurchaseStoreListener* listener) = 0;
};

// The process's store: an installed one (tests), else DummyStore::Instance.
KPurchaseStore& GetPurchaseStore();
// Installs a store for GetPurchaseStore; null restores the default. The
// installer keeps it alive while it is installed.
void SetPurchaseStore(KPurchaseStore* store);
