// A screen's content load with the task queues running: the step on a
// background worker in a private tree scope, the follow-on on this (the
// pumping) thread, and the owner taking the load over or stopping it while
// the step runs.

#include "game/screens/ScreenContentLoad.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/threads/TaskQueues.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "tests/support/wait/StateWait.h"

namespace {

// A step that notes where it ran, can be held until the test lets it go
// (the state wait at most), and counts its ends.
struct WatchedStep {
    std::atomic<bool> started{false};
    std::atomic<bool> hold{false};
    std::atomic<bool> ended{false};
    std::atomic<bool> onMainThread{true};
    std::atomic<bool> mayTouchTrees{false};
    std::atomic<int> runs{0};
    // Set just before the owner waits for the step: it lets the step end.
    std::atomic<bool> waitedFor{false};

    std::function<void()> Body()
    {
        return [this] {
            started = true;
            onMainThread = KSystem::isMainThread();
            mayTouchTrees = Opal::MayTouchTrees();
            const auto until = testsupport::StateDeadline();
            while (hold.load() && !waitedFor.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            ++runs;
            ended = true;
        };
    }
};

class ScreenContentLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KSystem::resetMainThreadTaskPump();
        KSystem::startTaskQueues();
        KSystem::setMainThread();
    }
    void TearDown() override
    {
        KSystem::finishTaskQueues();
        KSystem::resetMainThreadTaskPump();
    }
    // Pumps this thread's tasks until `done` holds; false once the state wait runs out.
    static bool PumpUntil(const std::function<bool()>& done)
    {
        const auto until = testsupport::StateDeadline();
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            KSystem::pumpMainThreadTasks();
            std::this_thread::yield();
        }
        return true;
    }
    // Pumps a few rounds: a follow-on that was due would have run.
    static void PumpAWhile()
    {
        for (int i = 0; i < 20; ++i)
            KSystem::pumpMainThreadTasks();
    }

    WatchedStep step;
    int followOns = 0;
    std::function<void()> CountFollowOn()
    {
        return [this] { ++followOns; };
    }
};

}  // namespace

TEST_F(ScreenContentLoadTest, TheStepRunsOnAWorkerThenTheFollowOnOnThisThread)
{
    ScreenContentLoad load;
    ASSERT_TRUE(load.Start(step.Body(), CountFollowOn()));
    EXPECT_TRUE(load.IsPending());
    ASSERT_TRUE(PumpUntil([this] { return followOns == 1; }));
    EXPECT_FALSE(step.onMainThread.load());
    EXPECT_TRUE(step.mayTouchTrees.load()) << "the step builds a private tree";
    EXPECT_EQ(step.runs.load(), 1);
    EXPECT_FALSE(load.IsPending());
    EXPECT_FALSE(load.TakeOver()) << "nothing left to take over";
    PumpAWhile();
    EXPECT_EQ(followOns, 1);
}

TEST_F(ScreenContentLoadTest, WithoutTaskQueuesNothingStarts)
{
    KSystem::finishTaskQueues();
    ScreenContentLoad load;
    EXPECT_FALSE(load.Start(step.Body(), CountFollowOn()));
    EXPECT_FALSE(load.IsPending());
    PumpAWhile();
    EXPECT_FALSE(step.started.load());
    EXPECT_EQ(followOns, 0);
}

// Taking over or stopping while the step runs waits for its end; the
// follow-on never runs afterwards, and neither does the step again.
TEST_F(ScreenContentLoadTest, TakingOverOrStoppingWaitsForARunningStep)
{
    enum class End { TakeOver, Stop, Destroy };
    for (End end : {End::TakeOver, End::Stop, End::Destroy}) {
        SCOPED_TRACE(static_cast<int>(end));
        WatchedStep watched;
        watched.hold = true;
        int ran = 0;
        auto load = std::make_unique<ScreenContentLoad>();
        ASSERT_TRUE(load->Start(watched.Body(), [&ran] { ++ran; }));
        ASSERT_TRUE(PumpUntil([&] { return watched.started.load(); }));
        watched.waitedFor = true;
        if (end == End::TakeOver)
            EXPECT_TRUE(load->TakeOver()) << "the step's work is there";
        else if (end == End::Stop)
            load->Stop();
        else
            load.reset();
        EXPECT_TRUE(watched.ended.load()) << "the step ended before the owner went on";
        if (load) {
            EXPECT_FALSE(load->IsPending());
        }
        PumpAWhile();
        EXPECT_EQ(ran, 0);
        EXPECT_EQ(watched.runs.load(), 1);
    }
}
