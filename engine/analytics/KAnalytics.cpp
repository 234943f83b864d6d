#include "engine/analytics/KAnalytics.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "engine/system/KLog.h"

namespace {

// Writes events to the log; the clock only stamps them.
class KNullAnalyticsManager : public KAnalyticsManager {
public:
    explicit KNullAnalyticsManager(std::unique_ptr<KAnalyticsClock> clock) : m_clock(std::move(clock)) {}
    void logEvent(const KString& name, int count, double sum, const KAnalyticsParams& params) override
    {
        KString text;
        for (const auto& [key, value] : params)
            text += " " + key + "=" + value;
        KLog::print("KAnalytics: event '%s' count %d sum %g at %u ms:%s", name.c_str(), count, sum,
                    m_clock ? m_clock->getTime() : 0u, text.c_str());
    }

private:
    std::unique_ptr<KAnalyticsClock> m_clock;
};

// Serialises init, shutdown and the factory; producers never take it.
std::mutex g_lock;
KAnalyticsFactory g_factory;
// The running manager, owned through this pointer. A producer counts itself
// in g_producers before it loads the pointer and out after its call, so
// shutdown, which swaps the pointer out first, deletes the manager only
// once every producer that may have seen it has left.
std::atomic<KAnalyticsManager*> g_manager{nullptr};
std::atomic<int> g_producers{0};

// Counts a producer in for its lifetime.
class ProducerScope {
public:
    ProducerScope() { g_producers.fetch_add(1); }
    ~ProducerScope() { g_producers.fetch_sub(1); }
    ProducerScope(const ProducerScope&) = delete;
    ProducerScope& operator=(const ProducerScope&) = delete;
};

}  // namespace

void KAnalyticsManager::logPurchase(const KString& sku, float price, const KString& currencyCode)
{
    KLog::print("KAnalytics: purchase '%s' %.2f %s", sku.c_str(), static_cast<double>(price), currencyCode.c_str());
}

void KAnalytics::init(const KString& appName, int runCount, std::unique_ptr<KAnalyticsClock> clock)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_manager.load() != nullptr)
        return;
    std::unique_ptr<KAnalyticsManager> manager;
    if (g_factory)
        manager = g_factory(appName, runCount, std::move(clock));
    else
        manager = std::make_unique<KNullAnalyticsManager>(std::move(clock));
    g_manager.store(manager.release());
    KLog::print("KAnalytics: started for '%s', run %d", appName.c_str(), runCount);
}

void KAnalytics::shutdown()
{
    std::lock_guard<std::mutex> guard(g_lock);
    std::unique_ptr<KAnalyticsManager> manager(g_manager.exchange(nullptr));
    if (!manager)
        return;
    // New producers find no manager; wait for those already inside.
    while (g_producers.load() != 0)
        std::this_thread::yield();
    manager.reset();
}

bool KAnalytics::isInitialized()
{
    return g_manager.load() != nullptr;
}

void KAnalytics::logEvent(const KString& name, int count, double sum, const KAnalyticsParams& params)
{
    ProducerScope scope;
    if (KAnalyticsManager* manager = g_manager.load())
        manager->logEvent(name, count, sum, params);
}

void KAnalytics::logPurchase(const KString& sku, float price, const KString& currencyCode)
{
    ProducerScope scope;
    if (KAnalyticsManager* manager = g_manager.load())
        manager->logPurchase(sku, price, currencyCode);
}

void KAnalytics::setManagerFactory(KAnalyticsFactory factory)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_factory = std::move(factory);
}
