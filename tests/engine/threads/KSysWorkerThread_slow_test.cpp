#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "engine/threads/KSysEvent.h"
#include "engine/threads/KSysWorkerThread.h"
#include "tests/support/wait/StateWait.h"

namespace {

// A body that ignores the stop flag until the test lets it go.
class StubbornWorker : public KSysWorkerThread {
public:
    StubbornWorker() : KSysWorkerThread("StubbornWorker") {}
    ~StubbornWorker() override { stopAndWaitForEnd(); }

    KSysEvent entered;
    KSysEvent release;

protected:
    void run() override
    {
        entered.set();
        release.wait(-1);
    }
};

TEST(KSysWorkerThreadSlow, StopGivesUpOnABusyBodyAfterTenSeconds)
{
    StubbornWorker worker;
    ASSERT_TRUE(worker.start());
    worker.wake();
    ASSERT_TRUE(worker.entered.wait(testsupport::kStateWaitMs));

    const auto before = std::chrono::steady_clock::now();
    worker.stop(true);
    const auto waited = std::chrono::steady_clock::now() - before;

    // 100 waits of 100 ms each: never less than ten seconds.
    EXPECT_GE(waited, std::chrono::milliseconds(9990));
    EXPECT_LT(waited, std::chrono::seconds(60));
    EXPECT_TRUE(worker.isStarted());  // left running
    EXPECT_FALSE(worker.isIdle());

    worker.release.set();
    worker.getThread()->waitForEnd();
    EXPECT_FALSE(worker.isStarted());
}

}  // namespace
