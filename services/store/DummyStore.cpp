/*
 * Supplies the process's purchase store: a replacement if one is installed, otherwise the built-in
 * DummyStore. Initialize makes a dock for replies and hands a test back end to the base class,
 * which then owns it, while this class keeps a bare pointer for changing the delay.
 */
#include "services/store/DummyStore.h"

#include <atomic>

#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "engine/threads/TaskQueues.h"
#include "services/store/TestDocks.h"

namespace {

std::atomic<KPurchaseStore*> g_installed{nullptr};

}  // namespace

DummyStore& DummyStore::Instance()
{
    static DummyStore store;
    return store;
}

KPurchaseStore& GetPurchaseStore()
{
    // Loaded once, so the store tested is the store returned even if SetPurchaseStore runs in
    // between.
    if (KPurchaseStore* store = g_installed.load())
        return *store;
    return DummyStore::Instance();
}

void SetPurchaseStore(KPurchaseStore* store)
{
    g_installed.store(store);
}

DummyStore::DummyStore() = default;

DummyStore::~DummyStore()
{
    // The back end posts through the dock: both go before the dock.
    Stop();
    m_dock.reset();
}

void DummyStore::SetLocalDelay(int minDelayMs, int maxDelayMs)
{
    m_minDelayMs = minDelayMs;
    m_maxDelayMs = maxDelayMs;
    if (m_testDocks != nullptr)
        m_testDocks->SetDelay(minDelayMs, maxDelayMs);
}

void DummyStore::Initialize(const KString&)
{
    VELTRA_ASSERT(KSystem::isMainThread(), "a store is used on the thread that runs the game logic only");
    if (m_dock)
        return;
    // No dock is made on refusal, so a later Initialize can still install the back end once it is
    // allowed.
    if (!m_localAllowed) {
        if (!m_refusalLogged)
            KLog::print(
                "Store: no store service on this platform and the local test back end is not enabled: "
                "the store is not available");
        m_refusalLogged = true;
        return;
    }
    m_dock = std::make_unique<KStoreReceivingDock>(this);
    auto docks = std::make_unique<TestDocks>(m_dock.get(), this, m_minDelayMs, m_maxDelayMs);
    m_testDocks = docks.get();
    SetDocks(std::move(docks));
    KLog::print("Store: the local test back end is installed: every purchase is granted and nothing is charged");
}
