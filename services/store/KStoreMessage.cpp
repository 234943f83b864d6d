/*
 * Carries store messages between threads: every operation takes the same lock for its whole step.
 */
#include "services/store/KStoreMessage.h"

void KStoreMessageQueue::Push(const KStoreMessage& message)
{
    KSysLockGuard guard(&m_lock);
    m_messages.push_back(message);
}

bool KStoreMessageQueue::TakeFront(KStoreMessage& out)
{
    KSysLockGuard guard(&m_lock);
    if (m_messages.empty())
        return false;
    out = m_messages.front();
    m_messages.pop_front();
    return true;
}

bool KStoreMessageQueue::IsEmpty()
{
    KSysLockGuard guard(&m_lock);
    return m_messages.empty();
}

void KStoreMessageQueue::Clear()
{
    // The swap empties the queue under the lock, and the old messages are destroyed after the
    // inner block, when the lock is free again.
    std::deque<KStoreMessage> dropped;
    {
        KSysLockGuard guard(&m_lock);
        dropped.swap(m_messages);
    }
}
