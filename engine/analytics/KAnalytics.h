#pragma once

// The start and end of the analytics service, as the application shell sees
// it. KAnalytics::init makes the analytics manager once per process, hands
// it the application's name, its run count and the clock it stamps events
// with, and gives it ownership of that clock; KAnalytics::shutdown deletes
// the manager (and with it the clock). The application calls init at the end
// of its start-up and shutdown from its destructor.
//
// Who implements it: the store, analytics and social services install the
// real manager (with its worker thread) through setManagerFactory before the
// application starts. Without a factory the null manager is made: it keeps
// no record and writes each event to the log. Tests install a recording
// manager (tests/support/analytics).
//
// Threads: any thread; one lock serialises init, shutdown and the factory.
// logEvent and logPurchase may be called at any time: the manager is reached
// through an atomic pointer, and shutdown takes it away first and deletes it
// only after every call already inside has returned.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/system/KString.h"

// Milliseconds for time stamps; the application passes the engine clock.
class KAnalyticsClock {
public:
    virtual ~KAnalyticsClock() = default;
    virtual uint32_t getTime() = 0;
};

// Named text parameters of one event, in the order given.
using KAnalyticsParams = std::vector<std::pair<KString, KString>>;

class KAnalyticsManager {
public:
    virtual ~KAnalyticsManager() = default;
    // One event counted `count` times with a running sum.
    virtual void logEvent(const KString& name, int count, double sum, const KAnalyticsParams& params) = 0;
    // One purchase of a product id at a price in a currency; written to the
    // log here.
    virtual void logPurchase(const KString& sku, float price, const KString& currencyCode);
};

// Makes the manager for (application name, run count, clock); the manager
// owns the clock.
using KAnalyticsFactory = std::function<std::unique_ptr<KAnalyticsManager>(const KString& appName, int runCount,
                                                                           std::unique_ptr<KAnalyticsClock> clock)>;

class KAnalytics {
public:
    // Makes the manager when none exists; a later call keeps the first
    // manager and deletes the clock it is given.
    static void init(const KString& appName, int runCount, std::unique_ptr<KAnalyticsClock> clock);
    // Deletes the manager and its clock; nothing when there is none.
    static void shutdown();
    static bool isInitialized();
    // Sends an event to the manager; nothing before init or after shutdown.
    static void logEvent(const KString& name, int count, double sum, const KAnalyticsParams& params);
    // Sends a purchase to the manager; nothing before init or after shutdown.
    static void logPurchase(const KString& sku, float price, const KString& currencyCode);
    // Which manager init makes; an empty factory restores the null manager.
    static void setManagerFactory(KAnalyticsFactory factory);
};
