/*
 * Passes the store's callbacks to the log and the database, and drives the store from the engine's
 * update event. Store results reach StoreLogger, which logs them first and then saves, except for
 * a failed update or a failed restore, which are only logged.
 */
#include "services/gamefront/StoreListeners.h"

#include "engine/system/KLog.h"
#include "services/gamefront/GameStore.h"

namespace {

// An order's item, never null: an empty description stands in.
KPurchaseItemDesc ItemOf(const KOrderRef& order)
{
    const KItemRef item = order ? order->GetItemDesc() : KItemRef();
    // Copies the description, so the result stays usable whatever becomes of the order.
    return item ? KPurchaseItemDesc(*item.get()) : KPurchaseItemDesc();
}

}  // namespace

StoreUpdater::StoreUpdater()
{
    AddEventFlags(kUpdateEvents);
}

StoreUpdater::~StoreUpdater()
{
    // Drops every event flag, not just the update flags the constructor added, before the base
    // class is destroyed.
    RemoveEventFlags(kAllEvents);
    EnableEvents(false);
}

void StoreUpdater::Update()
{
    GameStore::GetStore().Update();
}

void StoreLogger::OnPurchaseSuccess(const KOrderRef& order)
{
    const KPurchaseItemDesc item = ItemOf(order);
    KLog::print("Store: PurchaseSuccess (%s) %.2f %s", item.GetSku().c_str(), static_cast<double>(item.GetPrice()),
                item.GetCurrencyCode().c_str());
    GameStore::SaveDatabase();
}

void StoreLogger::OnPurchaseFailed(const KOrderRef& order)
{
    // The temporary description lives until the whole print call ends, so its text pointer stays
    // valid. A null order logs two empty texts.
    KLog::print("Store: PurchaseFailed (%s) %s", ItemOf(order).GetSku().c_str(),
                order ? order->GetError().c_str() : "");
    GameStore::SaveDatabase();
}

void StoreLogger::OnUpdate(const KItemList& items)
{
    for (const KItemRef& ref : items) {
        const KPurchaseItemDesc item(*ref.get());
        KLog::print("Store: Update (%s) %.2f %s", item.GetSku().c_str(), static_cast<double>(item.GetPrice()),
                    item.GetCurrencyCode().c_str());
    }
    (void)GameStore::GrantPurchasedCoins();
    // Saved after the grant, so that the save also covers what granting changed in the store.
    GameStore::SaveDatabase();
}

void StoreLogger::OnUpdateFailed()
{
    KLog::print("Store: UpdateFailed");
}

void StoreLogger::OnRefund(const KItemRef& item)
{
    KLog::print("Store: Refund (%s)", item ? item->GetSku().c_str() : "");
    GameStore::SaveDatabase();
}

void StoreLogger::OnRestoreSuccess()
{
    KLog::print("Store: RestoreSuccess");
    GameStore::SaveDatabase();
}

void StoreLogger::OnRestoreFailure()
{
    KLog::print("Store: RestoreFailure");
}
