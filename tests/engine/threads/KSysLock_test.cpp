/*
 * Tests the lock, the event, the shared reference and the pending strings, mostly with real
 * threads. The event tests watch the waiter count to be sure that threads are blocked before they
 * set or delete the event. The shared-reference tests count destructor calls in an atomic that
 * lives outside the object, so the count can still be read once the object is gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/threads/KSharedRef.h"
#include "engine/threads/KSysEvent.h"
#include "engine/threads/KSysLock.h"
#include "engine/threads/KSysPendingStrings.h"

namespace {

TEST(KSysLock, IsReentrantAndGuardLeavesEveryLevel)
{
    KSysLock lock;
    {
        KSysLockGuard outer(&lock);
        KSysLockGuard inner(&lock);
    }
    // Both levels were left: another thread can take it now.
    bool taken = false;
    // This has to be another thread, because the current one could enter again even with a level
    // left over. In that case the join would hang instead of the expectation failing.
    std::thread([&] {
        KSysLockGuard guard(&lock);
        taken = true;
    }).join();
    EXPECT_TRUE(taken);
    {
        KSysLockGuard nothing(nullptr);
    }  // a null guard does nothing
}

TEST(KSysEvent, ManualResetStates)
{
    KSysEvent event;
    EXPECT_FALSE(event.wait(0));
    EXPECT_FALSE(event.wait(20));  // times out
    event.set();
    EXPECT_TRUE(event.wait(0));
    EXPECT_TRUE(event.wait(-1));  // stays signalled until reset
    EXPECT_TRUE(event.wait(10));
    event.reset();
    EXPECT_FALSE(event.wait(0));
}

TEST(KSysEvent, SetReleasesEveryWaiter)
{
    KSysEvent event;
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] { released += event.wait(-1) ? 1 : 0; });
    // Setting the event earlier would let late threads find it signalled already, and the release
    // of blocked waiters would go untested.
    while (event.getWaiterCount() < 4)
        std::this_thread::yield();
    event.set();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released.load(), 4);
}

TEST(KSysEvent, DestroyingAnEventWakesItsWaitersFirst)
{
    for (int round = 0; round < 50; ++round) {
        auto* event = new KSysEvent;
        std::atomic<int> woke{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 3; ++i)
            waiters.emplace_back([&, event] { woke += event->wait(-1) ? 1 : 0; });
        // Each thread must be inside wait() before the delete, or it would call a method on a
        // freed event.
        while (event->getWaiterCount() < 3)
            std::this_thread::yield();
        delete event;  // returns only after the waiters left
        for (auto& t : waiters)
            t.join();
        EXPECT_EQ(woke.load(), 3);
    }
}

struct Counted {
    explicit Counted(std::atomic<int>* deaths) : deaths(deaths) {}
    virtual ~Counted() { ++*deaths; }
    std::atomic<int>* deaths;
};

TEST(KSharedRef, LastOfThreeHoldersDestroysOnceInAnyThread)
{
    // Each round keeps a different holder for the end. With last=1, holders 0 and 2 release first
    // and deaths stays 0; releasing holder 1 then brings it to 1.
    for (int last = 0; last < 3; ++last) {
        std::atomic<int> deaths{0};
        auto* holders = new KSharedRef<Counted>[3];
        holders[0].reset(new Counted(&deaths));
        holders[1] = holders[0];
        holders[2] = holders[1];
        for (int i = 0; i < 3; ++i) {
            if (i == last)
                continue;
            std::thread([&, i] { holders[i].release(); }).join();
            EXPECT_EQ(deaths.load(), 0) << "last=" << last;
            EXPECT_EQ(holders[i].get(), nullptr);
        }
        EXPECT_NE(holders[last].get(), nullptr);
        std::thread([&] { holders[last].release(); }).join();
        EXPECT_EQ(deaths.load(), 1) << "last=" << last;
        delete[] holders;  // releasing empty holders changes nothing
        EXPECT_EQ(deaths.load(), 1);
    }
}

TEST(KSharedRef, ConcurrentCopiesAndReleasesDestroyExactlyOnce)
{
    for (int round = 0; round < 100; ++round) {
        std::atomic<int> deaths{0};
        KSharedRef<Counted> shared(new Counted(&deaths));
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                // The flag holds early threads back so that the four loops overlap.
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i < 20; ++i) {
                    // Each pass takes two units and gives both back: second by its release, copy
                    // by its destructor. shared itself is not released until the joins, so no
                    // thread copies from an empty holder.
                    KSharedRef<Counted> copy(shared);  // copies while others release
                    EXPECT_NE(copy.get(), nullptr);
                    KSharedRef<Counted> second;
                    second = copy;
                    second.release();
                }
            });
        }
        // After the joins exactly two units remain, shared and mine, so the object must survive
        // the first release below and die with the second.
        KSharedRef<Counted> mine(shared);
        go = true;
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(deaths.load(), 0);
        shared.release();
        EXPECT_EQ(deaths.load(), 0);
        mine.release();
        EXPECT_EQ(deaths.load(), 1);
    }
}

TEST(KSharedRef, ResetAndEmptyHolders)
{
    // Declared before the holders so that it outlives them: the object in self dies at the end of
    // the scope and still writes here.
    std::atomic<int> deaths{0};
    auto* first = new Counted(&deaths);
    KSharedRef<Counted> a(first);
    KSharedRef<Counted> b(a);

    a.reset(first);  // the object it already holds: count unchanged
    b.release();
    EXPECT_EQ(deaths.load(), 0);  // a still holds its unit
    EXPECT_EQ(a.get(), first);

    a.reset(new Counted(&deaths));  // drops the first object
    EXPECT_EQ(deaths.load(), 1);
    a.reset(nullptr);
    EXPECT_EQ(deaths.load(), 2);
    EXPECT_EQ(a.get(), nullptr);

    KSharedRef<Counted> none(nullptr);
    KSharedRef<Counted> copyOfNone(none);
    EXPECT_EQ(copyOfNone.get(), nullptr);
    EXPECT_EQ(none.acquire(), nullptr);

    KSharedRef<Counted> self(new Counted(&deaths));
    KSharedRef<Counted>& alias = self;
    self = alias;  // self-assignment keeps the object
    EXPECT_NE(self.get(), nullptr);
    // Still the two objects dropped through a; the one in self is alive.
    EXPECT_EQ(deaths.load(), 2);
}

TEST(KSysPendingStrings, StaysEmpty)
{
    EXPECT_FALSE(KSysPendingStrings::hasPending());
    // With nothing pending, neither a predicate that accepts everything nor a null one may change
    // the state.
    KSysPendingStrings::removeIf([](const KString&) { return true; });
    KSysPendingStrings::removeIf(nullptr);
    EXPECT_FALSE(KSysPendingStrings::hasPending());
}

}  // namespace
