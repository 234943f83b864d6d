#include "engine/threads/TaskQueues.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include <time.h>

#include "engine/threads/BackgroundTaskQueue.h"
#include "engine/threads/RunnableTaskQueue.h"

namespace {

constexpr int kFirstBudget = 2;
constexpr int kLargestBudget = 256;

uint32_t monotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

// Both queues accept tasks from the moment they exist: work posted during
// start-up, before startTaskQueues, waits for the pump and the workers instead
// of being cancelled. Only a stop makes them refuse.
struct TaskQueueState {
    TaskQueueState()
    {
        mainQueue.SetAccepting(true);
        backgroundQueue.SetAccepting(true);
    }

    ConcurrentRunnableTaskQueue mainQueue;
    BackgroundTaskQueue backgroundQueue;
    std::atomic<int> budget{kFirstBudget};
    std::atomic<bool> started{false};
    std::atomic<bool> pumpThreadRecorded{false};
    std::atomic<std::thread::id> pumpThread{};
    std::atomic<uint32_t (*)()> clock{&monotonicMilliseconds};
};

TaskQueueState& state()
{
    static TaskQueueState instance;
    return instance;
}

}  // namespace

void KSystem::postMainThreadTask(Opal::RunnableTaskBase* task)
{
    if (task)
        state().mainQueue.Push(task);
}

void KSystem::postBackgroundTask(Opal::RunnableTaskBase* task)
{
    if (task)
        state().backgroundQueue.Push(task);  // wakes every worker
}

void KSystem::pumpMainThreadTasks()
{
    TaskQueueState& s = state();
    if (!s.pumpThreadRecorded.load()) {
        s.pumpThread.store(std::this_thread::get_id());
        s.pumpThreadRecorded.store(true);
    }
    if (s.mainQueue.IsEmpty())
        return;

    uint32_t (*clock)() = s.clock.load();
    const uint32_t start = clock();
    s.mainQueue.RunSome(s.budget.load());  // under the queue's lock
    const uint32_t elapsed = clock() - start;

    int budget = s.budget.load();
    if (elapsed <= 2) {
        // Doubled, not raised by one: a burst of quick tasks (a library's
        // items coming back from the workers) is through in a few steps
        // instead of one step per task.
        if (Opal::RunnableTaskQueue::BudgetRanOut())
            budget *= 2;
        budget = std::clamp(budget, kFirstBudget, kLargestBudget);
    } else {
        budget = kFirstBudget;
    }
    s.budget.store(budget);
    Opal::RunnableTaskQueue::ClearBudgetRanOut();
}

bool KSystem::isMainThread()
{
    if (BackgroundTaskWorkerThread::IsWorkerThread())
        return false;
    TaskQueueState& s = state();
    if (!s.pumpThreadRecorded.load())
        return true;
    return s.pumpThread.load() == std::this_thread::get_id();
}

void KSystem::setMainThread()
{
    state().pumpThread.store(std::this_thread::get_id());
}

void KSystem::startTaskQueues()
{
    TaskQueueState& s = state();
    s.backgroundQueue.Start();
    s.mainQueue.SetAccepting(true);
    s.started.store(true);
}

bool KSystem::areTaskQueuesStarted()
{
    return state().started.load();
}

void KSystem::stopTaskQueues()
{
    TaskQueueState& s = state();
    s.started.store(false);
    s.mainQueue.SetAccepting(false);
    s.mainQueue.CancelAll();
    s.backgroundQueue.Stop();
}

void KSystem::finishTaskQueues()
{
    stopTaskQueues();
    state().backgroundQueue.Finish();
}

int KSystem::getMainThreadTaskBudget()
{
    return state().budget.load();
}

void KSystem::setTaskPumpClock(uint32_t (*clock)())
{
    state().clock.store(clock ? clock : &monotonicMilliseconds);
}

void KSystem::resetMainThreadTaskPump()
{
    TaskQueueState& s = state();
    s.pumpThreadRecorded.store(false);
    s.pumpThread.store(std::thread::id{});
    s.budget.store(kFirstBudget);
    Opal::RunnableTaskQueue::ClearBudgetRanOut();
}
