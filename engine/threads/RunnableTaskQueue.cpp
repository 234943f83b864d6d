/*
 * Keeps task chains as raw owning pointers to their heads in a deque, oldest first. Push adds at
 * the back while the queue accepts and discards the chain otherwise; RunSome takes chains from the
 * front until the queue is empty or the budget is spent. The concurrent queue reuses these base
 * methods and puts its lock around them, except that its RunSome has its own loop so that chains
 * run unlocked.
 */
#include "engine/threads/RunnableTaskQueue.h"

#include <atomic>
#include <memory>

namespace Opal {

namespace {
// One flag for the whole process, not one per queue: a RunSome on any queue overwrites what
// another left here, so read it right after the call it should describe.
std::atomic<bool> g_budgetRanOut{false};
}

RunnableTaskQueue::~RunnableTaskQueue()
{
    // Each entry is a chain's head, so one delete frees the whole chain. Unlike CancelAll, this
    // calls no cancel callbacks.
    for (RunnableTaskBase* task : m_tasks)
        delete task;
}

bool RunnableTaskQueue::BudgetRanOut()
{
    return g_budgetRanOut.load();
}

void RunnableTaskQueue::ClearBudgetRanOut()
{
    g_budgetRanOut.store(false);
}

void RunnableTaskQueue::Discard(RunnableTaskBase* task)
{
    task->CallCancelCallback();
    // Delete from the head: a task posted from the middle of its chain must
    // not leave the tasks before it pointing at a deleted task.
    delete task->GetHead();
}

void RunnableTaskQueue::CancelAll()
{
    while (!m_tasks.empty()) {
        RunnableTaskBase* task = m_tasks.front();
        // Popped before the discard, so a cancel callback never finds its own chain still queued.
        // A chain that the callback pushes while the queue accepts is cancelled by this same loop.
        m_tasks.pop_front();
        Discard(task);
    }
}

void RunnableTaskQueue::RunSome(int budget)
{
    for (;;) {
        // Emptiness is tested before the budget: with a budget of 3, two queued chains both run
        // and the flag is cleared, while of five chains two run, three stay and the flag is set.
        if (m_tasks.empty()) {
            g_budgetRanOut.store(false);
            return;
        }
        if (--budget <= 0) {
            g_budgetRanOut.store(true);
            return;
        }
        // Owned from here on, so the chain is deleted after it ran and also when Execute throws.
        std::unique_ptr<RunnableTaskBase> task(m_tasks.front());
        m_tasks.pop_front();
        task->Execute();
    }
}

bool RunnableTaskQueue::IsEmpty()
{
    return m_tasks.empty();
}

void RunnableTaskQueue::Push(RunnableTaskBase* task)
{
    if (!task)
        return;
    if (m_accepting)
        m_tasks.push_back(task->GetHead());
    else
        Discard(task);
}

void RunnableTaskQueue::SetAccepting(bool accepting)
{
    m_accepting = accepting;
}

bool RunnableTaskQueue::IsAccepting()
{
    return m_accepting;
}

std::size_t RunnableTaskQueue::Count()
{
    return m_tasks.size();
}

RunnableTaskBase* RunnableTaskQueue::PopFront()
{
    if (m_tasks.empty())
        return nullptr;
    // Ownership passes to the caller, who must run or discard the chain and delete it.
    RunnableTaskBase* task = m_tasks.front();
    m_tasks.pop_front();
    return task;
}

}  // namespace Opal

void ConcurrentRunnableTaskQueue::CancelAll()
{
    // Held while the cancel callbacks run; they may use this queue again only because the lock is
    // re-entrant.
    KSysLockGuard guard(&m_lock);
    RunnableTaskQueue::CancelAll();
}

void ConcurrentRunnableTaskQueue::RunSome(int budget)
{
    // Each chain is taken under the lock and run outside it: a task may take
    // a lock (a loader's) whose holder posts to this queue meanwhile.
    for (;;) {
        // Declared outside the locked block so that the chain is both run and deleted after the
        // lock is released.
        std::unique_ptr<Opal::RunnableTaskBase> task;
        {
            // The empty test and the pop share one locked section, so no other thread can take the
            // last chain in between and leave a null task to execute.
            KSysLockGuard guard(&m_lock);
            if (RunnableTaskQueue::IsEmpty()) {
                Opal::g_budgetRanOut.store(false);
                return;
            }
            if (--budget <= 0) {
                Opal::g_budgetRanOut.store(true);
                return;
            }
            task.reset(RunnableTaskQueue::PopFront());
        }
        task->Execute();
    }
}

bool ConcurrentRunnableTaskQueue::IsEmpty()
{
    KSysLockGuard guard(&m_lock);
    return RunnableTaskQueue::IsEmpty();
}

void ConcurrentRunnableTaskQueue::Push(Opal::RunnableTaskBase* task)
{
    KSysLockGuard guard(&m_lock);
    RunnableTaskQueue::Push(task);
}

void ConcurrentRunnableTaskQueue::SetAccepting(bool accepting)
{
    KSysLockGuard guard(&m_lock);
    RunnableTaskQueue::SetAccepting(accepting);
}

bool ConcurrentRunnableTaskQueue::IsAccepting()
{
    KSysLockGuard guard(&m_lock);
    return RunnableTaskQueue::IsAccepting();
}

std::size_t ConcurrentRunnableTaskQueue::Count()
{
    KSysLockGuard guard(&m_lock);
    return RunnableTaskQueue::Count();
}

Opal::RunnableTaskBase* ConcurrentRunnableTaskQueue::PopFront()
{
    KSysLockGuard guard(&m_lock);
    return RunnableTaskQueue::PopFront();
}
