#pragma once

// The local test back end: it answers every request itself after a wait
// (one second unless told otherwise), on the shipping clerk's thread. Item
// information and restores echo the list it is given (the store's own
// items); every purchase and every consumption succeeds, and nothing is
// charged. The wait ends early when the store stops; no reply is sent then.

#include <atomic>
#include <random>

#include "services/store/KStoreClerk.h"

class TestDocks : public ShippingDocks {
public:
    // Neither pointer is owned. Each reply waits a number of milliseconds
    // drawn evenly from [minDelayMs, maxDelayMs].
    TestDocks(KStoreReceivingDock* dock, KConcreteStore* store, int minDelayMs = 1000, int maxDelayMs = 1000);

    // Changes the wait of the replies not yet begun (any thread).
    void SetDelay(int minDelayMs, int maxDelayMs);

    void RequestItemInfo(const KItemList& items) override;
    void RestorePurchases(const KItemList& items) override;
    void Purchase(const KString& sku) override;
    void Consume(const KString& sku) override;

private:
    // False when the store stopped during the wait.
    bool Wait();

    KStoreReceivingDock* m_dock;
    KConcreteStore* m_store;
    static constexpr int kSliceMs = 20;

    std::atomic<int> m_minDelayMs;
    std::atomic<int> m_maxDelayMs;
    std::atomic<int> m_generation{0};  // counts SetDelay calls
    std::minstd_rand m_random;         // the shipping clerk's alone
};
