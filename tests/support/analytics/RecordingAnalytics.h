#pragma once

// A recording analytics manager, installed as KAnalytics' factory for the
// double's lifetime: it keeps each start's arguments, events and purchases,
// counts the managers made, and reports when a manager (with the clock it
// owns) is deleted. Link engine_analytics.

#include <memory>
#include <string>
#include <vector>

#include "engine/analytics/KAnalytics.h"

namespace testsupport {

class RecordingAnalytics {
public:
    struct Start {
        std::string appName;
        int runCount = 0;
        KAnalyticsClock* clock = nullptr;  // owned by the manager
    };
    struct Event {
        std::string name;
        int count = 0;
        double sum = 0.0;
        KAnalyticsParams params;
    };

    RecordingAnalytics()
    {
        KAnalytics::shutdown();
        KAnalytics::setManagerFactory(
            [this](const KString& appName, int runCount, std::unique_ptr<KAnalyticsClock> clock) {
                starts.push_back({appName, runCount, clock.get()});
                return std::unique_ptr<KAnalyticsManager>(new Manager(this, std::move(clock)));
            });
    }
    ~RecordingAnalytics()
    {
        KAnalytics::shutdown();
        KAnalytics::setManagerFactory(nullptr);
    }
    RecordingAnalytics(const RecordingAnalytics&) = delete;
    RecordingAnalytics& operator=(const RecordingAnalytics&) = delete;

    struct Purchase {
        std::string sku;
        float price = 0.0f;
        std::string currencyCode;
    };

    std::vector<Start> starts;
    std::vector<Event> events;
    std::vector<Purchase> purchases;
    int deletedManagers = 0;

private:
    class Manager : public KAnalyticsManager {
    public:
        Manager(RecordingAnalytics* owner, std::unique_ptr<KAnalyticsClock> clock)
            : m_owner(owner), m_clock(std::move(clock))
        {}
        ~Manager() override { ++m_owner->deletedManagers; }
        void logEvent(const KString& name, int count, double sum, const KAnalyticsParams& params) override
        {
            m_owner->events.push_back({name, count, sum, params});
        }
        void logPurchase(const KString& sku, float price, const KString& currencyCode) override
        {
            m_owner->purchases.push_back({sku, price, currencyCode});
        }

    private:
        RecordingAnalytics* m_owner;
        std::unique_ptr<KAnalyticsClock> m_clock;
    };
};

}  // namespace testsupport
