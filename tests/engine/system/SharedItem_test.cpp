/*
 * Tests a reference-counted pointer whose last release may or may not delete what it points to,
 * depending on how it was made. Each test hands it objects that count their own destruction, then
 * checks that count once the items have left their scope. Covered are shared objects, infos that
 * someone else deletes, and plain objects held directly.
 */
#include "engine/system/SharedItem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using Opal::SharedInfo;
using Opal::SharedItem;

namespace {

// Counts destructions through a counter that must outlive the object. It is atomic because the
// last use can end on any thread.
struct Counted {
    explicit Counted(std::atomic<int>* deaths) : deaths(deaths) {}
    ~Counted() { deaths->fetch_add(1); }
    std::atomic<int>* deaths;
};

}  // namespace

TEST(SharedItemTest, LastReleaseDeletesAndRaisesThePurgeFlag)
{
    std::atomic<int> deaths{0};
    // The flag outlives a single test, so it is lowered first; otherwise an earlier test could
    // have left it raised.
    Opal::SharedPurgeWanted().store(false);
    {
        SharedItem<Counted> a = SharedItem<Counted>::MakeShared(new Counted(&deaths));
        SharedItem<Counted> b(a);
        SharedItem<Counted> c;
        c = b;
        EXPECT_EQ(a.GetInfo()->GetUseCount(), 3);
        EXPECT_EQ(c.Get(), a.Get());
        // Two uses remain, so the object lives and the flag stays down until the scope ends.
        b.Release();
        EXPECT_EQ(b.Get(), nullptr);
        EXPECT_FALSE(Opal::SharedPurgeWanted().load());
    }
    EXPECT_EQ(deaths.load(), 1);
    EXPECT_TRUE(Opal::SharedPurgeWanted().load());
}

TEST(SharedItemTest, RepositoryOwnedInfoOutlivesItsUses)
{
    std::atomic<int> deaths{0};
    // With false, the last release leaves the info and its object in place, so the count can still
    // be read at 0.
    auto* info = new SharedInfo<Counted>(new Counted(&deaths), false);
    {
        SharedItem<Counted> item(info);
        EXPECT_EQ(info->GetUseCount(), 1);
    }
    EXPECT_EQ(info->GetUseCount(), 0);
    EXPECT_EQ(deaths.load(), 0);
    delete info;  // the repository's purge
    EXPECT_EQ(deaths.load(), 1);
}

TEST(SharedItemTest, DirectObjectsAreOwnedByTheirFirstItemOnly)
{
    std::atomic<int> deaths{0};
    {
        SharedItem<Counted> owner(new Counted(&deaths), true);
        SharedItem<Counted> copy(owner);
        EXPECT_EQ(copy.Get(), owner.Get());
        copy.Release();
        EXPECT_EQ(deaths.load(), 0);
    }
    EXPECT_EQ(deaths.load(), 1);
    // This object is destroyed after the last check, so a count of 1 there shows that the
    // borrowing item did not delete it.
    Counted stack(&deaths);
    {
        SharedItem<Counted> borrowed(&stack, false);
    }
    EXPECT_EQ(deaths.load(), 1);
}

TEST(SharedItemTest, UsesTakenAndDroppedOnSeveralThreads)
{
    std::atomic<int> deaths{0};
    for (int round = 0; round < 10; ++round) {
        SharedItem<Counted> root = SharedItem<Counted>::MakeShared(new Counted(&deaths));
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([copy = root]() {
                for (int k = 0; k < 1000; ++k) {
                    SharedItem<Counted> mine(copy);
                    // Both items are destroyed in each pass; if the moved-from one also gave up a
                    // use, the count would reach zero too soon.
                    SharedItem<Counted> moved(std::move(mine));
                }
            });
        root.Release();
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(deaths.load(), round + 1);
    }
}
