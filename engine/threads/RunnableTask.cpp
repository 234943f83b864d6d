#include "engine/threads/RunnableTask.h"

#include "engine/threads/TaskQueues.h"

namespace Opal {

RunnableTaskBase::~RunnableTaskBase()
{
    // Delete the rest of the chain one task at a time (no recursion as deep
    // as the chain is long): each task is cut off before it is deleted.
    RunnableTaskBase* task = m_next;
    m_next = nullptr;
    while (task) {
        RunnableTaskBase* following = task->m_next;
        task->m_next = nullptr;
        task->m_previous = nullptr;
        delete task;
        task = following;
    }
}

RunnableTaskBase* RunnableTaskBase::GetHead()
{
    RunnableTaskBase* task = this;
    while (task->m_previous)
        task = task->m_previous;
    return task;
}

RunnableTaskBase* RunnableTaskBase::SetNext(RunnableTaskBase* next)
{
    if (m_next)
        m_next->m_previous = nullptr;
    m_next = next;
    if (next) {
        if (next->m_previous && next->m_previous != this)
            next->m_previous->m_next = nullptr;
        next->m_previous = this;
    }
    return next;
}

void RunnableTaskBase::CallCancelCallback()
{
    if (m_cancelCallback)
        m_cancelCallback();
}

void RunnableTaskBase::Execute()
{
    RunnableTaskBase* current = this;
    current->Run();
    while (RunnableTaskBase* next = current->GetNext()) {
        const int kind = next->GetQueueKind();
        if ((kind == kMainThread || kind == kBackground) && kind != current->GetQueueKind()) {
            current->DetachNext();
            next->DetachPrevious();
            if (kind == kMainThread)
                KSystem::postMainThreadTask(next);
            else
                KSystem::postBackgroundTask(next);
            return;
        }
        current = next;
        current->Run();
    }
}

}  // namespace Opal
