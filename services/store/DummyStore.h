#pragma once

// The store of this platform. No store service is reached: its only back
// end is the local test back end (TestDocks), which grants every purchase
// without charging anything. So that a player is never handed paid goods
// for nothing, that back end is installed only where the game allows it
// (developer mode or an explicit test switch, see GameStore::Init); without
// it the store reports itself not available and the game takes its
// inactive-store paths.
//
// The thread that runs the game logic only, like every store (see
// KPurchaseStore.h).

#include <atomic>
#include <memory>

#include "services/store/KConcreteStore.h"

class TestDocks;

class DummyStore : public KConcreteStore {
public:
    // The process's store, built on first use, stopped at exit.
    static DummyStore& Instance();

    DummyStore();
    ~DummyStore() override;

    // Installs the local test back end once, when allowed, and logs once
    // that nothing is charged; otherwise logs that the store stays closed.
    // The key is not used by that back end (and never logged).
    void Initialize(const KString& key) override;
    // True once the local test back end is installed.
    bool IsAvailable() override { return HasDocks(); }

    // Whether Initialize may install the local test back end (false at
    // start).
    void AllowLocalBackEnd(bool allowed) { m_localAllowed = allowed; }
    // The local back end's reply wait, for the installed back end's
    // replies not yet begun and for back ends installed from now on.
    void SetLocalDelay(int minDelayMs, int maxDelayMs);

private:
    std::unique_ptr<KStoreReceivingDock> m_dock;
    TestDocks* m_testDocks = nullptr;  // owned by the store's clerks once installed
    bool m_localAllowed = false;
    bool m_refusalLogged = false;
    int m_minDelayMs = 1000;
    int m_maxDelayMs = 1000;
};
