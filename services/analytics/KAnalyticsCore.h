#pragma once

// The analytics core: the manager that KAnalytics (engine/analytics) runs
// once this is installed as its factory. Logging copies the record into a
// queue under a short lock and wakes the worker thread
// ("KAnalyticsWorkerThread"), which hands each record, in order, to every
// sink (KAnalyticsEventListener) that has joined. The caller never waits
// for a sink.
//
// Threads: records may be logged from any thread; sinks are called on the
// worker alone, one record at a time, under the listener lock, so a sink
// that leaves waits for the record being delivered. Install, Flush and the
// core's construction and destruction belong to the main thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <memory>
#include <vector>

#include "engine/analytics/KAnalytics.h"
#include "engine/threads/KSysLock.h"
#include "engine/threads/KSysWorkerThread.h"
#include "services/analytics/KAnalyticsEventListener.h"

// One queued record; a purchase carries the product id as its name.
struct KAnalyticsEvent {
    KString name;
    int count = 1;
    float sum = 0.0f;
    bool purchase = false;
    KAnalyticsParamMap params;
    uint32_t timeStamp = 0;
};

class KAnalyticsCore : public KAnalyticsManager {
public:
    // Starts the worker; the sinks waiting for a core join it.
    KAnalyticsCore(const KString& appId, int runCount, std::unique_ptr<KAnalyticsClock> clock);
    KAnalyticsCore(const KAnalyticsCore&) = delete;
    KAnalyticsCore& operator=(const KAnalyticsCore&) = delete;
    // The sinks go back to waiting, the worker finishes the record in hand
    // and ends; records still queued reach no sink.
    ~KAnalyticsCore() override;

    // Parameters keep the first value of a repeated name.
    void logEvent(const KString& name, int count, double sum, const KAnalyticsParams& params) override;
    // "price" = "f:" + the price with four decimals, "currency_code" = "s:" +
    // the code.
    void logPurchase(const KString& sku, float price, const KString& currencyCode) override;

    // Makes KAnalytics::init start this core.
    static void Install();
    // Waits until the running core has delivered every record queued before
    // the call (records queued meanwhile do not hold it up); nothing when no
    // core runs.
    static void Flush();

    // --- the sinks' side (KAnalyticsEventListener::Join and Leave)
    static void Join(KAnalyticsEventListener* sink);
    static void Leave(KAnalyticsEventListener* sink);

private:
    class Worker : public KSysWorkerThread {
    public:
        explicit Worker(KAnalyticsCore* core) : KSysWorkerThread("KAnalyticsWorkerThread"), m_core(core) {}
        ~Worker() override { stopAndWaitForEnd(); }

    protected:
        void run() override;

    private:
        KAnalyticsCore* m_core;
    };

    void Queue(KAnalyticsEvent record);
    // Delivers records until the queue is empty.
    void Drain();
    void Deliver(const KAnalyticsEvent& record);

    KSysLock m_queueLock;
    std::deque<KAnalyticsEvent> m_queue;
    uint64_t m_queued = 0;  // under the queue lock
    std::mutex m_deliveredMutex;
    std::condition_variable m_deliveredChanged;
    uint64_t m_delivered = 0;  // under m_deliveredMutex
    KSysLock m_listenerLock;
    std::vector<KAnalyticsEventListener*> m_listeners;
    std::unique_ptr<KAnalyticsClock> m_clock;
    KString m_appId;
    std::unique_ptr<Worker> m_worker;
};
