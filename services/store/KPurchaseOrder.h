#pragma once

// One purchase of one store item. The store makes an order when a purchase
// starts (or when the back end reports a purchase that no running order
// asked for); the receiving clerk completes it once, purchased or failed.
// An order remembers its own outcome: after a completed purchase it stays
// purchased even when its consumable has been consumed since, so a caller
// that polls late still sees the success.
//
// The store's orders share the store's items lock: any thread may call
// them.

#include <memory>

#include "engine/system/KString.h"
#include "engine/threads/KSharedRef.h"
#include "services/store/KPurchaseItemDesc.h"

class KPurchaseOrder;
using KOrderRef = KSharedRef<KPurchaseOrder>;

class KPurchaseOrder {
public:
    virtual ~KPurchaseOrder() = default;

    virtual KItemRef GetItemDesc() const = 0;
    // No reply has completed the order yet.
    virtual bool IsPending() const = 0;
    // The purchase was refused; GetError holds the reason.
    virtual bool HasFailed() const = 0;
    // The purchase completed: not pending and not failed.
    virtual bool IsPurchased() const = 0;
    virtual KString GetError() const = 0;
    // The item's Consume.
    virtual void Consume() = 0;
};

// A new order id: "order-" and 16 hex digits from the system's random
// source, so two purchases never share one in practice. Any thread.
KString NewPurchaseOrderId();

class KConcreteStorePO : public KPurchaseOrder {
public:
    KConcreteStorePO(const KItemRef& item, std::shared_ptr<KStoreItemsShared> shared);

    KItemRef GetItemDesc() const override;
    bool IsPending() const override;
    bool HasFailed() const override;
    bool IsPurchased() const override;
    KString GetError() const override;
    void Consume() override;

    // --- the receiving clerk's side; each completes a pending order once
    // and answers false for an order already completed.
    // The item's count grows by one and it becomes purchased under a new
    // order id.
    bool MarkPurchased();
    // The reason is kept and the item is no longer purchased.
    bool MarkFailed(const KString& error);

private:
    KItemRef m_item;
    KString m_error;
    bool m_completed = false;
    std::shared_ptr<KStoreItemsShared> m_shared;
};
