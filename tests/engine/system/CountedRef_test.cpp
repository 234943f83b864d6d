/*
 * Checks the reference-counted holder for arrays and single objects: copies share one target, the
 * last holder destroys it, and the count survives concurrent copying.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/system/CountedRef.h"

namespace {

// Counts its living instances, which shows when the holder really destroys its object.
struct Tracked {
    static inline int alive = 0;
    Tracked() { ++alive; }
    ~Tracked() { --alive; }
    int value = 5;
};

}  // namespace

TEST(CountedRefTest, ArrayLifetime)
{
    Opal::CountedRef<uint32_t[]> a;
    EXPECT_FALSE(a);
    EXPECT_EQ(a.UseCount(), 0);
    ASSERT_TRUE(a.Allocate(4));
    a[3] = 42;
    {
        Opal::CountedRef<uint32_t[]> b(a);
        EXPECT_EQ(a.UseCount(), 2);
        EXPECT_EQ(b[3], 42u);
        b.Release();
        EXPECT_FALSE(b);
        b.Release();  // a second release of an emptied holder does nothing
        EXPECT_EQ(a.UseCount(), 1);
    }
    Opal::CountedRef<uint32_t[]> empty;
    Opal::CountedRef<uint32_t[]> copyOfEmpty(empty);
    EXPECT_FALSE(copyOfEmpty);
    // A zero-sized request fails and also drops the array held until now.
    EXPECT_FALSE(a.Allocate(0));
    EXPECT_FALSE(a);
}

TEST(CountedRefTest, ObjectResetAndAssignment)
{
    {
        Opal::CountedRef<Tracked> a;
        ASSERT_TRUE(a.Adopt(new Tracked));
        Opal::CountedRef<Tracked> b;
        b = a;
        EXPECT_EQ(b->value, 5);
        a.Reset();
        EXPECT_EQ(Tracked::alive, 1);
        // b is the sole holder at this point, so releasing the old target before taking the new
        // one would destroy the object.
        b = b;  // self-assignment keeps the object
        EXPECT_EQ(Tracked::alive, 1);
        Opal::CountedRef<Tracked> c(std::move(b));
        EXPECT_FALSE(b);
        EXPECT_EQ(c.UseCount(), 1);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(CountedRefTest, CopiesOnManyThreads)
{
    Opal::CountedRef<uint32_t[]> shared;
    ASSERT_TRUE(shared.Allocate(16));
    std::vector<std::thread> threads;
    // The lambda captures the holder by value, so each thread owns a reference for as long as it
    // runs. A count that was not atomic would lose updates and miss 1 at the end.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([shared] {
            for (int i = 0; i < 10000; ++i) {
                Opal::CountedRef<uint32_t[]> copy(shared);
                copy.Reset();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shared.UseCount(), 1);
}
