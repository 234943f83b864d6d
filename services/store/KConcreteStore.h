#pragma once

// The purchase store with its two clerk threads (see KStoreClerk.h) and an
// installable back end. Subclasses say how the back end is installed and
// whether the store is available.
//
// Locks, always taken in this order when nested: the back-end lock (held by
// the shipping clerk while it calls the back end), the items lock (the item
// list and every field of every item and order), the active-orders lock,
// the finished-orders lock, a queue's lock, the clerks lock, and last the
// locks inside a KSharedRef. The listener list belongs to the thread that
// runs the game logic alone (see KPurchaseStore.h). Listener calls run with
// no lock held.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/threads/KSysLock.h"
#include "services/store/KPurchaseStore.h"
#include "services/store/KStoreClerk.h"
#include "services/store/KStoreMessage.h"

class KConcreteStore : public KPurchaseStore {
public:
    // Starts both clerks; no back end yet, the clerks hold until the first
    // Update with an available store.
    KConcreteStore();
    KConcreteStore(const KConcreteStore&) = delete;
    KConcreteStore& operator=(const KConcreteStore&) = delete;
    ~KConcreteStore() override;

    void Shutdown() override;
    void RestorePurchases() override;
    KItemList GetItems(const KPurchaseItemDescFilter& filter) override;
    KItemList GetAllItems() override;
    void AddItemDescs(const std::vector<KPurchaseItemDesc>& descs) override;
    void AddItem(const KString& sku, const KString& name, bool consumable) override;
    void Refresh() override;
    KOrderRef Purchase(const KString& sku) override;
    bool IsPurchased(const KString& sku) override;
    bool Consume(const KString& sku) override;
    KItemRef GetItemDesc(const KString& sku) override;
    void Update() override;
    void AddListener(KPurchaseStoreListener* listener) override;
    void RemoveListener(KPurchaseStoreListener* listener) override;

    // Replaces the back end (none is allowed); waits while the shipping clerk
    // is inside a call of the old one.
    void SetDocks(std::unique_ptr<ShippingDocks> docks);
    bool HasDocks() const { return m_hasDocks.load(); }
    // Starts fresh clerks in place of missing or stopped ones; nothing once
    // the store has stopped.
    void EnsureClerks();
    // Stops for good: empties the catalogue, ends a back end's wait, stops
    // and deletes both clerks (waiting for them) and deletes the back end.
    // Runs once; later calls and EnsureClerks do nothing. A subclass calls
    // it in its destructor before its own parts go.
    void Stop();
    bool IsStopped() const { return m_stopped.load(); }

    // Appends to the outgoing queue and wakes the shipping clerk.
    void PostOutgoing(const KStoreMessage& message);
    // Appends to the incoming queue and wakes the receiving clerk.
    void PostIncoming(const KStoreMessage& message);

    // For back ends that wait: sleeps up to `ms` milliseconds; false (at
    // once) when the store stops meanwhile.
    bool SleepUnlessStopped(int ms);

    // Whether the shipping clerk holds back its next request.
    bool IsHeld();

private:
    friend class KStoreClerk;

    using OrderList = std::vector<KOrderRef>;
    enum ListenerChange { kAdd = 1, kRemove = 2 };

    // Under the items lock: the first item with the sku, or empty.
    KItemRef FindItem(const KString& sku);
    // Under the items lock: the running order of that item, or empty.
    KOrderRef FindRunningOrder(const KPurchaseItemDesc* item);
    void SweepActiveOrders();
    void Dispatch(const KStoreMessage& message);
    void Deliver(KPurchaseStoreListener* listener, const KStoreMessage& message);
    void ApplyListenerChanges();
    void WakeShipping();
    void WakeReceiving();
    std::unique_ptr<KStoreClerk> StartClerk(KStoreClerk::Role role);

    // --- the clerks' side
    // Under the hold lock: when not held and a request waits, holds and
    // answers true.
    bool TakeHoldForRequest();
    void ReleaseHold();
    OrderList CopyActiveOrders();
    void AddActiveOrder(const KOrderRef& order);
    void PostResult(const KStoreMessage& message);
    // Hands one request to the back end under the back-end lock.
    void Ship(const KStoreMessage& request);
    const std::shared_ptr<KStoreItemsShared>& Shared() const { return m_shared; }

    std::vector<KPurchaseStoreListener*> m_listeners;
    std::vector<std::pair<KPurchaseStoreListener*, int>> m_listenerChanges;
    bool m_dispatching = false;

    std::shared_ptr<KStoreItemsShared> m_shared;  // its lock is the items lock
    KItemList m_items;
    KSysLock m_activeLock;
    OrderList m_active;
    KSysLock m_finishedLock;
    OrderList m_finished;

    KSysLock m_clerksLock;
    std::unique_ptr<KStoreClerk> m_shipping;
    std::unique_ptr<KStoreClerk> m_receiving;

    KStoreMessageQueue m_results;
    KStoreMessageQueue m_outgoing;
    KStoreMessageQueue m_incoming;

    KSysLock m_holdLock;
    bool m_hold = true;
    bool m_firstUpdate = true;
    std::atomic<bool> m_stopped{false};

    KSysLock m_docksLock;
    std::unique_ptr<ShippingDocks> m_docks;
    // Read without the back-end lock, which a waiting back end may hold.
    std::atomic<bool> m_hasDocks{false};

    std::mutex m_sleepMutex;
    std::condition_variable m_sleepWake;
};
