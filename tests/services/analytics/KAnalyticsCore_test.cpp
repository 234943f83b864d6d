/*
 * Runs the analytics core with its real delivery thread and checks what reaches the sinks, in
 * which order and with which timestamps. A recording sink turns each delivery into a line of text,
 * and the tests wait for a number of lines before they compare them. The fixture installs the
 * core, but each test starts it itself, because much of what is checked depends on whether a sink
 * or an event came before or after the start.
 */
#include "services/analytics/KAnalyticsCore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include "tests/support/wait/StateWait.h"

namespace {

// Records each delivery as a line; waits for a number of them.
class RecordingSink : public KAnalyticsEventListener {
public:
    // Joining in the constructor's body means the mutex, the condition and the list already exist
    // if a delivery comes at once from another thread.
    RecordingSink() { Join(); }
    // Leaving must happen here, while the members and the overrides still exist. In a base class
    // destructor it would be too late, since the members are gone by then.
    ~RecordingSink() override { Leave(); }

    void OnEvent(const KString& name, int count, float sum, uint32_t timeStamp,
                 const KAnalyticsParamMap* params) override
    {
        std::string line = "event " + name + " " + std::to_string(count) + " " + KString::fromFloat(sum, 2) + " @" +
                           std::to_string(timeStamp);
        Add(line, params);
    }
    void OnPurchase(const KString& sku, uint32_t timeStamp, const KAnalyticsParamMap* params) override
    {
        Add("purchase " + sku + " @" + std::to_string(timeStamp), params);
    }

    bool WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate is checked under the lock before the first wait, so lines that arrived
        // earlier count too. The result is false when the time runs out first.
        return m_changed.wait_for(lock, testsupport::kStateWait, [&] { return m_lines.size() >= count; });
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    void Add(std::string line, const KAnalyticsParamMap* params)
    {
        // A null map and an empty one give different lines: "(none)" for null, nothing added for
        // empty. The line is finished before the lock is taken, so the lock covers only the shared
        // list.
        if (params == nullptr)
            line += " (none)";
        else
            for (const auto& [key, value] : *params)
                line += " " + key + "=" + value;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

class FixedClock : public KAnalyticsClock {
public:
    uint32_t getTime() override { return 4242; }
};

// Installs the core as KAnalytics' manager for one test.
class KAnalyticsCoreTest : public ::testing::Test {
protected:
    KAnalyticsCoreTest()
    {
        // Stops whatever manager an earlier test left running, so that Start really creates the
        // core.
        KAnalytics::shutdown();
        KAnalyticsCore::Install();
    }
    ~KAnalyticsCoreTest() override
    {
        KAnalytics::shutdown();
        // The factory is cleared after the stop, so later tests do not inherit the core.
        KAnalytics::setManagerFactory(nullptr);
    }
    static void Start(bool clock = false)
    {
        // Without a clock the records carry the timestamp 0, which the tests see as "@0".
        KAnalytics::init("veltra", 2, clock ? std::make_unique<FixedClock>() : nullptr);
    }
};

TEST_F(KAnalyticsCoreTest, ASinkMadeBeforeTheStartSeesOnlyLaterRecordsInOrder)
{
    RecordingSink first;
    RecordingSink second;
    // Logged before the start, so it is dropped rather than kept for later; otherwise it would be
    // the first line of both sinks.
    KAnalytics::logEvent("Early", 1, 0.0, {});
    Start(true);
    KAnalytics::logEvent("LevelEnter", 1, 0.0, {{"level", "i:12"}, {"coins_total", "i:300"}});
    KAnalytics::logEvent("Rate_OK", 2, 1.5, {});
    ASSERT_TRUE(first.WaitFor(2));
    ASSERT_TRUE(second.WaitFor(2));
    // The parameters come out in key order, so coins_total stands before level although the event
    // was logged the other way round.
    const std::vector<std::string> expected{"event LevelEnter 1 0.00 @4242 coins_total=i:300 level=i:12",
                                            "event Rate_OK 2 1.50 @4242 (none)"};
    EXPECT_EQ(first.Lines(), expected);
    EXPECT_EQ(second.Lines(), expected);
}

TEST_F(KAnalyticsCoreTest, APurchaseCarriesItsPriceWithFourDecimalsAndItsCurrency)
{
    Start();
    RecordingSink sink;  // joins the running core
    KAnalytics::logPurchase("veltra.coins.pack1", 0.99f, "USD");
    ASSERT_TRUE(sink.WaitFor(1));
    EXPECT_EQ(sink.Lines()[0], "purchase veltra.coins.pack1 @0 currency_code=s:USD price=f:0.9900");
}

TEST_F(KAnalyticsCoreTest, ADestroyedSinkLeavesWhetherItWaitedOrRan)
{
    auto waiting = std::make_unique<RecordingSink>();
    waiting.reset();  // left the waiting list: the core must not call it
    Start();
    auto running = std::make_unique<RecordingSink>();
    RecordingSink stays;
    KAnalytics::logEvent("One", 1, 0.0, {});
    // Shows that this sink was really being served before it is destroyed, so the reset below
    // tests leaving a running core.
    ASSERT_TRUE(running->WaitFor(1));
    running.reset();
    KAnalytics::logEvent("Two", 1, 0.0, {});
    ASSERT_TRUE(stays.WaitFor(2));

    // After the stop the sink waits again and joins the next core.
    KAnalytics::shutdown();
    KAnalytics::logEvent("Dropped", 1, 0.0, {});
    Start();
    KAnalytics::logEvent("Three", 1, 0.0, {});
    ASSERT_TRUE(stays.WaitFor(3));
    // Index 2 follows "One" and "Two". Had "Dropped" been kept while no core ran, it would stand
    // here instead.
    EXPECT_EQ(stays.Lines()[2], "event Three 1 0.00 @0 (none)");
}

TEST_F(KAnalyticsCoreTest, SinksComeAndGoWhileOtherThreadsLog)
{
    Start();
    std::atomic<bool> stop{false};
    std::vector<std::thread> producers;
    for (int t = 0; t < 3; ++t)
        producers.emplace_back([&stop] {
            while (!stop.load()) {
                KAnalytics::logEvent("Tick", 1, 0.0, {{"n", "i:1"}});
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    // Most rounds destroy the sink right after it joined, which lets joining and leaving collide
    // with deliveries. Rounds 0, 50, 100 and 150 first wait for an event, to show that sinks are
    // still served.
    for (int round = 0; round < 200; ++round) {
        RecordingSink sink;
        if (round % 50 == 0) {
            ASSERT_TRUE(sink.WaitFor(1));
            // Returns once what was queued so far is out, while logging goes on.
            KAnalyticsCore::Flush();
        }
    }
    // The producers hold a reference to this flag and loop until it is set, so it must be set
    // before the joins and outlive them.
    stop.store(true);
    for (std::thread& producer : producers)
        producer.join();
}

TEST_F(KAnalyticsCoreTest, TheOutsideServiceSinksExistOnceAndDoNothing)
{
    Start();
    FirebaseAnalytics& firebase = FirebaseAnalytics::Instance();
    EXPECT_EQ(&firebase, &FirebaseAnalytics::Instance());
    // The two classes are different types, so their addresses are compared as plain pointers.
    EXPECT_NE(static_cast<void*>(&FacebookAnalytics::Instance()), static_cast<void*>(&firebase));
    KAnalytics::logEvent("Facebook_Share", 1, 0.0, {});
    KAnalyticsCore::Flush();
}

}  // namespace
