#pragma once

// The two objects the game's store front keeps while the store is active:
// StoreUpdater pumps the store on every logic step, and StoreLogger logs
// every store result and saves the store state after those that change it
// (a purchase, a refund, a restore, and item information, after which the
// coins of packs still waiting are granted).

#include "services/store/KPurchaseStore.h"
#include "sources/opal/shell/EventListener.h"

class StoreUpdater : public Opal::EventListener {
public:
    // Registers for the update events.
    StoreUpdater();
    ~StoreUpdater() override;
    // Calls the store's Update.
    void Update() override;
};

class StoreLogger : public KPurchaseStoreListener {
public:
    void OnPurchaseSuccess(const KOrderRef& order) override;
    void OnPurchaseFailed(const KOrderRef& order) override;
    void OnUpdate(const KItemList& items) override;
    void OnUpdateFailed() override;
    void OnRefund(const KItemRef& item) override;
    void OnRestoreSuccess() override;
    void OnRestoreFailure() override;
};
