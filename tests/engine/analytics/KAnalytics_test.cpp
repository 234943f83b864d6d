/*
 * Drives the life of the single analytics manager behind the static KAnalytics calls: init creates
 * it and hands over the clock, events and purchases go through it, and shutdown deletes both. One
 * test looks at it through a recorder, one through the log, and the last installs its own factory
 * and races start and shutdown against producer threads. The manager and the factory are state of
 * the whole process, so each test shuts down what it started.
 */
#include "engine/analytics/KAnalytics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/support/analytics/RecordingAnalytics.h"
#include "tests/support/log/LogCapture.h"

namespace {

// Tells when it is deleted.
class FlagClock : public KAnalyticsClock {
public:
    // The flag belongs to the caller and is written by the destructor, so it has to outlive the
    // clock.
    explicit FlagClock(bool* deleted, uint32_t now = 0) : m_deleted(deleted), m_now(now) {}
    ~FlagClock() override { *m_deleted = true; }
    uint32_t getTime() override { return m_now; }

private:
    bool* m_deleted;
    uint32_t m_now;
};

TEST(KAnalytics, InitMakesTheManagerOnceAndShutdownDeletesItWithItsClock)
{
    testsupport::RecordingAnalytics analytics;
    bool firstDeleted = false, secondDeleted = false;
    auto first = std::make_unique<FlagClock>(&firstDeleted);
    // Taken before the move empties `first`; it serves only for comparing addresses, and dangles
    // once shutdown has deleted the clock.
    KAnalyticsClock* firstClock = first.get();
    KAnalytics::init("my_game", 3, std::move(first));
    ASSERT_TRUE(KAnalytics::isInitialized());
    // A second start keeps the first manager and drops the clock it brings.
    KAnalytics::init("other", 9, std::make_unique<FlagClock>(&secondDeleted));
    ASSERT_EQ(analytics.starts.size(), 1u);
    EXPECT_EQ(analytics.starts[0].appName, "my_game");
    EXPECT_EQ(analytics.starts[0].runCount, 3);
    EXPECT_EQ(analytics.starts[0].clock, firstClock);
    EXPECT_TRUE(secondDeleted);
    EXPECT_FALSE(firstDeleted);

    KAnalytics::logEvent("LevelFailed", 1, 0.0, {{"level", "4"}});
    ASSERT_EQ(analytics.events.size(), 1u);
    EXPECT_EQ(analytics.events[0].params, (KAnalyticsParams{{"level", "4"}}));

    KAnalytics::shutdown();
    EXPECT_TRUE(firstDeleted);
    EXPECT_EQ(analytics.deletedManagers, 1);
    EXPECT_FALSE(KAnalytics::isInitialized());
    // Events after the end, and a second shutdown, do nothing.
    KAnalytics::logEvent("late", 1, 0.0, {});
    KAnalytics::shutdown();
    EXPECT_EQ(analytics.events.size(), 1u);
    EXPECT_EQ(analytics.deletedManagers, 1);
}

TEST(KAnalytics, WithoutAFactoryEventsGoToTheLog)
{
    testsupport::LogCapture log;
    bool deleted = false;
    // The fixed time of 1234 makes the "at 1234 ms" in the log line predictable.
    KAnalytics::init("veltra", 0, std::make_unique<FlagClock>(&deleted, 1234));
    KAnalytics::logEvent("MainMenu_Leave", 1, 0.0, {{"time", "12"}});
    KAnalytics::shutdown();
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(log.contains("KAnalytics: started for 'veltra', run 0")) << log.text();
    EXPECT_TRUE(log.contains("KAnalytics: event 'MainMenu_Leave' count 1 sum 0 at 1234 ms: time=12")) << log.text();
}

}  // namespace

namespace {

// Counts the events it gets; its destructor marks it gone, so a producer
// that reached a deleted manager is seen (and ASan reports the access).
class CountingManager : public KAnalyticsManager {
public:
    // The counter lives outside the manager, since each round of the test makes a new one.
    explicit CountingManager(std::atomic<int>* events) : m_events(events) {}
    ~CountingManager() override { m_alive.store(false); }
    void logEvent(const KString&, int, double, const KAnalyticsParams&) override
    {
        EXPECT_TRUE(m_alive.load());
        m_events->fetch_add(1);
    }
    // Forwards to logEvent so that purchases pass the same alive check and counter.
    void logPurchase(const KString&, float, const KString&) override { logEvent("", 1, 0.0, {}); }

private:
    std::atomic<int>* m_events;
    std::atomic<bool> m_alive{true};
};

TEST(KAnalytics, ShutdownWaitsForProducersThatAreLoggingOnOtherThreads)
{
    std::atomic<int> events{0};
    KAnalytics::setManagerFactory([&events](const KString&, int, std::unique_ptr<KAnalyticsClock>) {
        return std::unique_ptr<KAnalyticsManager>(new CountingManager(&events));
    });
    std::atomic<bool> stop{false};
    std::vector<std::thread> producers;
    // Threads 0 and 2 log events, 1 and 3 purchases. `t` is captured by value because the loop
    // goes on changing it.
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&stop, t] {
            while (!stop.load()) {
                if (t % 2 == 0)
                    KAnalytics::logEvent("Tick", 1, 0.0, {{"t", "i:1"}});
                else
                    KAnalytics::logPurchase("veltra.coins.pack1", 0.99f, "USD");
            }
        });
    // The producers never pause, so their calls can fall before, during and after each manager's
    // life. How many arrive depends on timing, so the total is not checked.
    for (int round = 0; round < 200; ++round) {
        KAnalytics::init("veltra", round, nullptr);
        KAnalytics::shutdown();
    }
    // Must come before the joins, which would otherwise wait forever.
    stop.store(true);
    for (std::thread& producer : producers)
        producer.join();
    // The factory holds a reference to the local `events`, so it is taken out before the test
    // returns.
    KAnalytics::setManagerFactory(nullptr);
    EXPECT_FALSE(KAnalytics::isInitialized());
}

}  // namespace
