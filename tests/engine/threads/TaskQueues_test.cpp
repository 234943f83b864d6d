/*
 * Exercises the main-thread and background task queues: chains that change threads, the pump's
 * budget, posting before a start and after a stop, and the worker pool on its own. RecordingTask
 * writes its runs, cancels and deaths into a Record that outlives it, so a test can still read the
 * fate of a freed task. The fixture starts and finishes the queues around each of its tests and
 * replaces the pump's clock with a scripted one, while the lifecycle tests make those calls
 * themselves. Main-thread tasks make progress only while the test thread pumps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/threads/BackgroundTaskQueue.h"
#include "engine/threads/KSysEvent.h"
#include "engine/threads/RunnableTask.h"
#include "engine/threads/TaskQueues.h"
#include "tests/support/wait/StateWait.h"

namespace {

using Opal::RunnableTaskBase;

// A task that records where it ran and counts its deaths.
struct Record {
    std::atomic<int> runs{0};
    std::atomic<int> cancels{0};
    std::atomic<int> deaths{0};
    // This field and the next are plain, so read them only after runs or deaths shows that the
    // task has run.
    std::thread::id thread;
    bool sawMainThread = false;
};

class RecordingTask : public RunnableTaskBase {
public:
    RecordingTask(Record* record, int kind, std::function<void()> body = {}) : m_record(record), m_body(std::move(body))
    {
        SetQueueKind(kind);
        // Captures the record and not the task, so the callback depends only on the record being
        // alive.
        SetCancelCallback([record] { ++record->cancels; });
    }
    ~RecordingTask() override { ++m_record->deaths; }
    void Run() override
    {
        // The plain fields are written before the atomic runs goes up, so a thread that sees the
        // new count also sees them.
        m_record->thread = std::this_thread::get_id();
        m_record->sawMainThread = KSystem::isMainThread();
        ++m_record->runs;
        if (m_body)
            m_body();
    }

private:
    // Not owned. It must outlive the task, whose destructor still writes to it.
    Record* m_record;
    std::function<void()> m_body;
};

// The pump measures with this clock: each reading advances it by g_step, so
// one pump step "takes" g_step milliseconds.
std::uint32_t g_now = 0;
std::uint32_t g_step = 0;
std::uint32_t scriptedClock()
{
    // Returns the value from before the advance, so two readings in a row differ by exactly
    // g_step: with a step of 3 and g_now at 0 they are 0 and 3.
    const std::uint32_t now = g_now;
    g_now += g_step;
    return now;
}

class TaskQueues : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Forgets the pumping thread of an earlier test, which would otherwise still decide what
        // isMainThread() answers.
        KSystem::resetMainThreadTaskPump();
        KSystem::setTaskPumpClock(&scriptedClock);
        // Pump steps take no time until a test sets another value, so they count as quick. g_now
        // simply runs on from test to test.
        g_step = 0;
        KSystem::startTaskQueues();
    }
    void TearDown() override
    {
        // By now the locals of the test body are gone. A test whose tasks point to its own records
        // must therefore see them finished before it returns.
        KSystem::finishTaskQueues();
        KSystem::setTaskPumpClock(nullptr);
        KSystem::resetMainThreadTaskPump();
    }

    // Pumps on this thread until `done` holds (bounded, so a fault fails
    // instead of hanging).
    static bool pumpUntil(const std::function<bool()>& done)
    {
        const auto limit = testsupport::StateDeadline();
        // The condition comes before the deadline and the pump, so one that already holds returns
        // true without running a task.
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            KSystem::pumpMainThreadTasks();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

TEST_F(TaskQueues, ChainHopsFromAWorkerToTheMainThreadOnce)
{
    KSystem::pumpMainThreadTasks();  // this thread becomes the pumping thread
    Record a, b;
    auto* first = new RecordingTask(&a, RunnableTaskBase::kAnyThread);
    first->SetNext(new RecordingTask(&b, RunnableTaskBase::kMainThread));
    KSystem::postBackgroundTask(first);

    ASSERT_TRUE(pumpUntil([&] { return b.runs.load() == 1; }));
    // A run is counted inside Run(), before the task is deleted, so the deaths need a wait of
    // their own.
    EXPECT_TRUE(pumpUntil([&] { return a.deaths.load() == 1 && b.deaths.load() == 1; }));
    // Extra pumps give a task that was queued twice the chance to run again and spoil the counts
    // below.
    for (int i = 0; i < 5; ++i)
        KSystem::pumpMainThreadTasks();
    EXPECT_EQ(a.runs.load(), 1);
    EXPECT_EQ(b.runs.load(), 1);
    EXPECT_NE(a.thread, std::this_thread::get_id());
    EXPECT_FALSE(a.sawMainThread);
    EXPECT_EQ(b.thread, std::this_thread::get_id());
    EXPECT_TRUE(b.sawMainThread);
    EXPECT_EQ(a.cancels.load() + b.cancels.load(), 0);
}

TEST_F(TaskQueues, ChainOfAnyKindRunsWhollyOnTheThreadThatTookIt)
{
    KSystem::pumpMainThreadTasks();
    Record r[3];
    auto* head = new RecordingTask(&r[0], RunnableTaskBase::kAnyThread);
    // SetNext returns the task just appended, so the calls build r[0], r[1], r[2] in that order.
    head->SetNext(new RecordingTask(&r[1], RunnableTaskBase::kAnyThread))
        ->SetNext(new RecordingTask(&r[2], RunnableTaskBase::kAnyThread));
    // Posting a later task of the chain queues its head.
    KSystem::postBackgroundTask(head->GetNext()->GetNext());
    // Only the last death is waited for, so the loop below also demands that the earlier tasks
    // were freed by then.
    ASSERT_TRUE(pumpUntil([&] { return r[2].deaths.load() == 1; }));
    for (const Record& each : r) {
        EXPECT_EQ(each.runs.load(), 1);
        EXPECT_EQ(each.deaths.load(), 1);
        EXPECT_EQ(each.thread, r[0].thread);
    }
    EXPECT_NE(r[0].thread, std::this_thread::get_id());
}

TEST_F(TaskQueues, ChainHopsMainBackgroundMain)
{
    KSystem::pumpMainThreadTasks();
    Record r[4];
    // main -> background -> background (same kind: runs in place) -> main
    auto* head = new RecordingTask(&r[0], RunnableTaskBase::kMainThread);
    head->SetNext(new RecordingTask(&r[1], RunnableTaskBase::kBackground))
        ->SetNext(new RecordingTask(&r[2], RunnableTaskBase::kBackground))
        ->SetNext(new RecordingTask(&r[3], RunnableTaskBase::kMainThread));
    // r[0] runs inside a pump on this thread, r[1] and r[2] on one worker, and r[3] inside a pump
    // again, so pumping has to go on until the end of the chain.
    KSystem::postMainThreadTask(head);
    ASSERT_TRUE(pumpUntil([&] { return r[3].deaths.load() == 1; }));
    const auto self = std::this_thread::get_id();
    EXPECT_EQ(r[0].thread, self);
    EXPECT_NE(r[1].thread, self);
    EXPECT_EQ(r[2].thread, r[1].thread);
    EXPECT_EQ(r[3].thread, self);
    for (const Record& each : r)
        EXPECT_EQ(each.runs.load(), 1);
}

TEST_F(TaskQueues, ContinuationReceivesTheResultOnTheMainThread)
{
    KSystem::pumpMainThreadTasks();
    std::atomic<int> received{0};
    std::thread::id where;
    // The result must not be 0, because received uses 0 for "nothing yet".
    auto* load = Opal::MakeTask([] { return 42; });
    Opal::MakeContinuation(
        load,
        [&](const int& value) {
            where = std::this_thread::get_id();
            received = value;
        },
        RunnableTaskBase::kMainThread);
    // Posted only once the continuation is attached: from here on a worker may run and free load
    // at any moment.
    KSystem::postBackgroundTask(load);
    ASSERT_TRUE(pumpUntil([&] { return received.load() != 0; }));
    EXPECT_EQ(received.load(), 42);
    EXPECT_EQ(where, std::this_thread::get_id());
}

TEST_F(TaskQueues, BudgetGrowsWhileStepsAreQuickAndResetsAfterASlowStep)
{
    Record r;
    auto post = [&](int count) {
        for (int i = 0; i < count; ++i)
            KSystem::postMainThreadTask(new RecordingTask(&r, RunnableTaskBase::kMainThread));
    };
    // Each row goes on from the queue and the budget that the row before left. A step runs at most
    // one task fewer than its budget, so the 20 later tasks go as 7 at budget 8 and 13 at budget
    // 16. The budget doubles only if the step was quick and used it up.
    const struct {
        int post;          // tasks added before the step
        std::uint32_t ms;  // how long the step takes
        int budgetBefore;
        int ran;
        int budgetAfter;
    } steps[] = {
        {10, 0, 2, 1, 4},                    // with 10 quick tasks: 1, 3, 6 per step (the budget doubles)
        {0, 0, 4, 3, 8},   {0, 0, 8, 6, 8},  // queue emptied: the budget did not run out
        {20, 2, 8, 7, 16},                   // 2 ms still counts as quick
        {0, 3, 16, 13, 2},                   // 3 ms: back to the first budget
        {0, 0, 2, 0, 2},                     // empty queue: nothing measured, nothing changes
    };
    // runs is a running total; subtracting the previous total gives the tasks of this step alone.
    int ranBefore = 0;
    for (const auto& s : steps) {
        post(s.post);
        g_step = s.ms;
        EXPECT_EQ(KSystem::getMainThreadTaskBudget(), s.budgetBefore);
        KSystem::pumpMainThreadTasks();
        EXPECT_EQ(r.runs.load() - ranBefore, s.ran) << "budget " << s.budgetBefore;
        EXPECT_EQ(KSystem::getMainThreadTaskBudget(), s.budgetAfter);
        ranBefore = r.runs.load();
    }
}

TEST_F(TaskQueues, BudgetStopsGrowingAt256)
{
    std::atomic<int> runs{0};
    // Enough tasks to keep the queue from emptying, which would stop the growth. Seven steps at
    // budgets 2 to 128 run 1+3+7+15+31+63+127 = 247 tasks, and the other 93 run 255 each: 23962 of
    // 50000.
    for (int i = 0; i < 50000; ++i)
        KSystem::postMainThreadTask(Opal::MakeTask([&] { ++runs; }));
    for (int step = 0; step < 100; ++step)
        KSystem::pumpMainThreadTasks();
    EXPECT_EQ(KSystem::getMainThreadTaskBudget(), 256);
    const int before = runs.load();
    KSystem::pumpMainThreadTasks();
    EXPECT_EQ(runs.load() - before, 255);
}

TEST_F(TaskQueues, TaskPostingToItsOwnQueueWhileRunning)
{
    Record inner;
    bool posted = false;
    KSystem::postMainThreadTask(Opal::MakeTask([&] {
        // The pump is running this task; the same thread may post again.
        KSystem::postMainThreadTask(new RecordingTask(&inner, RunnableTaskBase::kMainThread));
        posted = true;
    }));
    KSystem::pumpMainThreadTasks();
    EXPECT_TRUE(posted);
    // Either the same step or a later one may run the inner task; the test only demands that it
    // runs.
    EXPECT_TRUE(pumpUntil([&] { return inner.runs.load() == 1; }));
}

// A loader's pattern: a main-thread task takes the loader's lock, and the
// loader, holding that lock, posts to the main-thread queue. The pump must
// not hold the queue's lock while a task runs, or the two locks are taken
// in both orders (a deadlock when both happen at once).
TEST_F(TaskQueues, ATaskMayTakeALockWhoseHolderPostsToTheQueue)
{
    std::mutex loaderLock;
    std::atomic<int> runs{0};
    KSystem::postMainThreadTask(Opal::MakeTask([&] {
        const std::lock_guard<std::mutex> guard(loaderLock);
        ++runs;
    }));
    ASSERT_TRUE(pumpUntil([&] { return runs.load() == 1; }));
    // The opposite order to the task above: first the loader's lock, then the post. The two orders
    // happen one after the other here, so the test itself does not deadlock, but a lock-order
    // checker such as ThreadSanitizer can see both.
    std::thread loader([&] {
        const std::lock_guard<std::mutex> guard(loaderLock);
        KSystem::postMainThreadTask(Opal::MakeTask([&] { ++runs; }));
    });
    loader.join();
    EXPECT_TRUE(pumpUntil([&] { return runs.load() == 2; }));
}

TEST_F(TaskQueues, ExceptionFromAMainTaskEndsTheStepAndKeepsTheRest)
{
    Record thrower, rest;
    auto post = [](RunnableTaskBase* t) { KSystem::postMainThreadTask(t); };
    // Grow the budget first so the step would run several tasks.
    for (int i = 0; i < 3; ++i)
        post(new RecordingTask(&rest, RunnableTaskBase::kMainThread));
    // Budget 2 runs one task and doubles. Budget 4 then runs the other two and stays at 4, because
    // the queue emptied first. The next step has room for three tasks, so only the exception can
    // keep the one behind the thrower from running.
    KSystem::pumpMainThreadTasks();
    KSystem::pumpMainThreadTasks();
    ASSERT_EQ(rest.runs.load(), 3);
    const int budget = KSystem::getMainThreadTaskBudget();

    post(new RecordingTask(&thrower, RunnableTaskBase::kMainThread, [] { throw std::runtime_error("x"); }));
    post(new RecordingTask(&rest, RunnableTaskBase::kMainThread));
    EXPECT_THROW(KSystem::pumpMainThreadTasks(), std::runtime_error);
    EXPECT_EQ(thrower.runs.load(), 1);
    EXPECT_EQ(thrower.deaths.load(), 1);  // taken off the queue and freed
    EXPECT_EQ(rest.runs.load(), 3);       // still queued
    // A step cut short by an exception neither grows nor resets the budget.
    EXPECT_EQ(KSystem::getMainThreadTaskBudget(), budget);
    // The next pump works as usual and picks up the task that was left behind.
    KSystem::pumpMainThreadTasks();
    EXPECT_EQ(rest.runs.load(), 4);
    EXPECT_EQ(thrower.runs.load(), 1);
}

TEST_F(TaskQueues, StoppingCancelsQueuedTasksAndRefusesNewOnes)
{
    for (bool toMain : {true, false}) {
        // In the first round the fixture has already started the queues, so this is a repeated
        // start; in the second it restarts them after the finish below.
        KSystem::startTaskQueues();
        Record queued, late;
        if (toMain)  // the main queue is not pumped, so this stays queued
            KSystem::postMainThreadTask(new RecordingTask(&queued, RunnableTaskBase::kMainThread));
        KSystem::stopTaskQueues();
        if (toMain) {
            // Checked straight after the stop with no wait, so the cancelling must be done by the
            // time stopTaskQueues() returns.
            EXPECT_EQ(queued.cancels.load(), 1);
            EXPECT_EQ(queued.deaths.load(), 1);
        }
        // Both tasks of the chain share one record. Two deaths but a single cancel therefore show
        // that the whole chain was freed while only the posted task's callback ran.
        auto* head = new RecordingTask(&late, RunnableTaskBase::kAnyThread);
        head->SetNext(new RecordingTask(&late, RunnableTaskBase::kAnyThread));
        // Posted from the middle: the whole chain goes, the posted task's
        // callback tells the poster.
        if (toMain)
            KSystem::postMainThreadTask(head->GetNext());
        else
            KSystem::postBackgroundTask(head->GetNext());
        EXPECT_EQ(late.cancels.load(), 1) << "toMain=" << toMain;
        EXPECT_EQ(late.deaths.load(), 2);
        KSystem::pumpMainThreadTasks();
        EXPECT_EQ(late.runs.load(), 0);
        KSystem::finishTaskQueues();
    }
}

TEST(TaskQueuesLifecycle, StartingAgainAfterAStopRunsBackgroundTasks)
{
    KSystem::startTaskQueues();
    KSystem::stopTaskQueues();
    KSystem::startTaskQueues();  // the stopped workers are replaced
    KSysEvent ran;
    KSystem::postBackgroundTask(Opal::MakeTask([&] { ran.set(); }));
    EXPECT_TRUE(ran.wait(testsupport::kStateWaitMs));
    // Finishes while ran still exists, since the worker may not have left set() yet when the wait
    // returns.
    KSystem::finishTaskQueues();
}

TEST(TaskQueuesLifecycle, TasksPostedBeforeTheStartWaitForIt)
{
    // The queues must be untouched, so the check runs in a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process answers through its exit code: 0 only if neither cancel nor run was
    // counted for the main-thread task before the start, and both tasks ran after it.
    EXPECT_EXIT(
        {
            Record r;
            KSysEvent ranInBackground;
            KSystem::postMainThreadTask(new RecordingTask(&r, RunnableTaskBase::kMainThread));
            KSystem::postBackgroundTask(Opal::MakeTask([&] { ranInBackground.set(); }));
            const bool waited = r.cancels.load() == 0 && r.runs.load() == 0;
            KSystem::startTaskQueues();
            KSystem::pumpMainThreadTasks();
            const bool ran = ranInBackground.wait(testsupport::kStateWaitMs) && r.runs.load() == 1;
            KSystem::finishTaskQueues();
            std::exit(waited && ran ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(TaskQueuesLifecycle, PostingAfterAStopCancelsAtOnce)
{
    Record r;
    // No start is needed in this test: the stop alone makes both queues refuse tasks.
    KSystem::stopTaskQueues();
    KSystem::postMainThreadTask(new RecordingTask(&r, RunnableTaskBase::kMainThread));
    KSystem::postBackgroundTask(new RecordingTask(&r, RunnableTaskBase::kAnyThread));
    // Null tasks are ignored and count nowhere, so the totals below stay at the two real ones.
    KSystem::postMainThreadTask(nullptr);
    KSystem::postBackgroundTask(nullptr);
    EXPECT_EQ(r.cancels.load(), 2);
    EXPECT_EQ(r.deaths.load(), 2);
    EXPECT_EQ(r.runs.load(), 0);
}

TEST(TaskQueuesLifecycle, IsMainThreadBeforeAndAfterTheFirstPump)
{
    KSystem::resetMainThreadTaskPump();
    // Both start as the opposite of the expected answer, so a thread that wrote nothing would fail
    // the check.
    bool otherBefore = false, otherAfter = true;
    std::thread([&] { otherBefore = KSystem::isMainThread(); }).join();
    EXPECT_TRUE(otherBefore);  // every thread counts until the first pump
    KSystem::setMainThread();  // records, but does not decide yet
    std::thread([&] { otherBefore = KSystem::isMainThread(); }).join();
    EXPECT_TRUE(otherBefore);

    // Background workers answer false even before the first pump.
    KSystem::startTaskQueues();
    // -1 stands for no answer yet, which keeps a task that never ran apart from one that answered
    // false.
    std::atomic<int> onWorker{-1};
    KSysEvent done;
    KSystem::postBackgroundTask(Opal::MakeTask([&] {
        onWorker = KSystem::isMainThread() ? 1 : 0;
        done.set();
    }));
    ASSERT_TRUE(done.wait(testsupport::kStateWaitMs));
    EXPECT_EQ(onWorker.load(), 0);
    KSystem::finishTaskQueues();

    // From this pump on only the pumping thread counts as the main thread.
    KSystem::pumpMainThreadTasks();
    EXPECT_TRUE(KSystem::isMainThread());
    std::thread([&] { otherAfter = KSystem::isMainThread(); }).join();
    EXPECT_FALSE(otherAfter);
    // Leaves no pumping thread recorded for the tests that follow.
    KSystem::resetMainThreadTaskPump();
}

TEST(BackgroundTaskQueue, WorkerCountFollowsTheProcessorCount)
{
    // The cases follow the processor count minus two, but never below two: 5 gives 3, 8 gives 6,
    // and 4 or fewer give 2. The 0 matters because hardware_concurrency() returns it when the
    // count is unknown.
    const struct {
        int cpus;
        int workers;
    } cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 3}, {8, 6}, {64, 62}};
    for (const auto& c : cases)
        EXPECT_EQ(BackgroundTaskQueue::WorkerCountFor(c.cpus), c.workers) << c.cpus;

    BackgroundTaskQueue queue;
    queue.Start();
    const unsigned cpus = std::thread::hardware_concurrency();
    EXPECT_EQ(queue.GetWorkerCount(), BackgroundTaskQueue::WorkerCountFor(static_cast<int>(cpus)));
    queue.Start();  // already running: no second set of workers
    EXPECT_EQ(queue.GetWorkerCount(), BackgroundTaskQueue::WorkerCountFor(static_cast<int>(cpus)));
    queue.Stop();
    queue.Finish();
    // The workers are gone only after Finish(), which follows Stop().
    EXPECT_EQ(queue.GetWorkerCount(), 0);
}

TEST(BackgroundTaskQueue, ManyTasksFromManyThreadsRunOnceEach)
{
    BackgroundTaskQueue queue;
    queue.Start(3);
    constexpr int kPosters = 4, kEach = 500;
    std::atomic<int> runs{0};
    KSysEvent allDone;
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p)
        posters.emplace_back([&] {
            for (int i = 0; i < kEach; ++i)
                queue.Push(Opal::MakeTask([&] {
                    // The atomic increment gives each task its own total, so just one of the 4 *
                    // 500 = 2000 sees the last value and sets the event.
                    if (++runs == kPosters * kEach)
                        allDone.set();
                }));
        });
    // Joining the posters first means that all pushes are done before the wait for the last task
    // begins.
    for (auto& t : posters)
        t.join();
    ASSERT_TRUE(allDone.wait(testsupport::kStateWaitMs));
    EXPECT_EQ(runs.load(), kPosters * kEach);
    queue.Stop();
    queue.Finish();
}

TEST(BackgroundTaskQueue, TaskTakenAfterAStopIsCancelledNotRun)
{
    // A queue without workers of its own, drained by one worker we control.
    BackgroundTaskQueue queue;
    // Lets Push() take tasks although Start() was not called, so no pool worker can grab them
    // before the worker below.
    queue.SetAccepting(true);
    Record blocker, late;
    KSysEvent inBlocker, releaseBlocker;
    queue.Push(new RecordingTask(&blocker, RunnableTaskBase::kAnyThread, [&] {
        inBlocker.set();
        releaseBlocker.wait(-1);
    }));
    queue.Push(new RecordingTask(&late, RunnableTaskBase::kAnyThread));

    BackgroundTaskWorkerThread worker(&queue);
    ASSERT_TRUE(worker.start());
    worker.wake();
    // The worker is now inside the blocker, with the second task still queued behind it.
    ASSERT_TRUE(inBlocker.wait(testsupport::kStateWaitMs));
    // Must not wait: the worker is held in the blocker, which is let go only on the next line.
    // That order also makes sure the stop flag is set before the worker reaches the second task.
    worker.stop(false);
    releaseBlocker.set();
    // Waits for the thread to end, so the counts below are final.
    worker.stopAndWaitForEnd();
    EXPECT_EQ(blocker.runs.load(), 1);
    EXPECT_EQ(late.runs.load(), 0);
    EXPECT_EQ(late.cancels.load(), 1);
    EXPECT_EQ(late.deaths.load(), 1);
    // The stopping worker still emptied the queue, cancelling what it took instead of leaving it
    // there.
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(RunnableTaskBase, DeletingTheHeadDeletesTheWholeChain)
{
    Record r;
    auto* head = new RecordingTask(&r, RunnableTaskBase::kAnyThread);
    RunnableTaskBase* tail = head;
    // With the head this makes 100001 tasks. Destructors that each deleted their successor would
    // nest that deep.
    for (int i = 0; i < 100000; ++i)  // long chains must not exhaust the stack
        tail = tail->SetNext(new RecordingTask(&r, RunnableTaskBase::kAnyThread));
    // The head can be found from the far end of the chain, which is what lets a post of any later
    // task queue the whole of it.
    EXPECT_EQ(tail->GetHead(), head);
    delete head;
    EXPECT_EQ(r.deaths.load(), 100001);
    // Plain deletion is not a cancel, so no callback runs.
    EXPECT_EQ(r.cancels.load(), 0);
}

}  // namespace
