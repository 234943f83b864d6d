/*
 * Carries records from the threads that log them to the sinks. logEvent and logPurchase shape a
 * record, Queue stamps and counts it, and the worker's run goes through Drain to Deliver. The
 * totals m_queued and m_delivered let Flush tell when the worker has caught up. A process-wide
 * registry knows the running core and the sinks without one; its lock is taken before a core's own
 * locks, and the worker's loop does not take it, which lets the main thread wait for the worker
 * while holding it.
 */
#include "services/analytics/KAnalyticsCore.h"

#include <algorithm>
#include <mutex>

#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "engine/threads/TaskQueues.h"

namespace {

// Which core runs and the sinks that wait for one. Built on first use, which
// is before any sink has finished joining, so it outlives every sink.
struct SinkRegistry {
    std::mutex lock;
    // Set as the last step of the core's constructor and cleared in its destructor; null while no
    // core runs.
    KAnalyticsCore* running = nullptr;
    // Not owned: a sink must leave before it is destroyed.
    std::vector<KAnalyticsEventListener*> waiting;
};

SinkRegistry& Registry()
{
    // A local static is initialised once even when several threads come here first.
    static SinkRegistry registry;
    return registry;
}

void Erase(std::vector<KAnalyticsEventListener*>& list, KAnalyticsEventListener* sink)
{
    // A sink that is not in the list changes nothing, which makes a repeated Leave harmless.
    list.erase(std::remove(list.begin(), list.end(), sink), list.end());
}

}  // namespace

// ---- sinks

KAnalyticsEventListener::~KAnalyticsEventListener()
{
    Leave();
}

// Empty bodies instead of pure functions let a sink override only what it wants, or nothing, as
// FacebookAnalytics does.
void KAnalyticsEventListener::OnEvent(const KString&, int, float, uint32_t, const KAnalyticsParamMap*) {}

void KAnalyticsEventListener::OnPurchase(const KString&, uint32_t, const KAnalyticsParamMap*) {}

void KAnalyticsEventListener::Join()
{
    KAnalyticsCore::Join(this);
}

void KAnalyticsEventListener::Leave()
{
    KAnalyticsCore::Leave(this);
}

FacebookAnalytics& FacebookAnalytics::Instance()
{
    // The sink joins in its constructor, so it is in no list until the first call of Instance.
    static FacebookAnalytics sink;
    return sink;
}

FirebaseAnalytics& FirebaseAnalytics::Instance()
{
    static FirebaseAnalytics sink;
    return sink;
}

// ---- the core

KAnalyticsCore::KAnalyticsCore(const KString& appId, int /*runCount*/, std::unique_ptr<KAnalyticsClock> clock)
    : m_clock(std::move(clock)), m_appId(appId), m_worker(std::make_unique<Worker>(this))
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the analytics core is made on the main thread only");
    if (!m_worker->start("KAnalyticsWorkerThread"))
        KLog::print("ERROR: KAnalytics: the worker thread could not start; events stay queued");
    SinkRegistry& registry = Registry();
    // Held from the move of the sinks to the setting of running, so a sink joining at the same
    // time lands either in the waiting list before the move or in this core after it, and none is
    // lost.
    std::lock_guard<std::mutex> guard(registry.lock);
    {
        KSysLockGuard listeners(&m_listenerLock);
        // The destructor appends to the waiting list without looking for duplicates, so each sink
        // is checked here; a double entry would receive every record twice.
        for (KAnalyticsEventListener* sink : registry.waiting)
            if (std::find(m_listeners.begin(), m_listeners.end(), sink) == m_listeners.end())
                m_listeners.push_back(sink);
    }
    registry.waiting.clear();
    registry.running = this;
}

KAnalyticsCore::~KAnalyticsCore()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the analytics core ends on the main thread only");
    {
        SinkRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        // The end of an older core must not unregister a newer one.
        if (registry.running == this)
            registry.running = nullptr;
        // Waits for the record being delivered; after the list is emptied the worker has no sink
        // left to call.
        KSysLockGuard listeners(&m_listenerLock);
        registry.waiting.insert(registry.waiting.end(), m_listeners.begin(), m_listeners.end());
        m_listeners.clear();
    }
    // Ended while the queue, the locks and the condition variable still exist, because the worker
    // may be using them until it stops.
    m_worker.reset();
}

void KAnalyticsCore::Install()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the analytics core is installed on the main thread only");
    KAnalytics::setManagerFactory([](const KString& appId, int runCount, std::unique_ptr<KAnalyticsClock> clock) {
        return std::unique_ptr<KAnalyticsManager>(new KAnalyticsCore(appId, runCount, std::move(clock)));
    });
}

