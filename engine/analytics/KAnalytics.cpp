#include "engine/analytics/KAnalytics.h"

#include <mutex>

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

// Guards the manager pointer and the factory; an event sent while shutdown
// runs waits for it and then finds no manager.
std::mutex g_lock;
std::unique_ptr<KAnalyticsManager> g_manager;
KAnalyticsFactory g_factory;

}  // namespace

void KAnalytics::init(const KString& appName, int runCount, std::unique_ptr<KAnalyticsClock> clock)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_manager)
        return;
    if (g_factory)
        g_manager = g_factory(appName, runCount, std::move(clock));
    else
        g_manager = std::make_unique<KNullAnalyticsManager>(std::move(clock));
    KLog::print("KAnalytics: started for '%s', run %d", appName.c_str(), runCount);
}

void KAnalytics::shutdown()
{
    std::unique_ptr<KAnalyticsManager> manager;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        manager = std::move(g_manager);
    }
}

bool KAnalytics::isInitialized()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_manager != nullptr;
}

void KAnalytics::logEvent(const KString& name, int count, double sum, const KAnalyticsParams& params)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_manager)
        g_manager->logEvent(name, count, sum, params);
}

void KAnalytics::setManagerFactory(KAnalyticsFactory factory)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_factory = std::move(factory);
}
