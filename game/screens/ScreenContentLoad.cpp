#include "game/screens/ScreenContentLoad.h"

#include <atomic>
#include <mutex>

#include "engine/system/VeltraAssert.h"
#include "engine/threads/RunnableTask.h"
#include "engine/threads/TaskQueues.h"
#include "sources/opal/shell/UpdateFrameScope.h"

// What the step, the follow-on and the owner share. The worker holds the
// lock for the whole step; the owner takes it to wait for a running step
// and to cut the load off.
struct ScreenContentLoad::Ticket {
    std::mutex lock;
    ScreenContentLoad* owner = nullptr;  // null once taken over or stopped
    bool done = false;                   // the step ran
    // The queue refused or dropped the step; read without the lock, which
    // a running step holds.
    std::atomic<bool> cancelled{false};
    std::function<void()> step;
    std::function<void()> then;
};

ScreenContentLoad::~ScreenContentLoad()
{
    Stop();
}

bool ScreenContentLoad::Start(std::function<void()> step, std::function<void()> then)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a screen's content load is started on the update thread only");
    Stop();
    if (!KSystem::areTaskQueuesStarted())
        return false;
    auto ticket = std::make_shared<Ticket>();
    ticket->owner = this;
    ticket->step = std::move(step);
    ticket->then = std::move(then);
    m_ticket = ticket;
    auto* work = Opal::MakeTask(
        [ticket] {
            std::lock_guard<std::mutex> guard(ticket->lock);
            if (ticket->owner == nullptr || ticket->done)
                return;
            const Opal::PrivateTreeScope building;
            ticket->step();
            ticket->done = true;
        },
        Opal::RunnableTaskBase::kAnyThread);
    work->SetCancelCallback([ticket] { ticket->cancelled = true; });
    auto* followOn = Opal::MakeContinuation(
        work,
        [ticket] {
            ScreenContentLoad* owner = nullptr;
            {
                std::lock_guard<std::mutex> guard(ticket->lock);
                owner = ticket->done ? ticket->owner : nullptr;
                ticket->owner = nullptr;
            }
            if (owner == nullptr)
                return;
            owner->m_ticket.reset();
            ticket->then();
        },
        Opal::RunnableTaskBase::kMainThread);
    (void)followOn;
    KSystem::postBackgroundTask(work);
    if (ticket->cancelled) {
        Stop();
        return false;
    }
    return true;
}

bool ScreenContentLoad::TakeOver()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a screen's content load is taken over on the update thread only");
    if (!m_ticket)
        return false;
    bool done = false;
    {
        // A running step holds the lock: this waits for it. Marked done, a
        // queued step does nothing when it runs, and the follow-on finds no
        // owner.
        std::lock_guard<std::mutex> guard(m_ticket->lock);
        done = m_ticket->done;
        m_ticket->done = true;
        m_ticket->owner = nullptr;
    }
    m_ticket.reset();
    return done;
}

void ScreenContentLoad::Stop()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a screen's content load is stopped on the update thread only");
    if (!m_ticket)
        return;
    {
        std::lock_guard<std::mutex> guard(m_ticket->lock);
        m_ticket->owner = nullptr;
    }
    m_ticket.reset();
}