void KAnalyticsCore::Flush()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the analytics core is flushed on the main thread only");
    SinkRegistry& registry = Registry();
    // Kept during the whole wait so that the core cannot be destroyed meanwhile. Join and Leave
    // wait for it too, so a sink must not call them from inside a delivery.
    std::lock_guard<std::mutex> guard(registry.lock);
    KAnalyticsCore* core = registry.running;
    // A worker that did not start delivers nothing, and the wait below would not end.
    if (core == nullptr || !core->m_worker->isStarted())
        return;
    uint64_t target;
    {
        KSysLockGuard queue(&core->m_queueLock);
        target = core->m_queued;
    }
    std::unique_lock<std::mutex> lock(core->m_deliveredMutex);
    // With 7 records queued and 5 delivered, this waits for 7. Records are counted by whole
    // batches, so the total may jump past the target, hence "at least" and not "equal".
    core->m_deliveredChanged.wait(lock, [core, target] { return core->m_delivered >= target; });
}

void KAnalyticsCore::Join(KAnalyticsEventListener* sink)
{
    SinkRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    if (KAnalyticsCore* core = registry.running) {
        KSysLockGuard listeners(&core->m_listenerLock);
        if (std::find(core->m_listeners.begin(), core->m_listeners.end(), sink) == core->m_listeners.end())
            core->m_listeners.push_back(sink);
    } else if (std::find(registry.waiting.begin(), registry.waiting.end(), sink) == registry.waiting.end()) {
        registry.waiting.push_back(sink);
    }
}

void KAnalyticsCore::Leave(KAnalyticsEventListener* sink)
{
    SinkRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    // Both lists are searched, since a sink of an ended core can be waiting while another core
    // runs.
    Erase(registry.waiting, sink);
    if (KAnalyticsCore* core = registry.running) {
        // Waits for a delivery to this sink to end.
        KSysLockGuard listeners(&core->m_listenerLock);
        Erase(core->m_listeners, sink);
    }
}

void KAnalyticsCore::logEvent(const KString& name, int count, double sum, const KAnalyticsParams& params)
{
    KAnalyticsEvent record;
    record.name = name;
    record.count = count;
    record.sum = static_cast<float>(sum);
    for (const auto& [key, value] : params)
        record.params.emplace(key, value);
    Queue(std::move(record));
}

void KAnalyticsCore::logPurchase(const KString& sku, float price, const KString& currencyCode)
{
    KAnalyticsEvent record;
    record.name = sku;
    record.purchase = true;
    // Sinks expect a kind prefix in each value: a price of 0.99 is sent as "f:0.9900".
    record.params.emplace("price", "f:" + KString::fromFloat(price, 4));
    record.params.emplace("currency_code", "s:" + currencyCode);
    Queue(std::move(record));
}

void KAnalyticsCore::Queue(KAnalyticsEvent record)
{
    // Stamped before the queue lock is taken, so with several logging threads the stamps need not
    // rise along the queue.
    if (m_clock)
        record.timeStamp = m_clock->getTime();
    bool wasEmpty;
    {
        KSysLockGuard guard(&m_queueLock);
        wasEmpty = m_queue.empty();
        m_queue.push_back(std::move(record));
        // Counted under the same lock as the push, so the target that Flush reads covers exactly
        // the records queued so far.
        ++m_queued;
    }
    // The worker drains until it finds the queue empty, so only a record
    // that finds it empty needs to wake it.
    if (wasEmpty)
        m_worker->wake();
}

void KAnalyticsCore::Worker::run()
{
    if (m_core != nullptr)
        m_core->Drain();
}

void KAnalyticsCore::Drain()
{
    std::deque<KAnalyticsEvent> batch;
    for (;;) {
        {
            KSysLockGuard guard(&m_queueLock);
            // Tested under the lock that Queue holds for its own test: a record that comes after
            // this return finds the queue empty and wakes the worker again.
            if (m_queue.empty())
                return;
            // Takes the whole queue in one short step and keeps its order; loggers are not held up
            // while the sinks work.
            batch.swap(m_queue);
        }
        for (const KAnalyticsEvent& record : batch)
            Deliver(record);
        {
            // Changed under the mutex that Flush waits with, so the notification cannot fall
            // between its test and its sleep and be lost.
            std::lock_guard<std::mutex> guard(m_deliveredMutex);
            m_delivered += batch.size();
        }
        m_deliveredChanged.notify_all();
        // The next swap puts this container back as the queue, so it must be empty or delivered
        // records would be delivered again.
        batch.clear();
    }
}

void KAnalyticsCore::Deliver(const KAnalyticsEvent& record)
{
    const KAnalyticsParamMap* params = record.params.empty() ? nullptr : &record.params;
    // Taken anew for each record, which gives Join and Leave a chance between two records and
    // keeps the list unchanged during the loop.
    KSysLockGuard guard(&m_listenerLock);
    for (KAnalyticsEventListener* sink : m_listeners) {
        if (record.purchase)
            sink->OnPurchase(record.name, record.timeStamp, params);
        else
            sink->OnEvent(record.name, record.count, record.sum, record.timeStamp, params);
    }
}
