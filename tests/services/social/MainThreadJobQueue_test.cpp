/*
 * Posts jobs from one thread and from several, and checks that they run when the queue is pumped
 * and that none is lost. The bridge's reports take the same road: the observable hands a report to
 * its observers' Post entries, which queue a job that later calls the matching On method. Such a
 * job holds a weak reference, so it does nothing once its observer is gone. The queue outlives a
 * single test, so the fixture empties it before and after each one.
 */
#include "services/social/MainThreadJobQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "services/social/FacebookBridge.h"

namespace {

class Recorder : public Opal::IObserver<IFBAppListener> {
public:
    void OnLoginEvent() override { ++logins; }
    void OnLoginError(const KString& title, const KString& message) override
    {
        errors.push_back(title + "/" + message);
    }
    int logins = 0;
    std::vector<KString> errors;
};

class JobQueueTest : public ::testing::Test {
protected:
    void SetUp() override { MainThreadJobQueue::Clear(); }
    void TearDown() override { MainThreadJobQueue::Clear(); }
};

TEST_F(JobQueueTest, AJobThatPostsAJobRunsBothInTheSamePump)
{
    std::vector<int> ran;
    MainThreadJobQueue::Post([&] {
        ran.push_back(1);
        // Both jobs refer to the local vector, which is still alive because the pump below runs
        // them before the test returns.
        MainThreadJobQueue::Post([&] { ran.push_back(2); });
    });
    MainThreadJobQueue::Pump();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(MainThreadJobQueue::GetCount(), 0);
}

TEST_F(JobQueueTest, BridgeReportsReachLiveObserversOnlyWhenPumped)
{
    Recorder observer;
    FacebookObservable::Instance().AddObserver(&observer);
    FacebookObservable::Instance().PostLoginEvent();
    FacebookObservable::Instance().PostLoginError("Title", "Message");
    EXPECT_EQ(observer.logins, 0);
    MainThreadJobQueue::Pump();
    EXPECT_EQ(observer.logins, 1);
    EXPECT_EQ(observer.errors, std::vector<KString>{"Title/Message"});
    FacebookObservable::Instance().RemoveObserver(&observer);
}

TEST_F(JobQueueTest, AJobOfAnObserverDestroyedBeforeThePumpIsSkipped)
{
    auto observer = std::make_unique<Recorder>();
    FacebookObservable::Instance().AddObserver(observer.get());
    observer->PostLoginEvent();
    FacebookObservable::Instance().PostLoginEvent();
    // One job comes from the direct post and one through the observable; both now wait for the
    // same observer.
    EXPECT_EQ(MainThreadJobQueue::GetCount(), 2);
    observer.reset();
    MainThreadJobQueue::Pump();  // would use the dead observer without the weak reference
    EXPECT_EQ(MainThreadJobQueue::GetCount(), 0);
    // Running the jobs does not touch the observer list, so the dead entry is still counted until
    // the next notification.
    EXPECT_EQ(FacebookObservable::Instance().GetObserverCount(), 1u);
    FacebookObservable::Instance().PostLogoutEvent();  // prunes it
    EXPECT_EQ(FacebookObservable::Instance().GetObserverCount(), 0u);
}

// Run under TSan too: four threads post while the main thread pumps, and an
// observer dies with its jobs pending.
TEST_F(JobQueueTest, FourPostingThreadsAndAPumpingMainThreadLoseNoJob)
{
    constexpr int kThreads = 4;
    constexpr int kJobsEach = 2000;
    std::atomic<int> ran{0};
    std::atomic<int> finished{0};
    Recorder keeper;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kJobsEach; ++i) {
                MainThreadJobQueue::Post([&ran] { ran.fetch_add(1, std::memory_order_relaxed); });
                // True for i = 0, 100, ... 1900, so 20 login events for each thread and 80 in all.
                if (i % 100 == 0)
                    keeper.PostLoginEvent();
            }
            finished.fetch_add(1);
        });
    int rounds = 0;
    // A thread raises the finished count after its last post, so once all four are counted an
    // empty queue stays empty. Reading the two in the other order could miss a late job.
    while (finished.load() < kThreads || MainThreadJobQueue::GetCount() > 0) {
        auto dying = std::make_unique<Recorder>();
        dying->PostLoginEvent();
        dying->PostLoginError("a", "b");
        // The observer must die before the pump, or its two jobs would find it alive and the weak
        // reference would go untested.
        dying.reset();
        MainThreadJobQueue::Pump();
        ++rounds;
    }
    for (std::thread& thread : threads)
        thread.join();
    MainThreadJobQueue::Pump();
    EXPECT_EQ(ran.load(), kThreads * kJobsEach);
    EXPECT_EQ(keeper.logins, kThreads * (kJobsEach / 100));
    // At least one round is certain: until this loop pumps, the threads' jobs stay queued and keep
    // its condition true.
    EXPECT_GT(rounds, 0);
}

}  // namespace
