#pragma once

// The purchase store's two worker threads and its back-end interface.
//
// The shipping clerk hands the requests of the outgoing queue to the back
// end (ShippingDocks), one at a time: after handing one over it holds until
// any reply has come back, and it sends nothing before the store's first
// Update with an available store. The receiving clerk applies the back end's
// replies (the incoming queue) to items and orders and posts results for the
// store's Update. Each run of a clerk serves its queue until it is empty (or
// the shipping clerk holds), in first-in-first-out order.

#include "engine/system/KString.h"
#include "engine/threads/KSysWorkerThread.h"
#include "services/store/KPurchaseItemDesc.h"

class KConcreteStore;
struct KStoreMessage;

// A store back end. Every operation is called on the shipping clerk's
// thread and may block it; replies go back through a KStoreReceivingDock.
class ShippingDocks {
public:
    virtual ~ShippingDocks() = default;
    virtual void RequestItemInfo(const KItemList& items) = 0;
    virtual void RestorePurchases(const KItemList& items) = 0;
    virtual void Purchase(const KString& sku) = 0;
    virtual void Consume(const KString& sku) = 0;
    virtual void Subscribe(const KString& sku) { Purchase(sku); }
};

// How a back end answers: each reply goes on the store's incoming queue.
class KStoreReceivingDock {
public:
    explicit KStoreReceivingDock(KConcreteStore* store) : m_store(store) {}

    void PostItemInfo(const KItemList& items);
    void PostRestored(const KItemList& items);
    void PostPurchased(const KString& sku);
    void PostConsumed(const KString& sku);
    // Replies a real back end sends when it fails.
    void PostPurchaseFailed(const KString& sku, const KString& error);
    void PostItemInfoFailed();
    void PostRestoreFailed();

    KConcreteStore* GetStore() const { return m_store; }

private:
    KConcreteStore* m_store;  // not owned
};

class KStoreClerk : public KSysWorkerThread {
public:
    enum Role { kShipping, kReceiving };

    KStoreClerk(KConcreteStore* store, Role role);
    ~KStoreClerk() override;

    Role GetRole() const { return m_role; }

protected:
    void run() override;

private:
    // Hands the next request to the back end unless the clerk holds; false
    // when nothing was handed over.
    bool ShipNext();
    // Applies the next reply; false when the incoming queue is empty.
    bool ReceiveNext();
    void HandlePurchaseReply(KStoreMessage& message);
    void HandleItemList(KStoreMessage& message);
    void HandleConsumeReply(const KStoreMessage& message);

    KConcreteStore* m_store;  // not owned
    Role m_role;
};
