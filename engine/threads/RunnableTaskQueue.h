#pragma once

#include <cstddef>
#include <deque>

#include "engine/threads/KSysLock.h"
#include "engine/threads/RunnableTask.h"

namespace Opal {

// A first-in first-out queue of task chains. It accepts tasks only after
// `SetAccepting(true)`; a task pushed while it does not is cancelled at once.
// Not thread-safe by itself (see ConcurrentRunnableTaskQueue).
class RunnableTaskQueue {
public:
    RunnableTaskQueue() = default;
    virtual ~RunnableTaskQueue();
    RunnableTaskQueue(const RunnableTaskQueue&) = delete;
    RunnableTaskQueue& operator=(const RunnableTaskQueue&) = delete;

    // Cancels every queued chain, front first: its head's cancel callback,
    // then the chain is deleted.
    virtual void CancelAll();
    // Runs queued chains while the budget, decremented before each, stays
    // above 0: a budget of N runs at most N - 1 chains. Sets the budget-ran-out
    // flag when it stopped with chains still queued, clears it otherwise.
    // An exception from a task ends the call (the chain that threw is deleted,
    // the rest stay queued, the flag is unchanged) and reaches the caller.
    virtual void RunSome(int budget);
    virtual bool IsEmpty();
    // Appends the head of the task's chain; a null task is ignored.
    virtual void Push(RunnableTaskBase* task);

    virtual void SetAccepting(bool accepting);
    virtual bool IsAccepting();
    virtual std::size_t Count();
    // Removes and returns the front chain; null when empty.
    virtual RunnableTaskBase* PopFront();

    // Whether the latest `RunSome` stopped because its budget ran out.
    static bool BudgetRanOut();
    static void ClearBudgetRanOut();

    // Deletes a chain that will not run, after the task's cancel callback.
    static void Discard(RunnableTaskBase* task);

protected:
    std::deque<RunnableTaskBase*> m_tasks;
    bool m_accepting = false;
};

}  // namespace Opal

// A task queue whose every operation runs under its own re-entrant lock, so a
// task run by `RunSome` may push to the same queue. `RunSome` holds the lock
// only to take each chain, never while the chain runs.
class ConcurrentRunnableTaskQueue : public Opal::RunnableTaskQueue {
public:
    void CancelAll() override;
    void RunSome(int budget) override;
    bool IsEmpty() override;
    void Push(Opal::RunnableTaskBase* task) override;
    void SetAccepting(bool accepting) override;
    bool IsAccepting() override;
    std::size_t Count() override;
    Opal::RunnableTaskBase* PopFront() override;

protected:
    KSysLock m_lock;
};
