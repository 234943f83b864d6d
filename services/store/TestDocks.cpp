#include "services/store/TestDocks.h"

#include "services/store/KConcreteStore.h"

TestDocks::TestDocks(KStoreReceivingDock* dock, KConcreteStore* store, int minDelayMs, int maxDelayMs)
    : m_dock(dock),
      m_store(store),
      m_minDelayMs(minDelayMs),
      m_maxDelayMs(maxDelayMs < minDelayMs ? minDelayMs : maxDelayMs)
{}

bool TestDocks::Wait()
{
    if (m_store == nullptr)
        return true;
    std::uniform_int_distribution<int> delay(m_minDelayMs, m_maxDelayMs);
    return m_store->SleepUnlessStopped(delay(m_random));
}

void TestDocks::RequestItemInfo(const KItemList& items)
{
    if (m_store == nullptr || m_dock == nullptr)
        return;
    if (Wait())
        m_dock->PostItemInfo(items);
}

void TestDocks::RestorePurchases(const KItemList& items)
{
    if (m_store == nullptr || m_dock == nullptr)
        return;
    if (Wait())
        m_dock->PostRestored(items);
}

void TestDocks::Purchase(const KString& sku)
{
    if (Wait() && m_dock != nullptr)
        m_dock->PostPurchased(sku);
}

void TestDocks::Consume(const KString& sku)
{
    if (Wait() && m_dock != nullptr)
        m_dock->PostConsumed(sku);
}
