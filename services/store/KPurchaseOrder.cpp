/*
 * Tracks the outcome of one purchase: pending until the first MarkPurchased or MarkFailed, which
 * records the result in the order and the matching state in its item under one lock. The queries
 * read only the order's own flag and error, so later changes to the item do not alter them.
 */
#include "services/store/KPurchaseOrder.h"

#include <cinttypes>
#include <cstdio>
#include <random>

namespace {

// The shared lock, or none for an order outside a store.
KSysLock* LockOf(const std::shared_ptr<KStoreItemsShared>& shared)
{
    return shared ? &shared->lock : nullptr;
}

}  // namespace

KString NewPurchaseOrderId()
{
    std::random_device source;
    // Each draw gives 32 bits, so two fill the 64. The format keeps leading zeros: bits of 0x1a
    // give "order-000000000000001a".
    const uint64_t bits = (uint64_t(source()) << 32) ^ uint64_t(source());
    char text[32];
    std::snprintf(text, sizeof text, "order-%016" PRIx64, bits);
    return KString(text);
}

KConcreteStorePO::KConcreteStorePO(const KItemRef& item, std::shared_ptr<KStoreItemsShared> shared)
    : m_item(item), m_shared(std::move(shared))
{}

KItemRef KConcreteStorePO::GetItemDesc() const
{
    // Needs no lock, because the reference is set in the constructor and not changed afterwards.
    return m_item;
}

bool KConcreteStorePO::IsPending() const
{
    KSysLockGuard guard(LockOf(m_shared));
    return !m_completed;
}

bool KConcreteStorePO::HasFailed() const
{
    KSysLockGuard guard(LockOf(m_shared));
    return !m_error.empty();
}

bool KConcreteStorePO::IsPurchased() const
{
    KSysLockGuard guard(LockOf(m_shared));
    return m_completed && m_error.empty();
}

KString KConcreteStorePO::GetError() const
{
    KSysLockGuard guard(LockOf(m_shared));
    return m_error;
}

void KConcreteStorePO::Consume()
{
    if (KPurchaseItemDesc* item = m_item.get())
        item->Consume();
}

bool KConcreteStorePO::MarkPurchased()
{
    KSysLockGuard guard(LockOf(m_shared));
    if (m_completed)
        return false;
    m_completed = true;
    if (KPurchaseItemDesc* item = m_item.get()) {
        // Reading and writing the count are two locked calls; the lock already held here keeps
        // another thread's change from falling between them.
        item->SetCount(item->GetCount() + 1);
        item->SetOrderId(NewPurchaseOrderId());
        item->SetPurchasedState(KPurchaseItemDesc::kPurchased);
    }
    return true;
}

bool KConcreteStorePO::MarkFailed(const KString& error)
{
    KSysLockGuard guard(LockOf(m_shared));
    if (m_completed)
        return false;
    m_completed = true;
    // An empty reason would read as no failure.
    m_error = error.empty() ? KString("purchase failed") : error;
    if (KPurchaseItemDesc* item = m_item.get())
        item->SetPurchasedState(KPurchaseItemDesc::kNotPurchased);
    return true;
}
