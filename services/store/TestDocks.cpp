/*
 * Plays the part of a store back end by waiting and then posting a successful reply to the
 * receiving dock. Each request goes through Wait on the calling thread, and a false result drops
 * the reply. SetDelay may change the bounds from another thread, and the generation counter tells
 * a running Wait to draw again.
 */
#include "services/store/TestDocks.h"

#include <algorithm>
#include <chrono>

#include "services/store/KConcreteStore.h"

TestDocks::TestDocks(KStoreReceivingDock* dock, KConcreteStore* store, int minDelayMs, int maxDelayMs)
    : m_dock(dock), m_store(store), m_minDelayMs(minDelayMs), m_maxDelayMs(maxDelayMs)
{}

void TestDocks::SetDelay(int minDelayMs, int maxDelayMs)
{
    m_minDelayMs.store(minDelayMs);
    m_maxDelayMs.store(maxDelayMs);
    // Raised after both bounds are stored, so a Wait that sees the new count also reads the new
    // bounds.
    m_generation.fetch_add(1);
}

bool TestDocks::Wait()
{
    // Without a store there is nothing to sleep on, so purchases and consumptions are answered at
    // once.
    if (m_store == nullptr)
        return true;
    // The wait is drawn again whenever SetDelay changes it, and counts from
    // the reply's start; it is slept in short slices so that a change takes
    // effect in the middle of a long wait too.
    const auto start = std::chrono::steady_clock::now();
    // The counter starts at 0, so -1 makes the first pass draw a wait.
    int generation = -1;
    std::chrono::milliseconds wait{0};
    for (;;) {
        if (generation != m_generation.load()) {
            generation = m_generation.load();
            const int least = m_minDelayMs.load();
            // The distribution needs its lower bound not to exceed its upper one; bounds of 500
            // and 100 give exactly 500.
            std::uniform_int_distribution<int> delay(least, std::max(least, m_maxDelayMs.load()));
            wait = std::chrono::milliseconds(delay(m_random));
        }
        // If a wait of 1000 ms is cut to 300 ms after 400 ms, the rest is -100 and the reply goes
        // out at once.
        const auto left =
            wait - std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (left.count() <= 0)
            return true;
        if (!m_store->SleepUnlessStopped(static_cast<int>(std::min<long long>(left.count(), kSliceMs))))
            return false;
    }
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
