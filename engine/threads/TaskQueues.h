#pragma once

#include <cstdint>

namespace Opal {
class RunnableTaskBase;
}

// The two process-wide task queues: the main-thread queue, pumped a budget of
// tasks at a time from every logic step, and the background queue, drained by
// the background workers.
namespace KSystem {

// Queues a chain (its head) for the main thread; null is ignored. Both queues
// accept tasks from their first use on, so a task posted before
// startTaskQueues waits for it; after stopTaskQueues a queue cancels every
// chain posted to it at once.
void postMainThreadTask(Opal::RunnableTaskBase* task);
// Queues a chain for the background workers and wakes them all.
void postBackgroundTask(Opal::RunnableTaskBase* task);

// Runs a budget of main-thread tasks; called once per logic step. The budget
// starts at 2 and runs at most budget - 1 tasks: it doubles after a step
// that ran out of budget within 2 ms, and falls back to 2 after a step of
// 3 ms or more (kept within 2..256).
void pumpMainThreadTasks();
// On a background task worker: always false. Elsewhere: true until the
// first pump, then whether the caller is the pumping thread.
bool isMainThread();
// Records the calling thread as the pumping thread (isMainThread stays true
// everywhere until the first pump).
void setMainThread();

// Starts the background workers (they take what was queued before), then lets
// the main-thread queue accept tasks again after a stop.
void startTaskQueues();
// Both queues stop accepting and cancel their tasks; the workers are asked to
// stop without waiting.
void stopTaskQueues();
// stopTaskQueues, then releases the workers (each is stopped and joined).
void finishTaskQueues();
// True from startTaskQueues to the next stop: someone pumps the main-thread
// queue and workers drain the background queue.
bool areTaskQueuesStarted();

// The current main-thread budget.
int getMainThreadTaskBudget();
// Replaces the millisecond clock the pump measures with (null restores the
// monotonic clock); tests use it to script step durations.
void setTaskPumpClock(uint32_t (*clock)());
// Forgets the pumping thread and resets the budget, as at process start.
void resetMainThreadTaskPump();

}  // namespace KSystem
