/*
 * Feeds raw millisecond readings to KSysClock and checks that the time it gives out grows smoothly
 * and does not run backwards, then checks the timer functions of KSystem. The smoothing test
 * drives its own clock object through advance, while the later tests use the shared clock, which
 * is read between acquire and release.
 */
#include "engine/os/KSysClock.h"
#include "engine/os/KSystem.h"
#include "engine/os/SystemInternal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// steps[i] is added to the raw clock and advances[i] is the growth expected from it, so both lists
// need the same length.
struct ClockCase {
    const char* name;
    uint32_t start;
    std::vector<int32_t> steps;
    std::vector<uint32_t> advances;
};

TEST(KSysClock, StepsAreSmoothed)
{
    // A step counts for at most 250, so 1000 adds 250. A backward step adds a typical earlier step
    // instead: -5 after steps of 16 adds 16, but 0 when no step came before.
    const ClockCase cases[] = {
        {"pause and backward step", 100, {16, 16, 1000, 16, -5}, {16, 16, 250, 16, 16}},
        {"backward step before any mean", 100, {-5, 10}, {0, 10}},
        {"zero step adds nothing", 100, {0, 16}, {0, 16}},
        {"exactly 250 counts whole", 100, {250, 251}, {250, 250}},
        {"raw clock wraps", 0xFFFFFFF0u, {32, -100}, {32, 32}},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        KSysClock clock;
        uint32_t raw = c.start;
        // The first reading only sets the starting point, so it gives 0 whatever the raw value is.
        ASSERT_EQ(clock.advance(raw), 0u);
        uint32_t before = 0;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            // Unsigned arithmetic turns a negative step into a subtraction modulo 2^32. In the
            // wrapping case 0xFFFFFFF0 + 32 becomes 0x10, which still counts as a step of 32.
            raw += static_cast<uint32_t>(c.steps[i]);
            uint32_t now = clock.advance(raw);
            EXPECT_EQ(now - before, c.advances[i]) << "step " << i;
            before = now;
        }
    }
}

TEST(KSysClock, SharedByReferenceCount)
{
    // release returns true only when it gave back a held reference, so a call without acquire is
    // refused.
    EXPECT_FALSE(KSysClock::release());
    KSysClock::acquire();
    KSysClock::acquire();
    uint32_t a = KSysClock::getTime();
    uint32_t b = KSysClock::getTime();
    EXPECT_LE(a, b);
    EXPECT_TRUE(KSysClock::release());
    EXPECT_TRUE(KSysClock::release());
    EXPECT_FALSE(KSysClock::release());
}

TEST(KSysClock, ReadFromManyThreads)
{
    KSysClock::acquire();
    std::vector<std::thread> threads;
    std::atomic<int> backwards{0};
    for (int t = 0; t < 4; ++t) {
        // Each thread compares only its own successive readings; the counter is atomic because
        // four threads add to it.
        threads.emplace_back([&backwards] {
            uint32_t last = KSysClock::getTime();
            for (int i = 0; i < 2000; ++i) {
                uint32_t now = KSysClock::getTime();
                backwards += now < last;
                last = now;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(backwards, 0);
    // The reference is given back after the joins, so the clock stays held while the threads read
    // it.
    EXPECT_TRUE(KSysClock::release());
}

TEST(SystemClock, MillisecondsWrapAt32Bits)
{
    const int64_t ms = 1000000;
    // Inputs are nanoseconds and only whole milliseconds count: 999999 ns gives 0, and 2^32 + 5 ms
    // wraps to 5.
    EXPECT_EQ(KSystem::elapsedMilliseconds(0, 1500 * ms), 1500u);
    EXPECT_EQ(KSystem::elapsedMilliseconds(0, (int64_t{1} << 32) * ms + 5 * ms), 5u);
    EXPECT_EQ(KSystem::elapsedMilliseconds(7 * ms, 7 * ms + 999999), 0u);
}

TEST(SystemClock, ClocksMoveForward)
{
    KSystem::initTimer();
    uint32_t a = KSystem::getMilliseconds();
    EXPECT_LE(a, KSystem::getMilliseconds());
    EXPECT_GT(KSystem::getTickSeconds(), 0u);
    EXPECT_GT(KSystem::getCurrentDay(), 20000);  // after 2024-10
}

}  // namespace
