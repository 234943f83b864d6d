/*
 * Executes queued work items, either in the background in steps driven by Process, or blocking on
 * the calling thread with helpers. In the background an item goes from m_pending to a worker,
 * returns through the Link on the main thread, waits in m_completed for its finish callback and is
 * deleted by way of m_trash. A blocking run takes the pending items in passes and finishes them in
 * queue order. Tasks share ownership of the Link and never touch the loader, so they may outlive
 * it. Where several of the loader's locks are held together, they are taken in the order queue,
 * completed, trash, state.
 */
#include "sources/opal/Threads/Loader.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/threads/RunnableTask.h"
#include "engine/threads/TaskQueues.h"
#include "sources/opal/Threads/LoaderGlobals.h"
#include "sources/opal/Threads/LoaderLink.h"
#include "sources/opal/Threads/UploadPacing.h"
#include "sources/opal/core/Log.h"

namespace OpalThreads {

namespace {

// Asks the item whether the loader may delete it; an exception is told to
// the item and counts as no.
bool MayDelete(IWorkItem* item)
{
    try {
        // OnPreDestroyCallback is asked only when the item wants automatic deletion; false from
        // either leaves the item undeleted.
        return item->GetAutoDestoryWorkItem() && item->OnPreDestroyCallback();
    } catch (...) {
        item->OnCallbackException("OnPreDestroyCallback()", true);
        throw;
    }
}

template <typename Call>
void CallItem(IWorkItem* item, const char* name, Call call)
{
    // The item hears of the exception first, then the caller gets it. The flag is true where the
    // exception is passed on and false where ExecuteOnWorker swallows it.
    try {
        call();
    } catch (...) {
        item->OnCallbackException(name, true);
        throw;
    }
}

// What finishing the item hands to the drawing thread to upload; a
// canceled or failed item uploads nothing.
int64_t UploadPixels(const IWorkItem* item)
{
    const int32_t state = item->GetState();
    if (state == kWorkItemCanceled || state == kWorkItemFailed)
        return 0;
    // An item of another type counts as 0 pixels.
    const auto* uploading = dynamic_cast<const UploadingWorkItem*>(item);
    return uploading != nullptr ? uploading->GetUploadPixels() : 0;
}

// The background half of a dispatched item.
void ExecuteOnWorker(IWorkItem* item)
{
    // A skipped item keeps its state. The task body still takes it out of executing, so
    // DetachInFlight does not wait for it forever.
    if (IsAppShuttingDown())
        return;
    item->SetState(kWorkItemExecuting);
    bool ok = false;
    try {
        ok = item->Execute();
    } catch (const std::exception& e) {
        // A worker cannot pass an exception on: the item fails instead.
        item->OnCallbackException("Execute", false);
        Opal::LogPrintf("ERROR: OpalThreads::Loader: Execute throws exception: %s", e.what());
    } catch (...) {
        item->OnCallbackException("Execute", false);
        Opal::LogString("ERROR: OpalThreads::Loader: Execute throws exception");
    }
    item->SetState(ok ? kWorkItemDone : kWorkItemFailed);
}

}  // namespace

Loader::Loader() : m_link(std::make_shared<Link>())
{
    // Flags only once the loader is whole: a broadcast on another thread
    // must never reach a half-built listener.
    AddEventFlags(kSystemEvents);
}

Loader::~Loader()
{
    {
        // The scope releases the state lock before Cancel takes the queue lock, which comes
        // earlier in the lock order.
        KSysLockGuard state(&m_stateLock);
        m_stopped = true;
    }
    Cancel();
    DetachInFlight();
    KSysLockGuard trash(&m_trashLock);
    EmptyTrash();
}

void Loader::DetachInFlight()
{
    std::unique_lock<std::mutex> guard(m_link->lock);
    for (IWorkItem* item : m_link->inFlight)
        item->Cancel();
    // Waits for executing and not for inFlight: the latter is emptied by main-thread
    // continuations, which may be unable to run while this thread blocks.
    m_link->idle.wait(guard, [this] { return m_link->executing.empty(); });
    // An item enters returned or dropped only on leaving inFlight, so no pointer is gathered
    // twice. Once inFlight is cleared, a late continuation erases nothing and leaves the item
    // alone.
    std::vector<IWorkItem*> owned(m_link->inFlight.begin(), m_link->inFlight.end());
    owned.insert(owned.end(), m_link->returned.begin(), m_link->returned.end());
    owned.insert(owned.end(), m_link->dropped.begin(), m_link->dropped.end());
    m_link->inFlight.clear();
    m_link->returned.clear();
    m_link->dropped.clear();
    // Released first, so that the items' callbacks and destructors run without the link lock.
    guard.unlock();
    for (IWorkItem* item : owned)
        if (MayDelete(item))
            delete item;
}

bool Loader::AddWorkItem(IWorkItem* item)
{
    // False leaves the item with the caller. Adding does not start a run, though one in progress
    // picks the item up.
    if (item == nullptr || IsAppShuttingDown())
        return false;
    KSysLockGuard queue(&m_queueLock);
    KSysLockGuard state(&m_stateLock);
    m_pending.append(item);
    return true;
}

void Loader::SetListener(LoaderListener* listener)
{
    KSysLockGuard state(&m_stateLock);
    m_listener = listener;
}

void Loader::Run(bool blocking)
{
    if (blocking)
        ExecuteBlocking();
    else
        BeginBackgroundRun();
}

KString Loader::GetLastError()
{
    KSysLockGuard state(&m_stateLock);
    return m_lastError;
}

int Loader::GetPendingCount()
{
    KSysLockGuard queue(&m_queueLock);
    return m_pending.getCount();
}

int Loader::GetInFlightCount()
{
    std::lock_guard<std::mutex> guard(m_link->lock);
    return static_cast<int>(m_link->inFlight.size());
}

int Loader::GetCompletedCount()
{
    KSysLockGuard completed(&m_completedLock);
    return m_completed.getCount();
}

bool Loader::IsStopped()
{
    KSysLockGuard state(&m_stateLock);
    return m_stopped;
}

void Loader::BeginBackgroundRun()
{
    {
        KSysLockGuard queue(&m_queueLock);
        KSysLockGuard state(&m_stateLock);
        m_lastError.clear();
        if (m_listener != nullptr)
            m_listener->OnLoadStarted();
        // Counts items still in flight from before as well: 2 in flight and 5 pending give a total
        // of 7.
        m_total = m_inFlight + m_pending.getCount();
        m_stopped = false;
    }
    KSysLockGuard queue(&m_queueLock);
    KSysLockGuard state(&m_stateLock);
    m_stopped = false;
    // The flag keeps the update events from being added again by a second run.
    if (!m_updating) {
        m_updating = true;
        AddEventFlags(kUpdateEvents);
    }
}

// The items of one blocking pass execute on the calling thread and on the
// background workers together: each takes the next item not yet taken, so
// the caller never waits for a worker that has not started. The caller
// waits until every taken item has executed; a helper task that starts
// later finds nothing left and touches only this shared state.
struct Loader::BlockingBatch {
    explicit BlockingBatch(std::vector<IWorkItem*> batch)
        : items(std::move(batch)), ok(items.size(), 0), failures(items.size())
    {}

    // Executes items until none is left to take.
    void Drain()
    {
        for (;;) {
            // Hands each index to one thread; a thread that draws an index past the end has no
            // more to do.
            const std::size_t i = next.fetch_add(1);
            if (i >= items.size())
                return;
            IWorkItem* item = items[i];
            item->SetState(kWorkItemExecuting);
            try {
                ok[i] = item->Execute() ? 1 : 0;
            } catch (...) {
                // Kept for the calling thread to rethrow. The item still counts as executed below,
                // or WaitForAll would never return.
                failures[i] = std::current_exception();
            }
            std::lock_guard<std::mutex> guard(lock);
            // Counted under the lock, so the waiting thread cannot miss the change between its
            // test and its sleep.
            if (++executed == items.size())
                allExecuted.notify_all();
        }
    }

    void WaitForAll()
    {
        std::unique_lock<std::mutex> guard(lock);
        allExecuted.wait(guard, [this] { return executed == items.size(); });
    }

    // Must stay declared before ok and failures: members are initialized in this order, and those
    // two take their size from it.
    std::vector<IWorkItem*> items;
    // Elements are char because vector<bool> packs bits, and threads writing neighbouring results
    // would race.
    std::vector<char> ok;
    std::vector<std::exception_ptr> failures;
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::condition_variable allExecuted;
    std::size_t executed = 0;
};

std::vector<IWorkItem*> Loader::TakePendingForBlocking()
{
    std::vector<IWorkItem*> batch;
    KSysLockGuard queue(&m_queueLock);
    KSysLockGuard state(&m_stateLock);
    // A stopped loader yields an empty batch, which ends the blocking run.
    while (IWorkItem* item = m_stopped ? nullptr : m_pending.getFirst()) {
        m_pending.remove(item);
        batch.push_back(item);
    }
    return batch;
}

void Loader::ExecuteBlocking()
{
    {
        KSysLockGuard state(&m_stateLock);
        m_stopped = false;
        // Each run reports its own failures only.
        m_lastError.clear();
    }
    // Items of the pass not yet finished, in queue order; on an exception
    // the first of them goes to the trash and the rest are finished as
    // canceled.
    std::vector<IWorkItem*> unfinished;
    try {
        // Finishing an item may queue more: they form the next pass.
        while (!IsAppShuttingDown()) {
            unfinished = TakePendingForBlocking();
            if (unfinished.empty())
                break;
            // These callbacks run on the calling thread, for the whole pass, before any of its
            // items executes.
            for (IWorkItem* item : unfinished)
                CallItem(item, "OnPreExecuteCallback", [item] { item->OnPreExecuteCallback(); });
            auto batch = std::make_shared<BlockingBatch>(unfinished);
            // Workers help only while the queues run (not during a reboot's
            // rebuild, nor in a program without them).
            if (batch->items.size() > 1 && KSystem::areTaskQueuesStarted()) {
                // One helper fewer than items, as the caller drains too: 4 items post 3 tasks.
                // Each task holds the batch through its shared pointer, so a late one still finds
                // it alive.
                for (std::size_t helper = 1; helper < batch->items.size(); ++helper)
                    KSystem::postBackgroundTask(
                        Opal::MakeTask([batch] { batch->Drain(); }, Opal::RunnableTaskBase::kBackground));
            }
            batch->Drain();
            batch->WaitForAll();
            // Read after execution and before the first finish, so a later difference means that
            // Cancel ran during this loop.
            const int cancels = CancelCount();
            while (!unfinished.empty()) {
                IWorkItem* item = unfinished.front();
                // The list shrinks from the front: with 5 items and 3 left, the front one has
                // index 2.
                const std::size_t i = batch->items.size() - unfinished.size();
                if (batch->failures[i]) {
                    item->OnCallbackException("Execute", true);
                    std::rethrow_exception(batch->failures[i]);
                }
                if (CancelCount() != cancels) {
                    // A listener canceled the run: what it had not finished
                    // is dropped as Cancel drops pending items.
                    CallItem(item, "Cancel", [item] { item->Cancel(); });
                    CallItem(item, "OnCanceledCallback", [item] { item->OnCanceledCallback(); });
                    KSysLockGuard trash(&m_trashLock);
                    m_trash.append(item);
                } else {
                    FinishBlocking(item, batch->ok[i] != 0);
                }
                // Removed only after it is finished, so that on an exception the handler below
                // finds the failing item at the front.
                unfinished.erase(unfinished.begin());
            }
        }
    } catch (...) {
        Opal::LogString(
            "OpalThreads::Loader::ExecuteBlocking() throws exception when processing jobs in Blocking Manner.");
        if (!unfinished.empty()) {
            KSysLockGuard trash(&m_trashLock);
            m_trash.append(unfinished.front());
            for (std::size_t i = 1; i < unfinished.size(); ++i) {
                unfinished[i]->OnCanceledCallback();
                m_trash.append(unfinished[i]);
            }
        }
        KSysLockGuard state(&m_stateLock);
        m_stopped = true;
        throw;
    }
    KSysLockGuard state(&m_stateLock);
    m_stopped = true;
}

void Loader::FinishBlocking(IWorkItem* item, bool ok)
{
    if (!ok) {
        const KString description = item->GetDescription();
        LoaderListener* listener = nullptr;
        {
            KSysLockGuard state(&m_stateLock);
            m_lastError = description;
            listener = m_listener;
        }
        // Called without the state lock, on the pointer copied under it.
        if (listener != nullptr)
            listener->OnLoadError(description);
    }
    // An item whose Execute returned false also gets OnFinishedCallBack here, while FinishItem
    // calls no callback for a failed one. The state is read back to tell canceled items apart.
    item->SetState(kWorkItemDone);
    if (item->GetState() == kWorkItemCanceled)
        CallItem(item, "OnCanceledCallback", [item] { item->OnCanceledCallback(); });
    else
        CallItem(item, "OnFinishedCallBack", [item] { item->OnFinishedCallBack(); });
    if (MayDelete(item))
        delete item;
}

void Loader::Process()
{
    // The four locks are held for the whole step, so callbacks and listener calls made from here
    // run under them.
    KSysLockGuard queue(&m_queueLock);
    KSysLockGuard completed(&m_completedLock);
    KSysLockGuard trash(&m_trashLock);
    KSysLockGuard state(&m_stateLock);
    CollectReturned();
    try {
        Dispatch();
    } catch (...) {
        Opal::LogString("STPManager::Process() throws exception when dispatching jobs to BG queues.");
        throw;
    }
    const int budget = GetFinishBudget();
    // Times the finishing alone. The unsigned difference stays right when the clock wraps: from
    // 0xFFFFFFF0 to 0x10 is 0x20.
    const uint32_t start = ReadFinishClock();
    const int finished = FinishCompleted();
    AdjustFinishBudget(budget, finished, ReadFinishClock() - start);
    CompleteRun();
    // Comes last, so items are deleted after their finish callbacks and the listener's reports.
    EmptyTrash();
}

void Loader::Dispatch()
{
    if (m_stopped || m_pending.getCount() + m_inFlight == 0)
        return;
    // Takes the first item anew each round, so items queued by a pre-execute callback go out in
    // the same step.
    while (IWorkItem* item = m_pending.getFirst()) {
        if (IsAppShuttingDown() || m_stopped)
            break;
        m_pending.remove(item);
        // Lowered in CollectReturned and not when the worker ends, so CompleteRun cannot close the
        // run while an item is still on its way back.
        ++m_inFlight;
        DispatchItem(item);
    }
}

void Loader::DispatchItem(IWorkItem* item)
{
    CallItem(item, "OnPreExecuteCallback", [item] { item->OnPreExecuteCallback(); });
    std::shared_ptr<Link> link = m_link;
    {
        std::lock_guard<std::mutex> guard(link->lock);
        // Registered before the task is posted, as the worker could otherwise finish before the
        // item is listed.
        link->inFlight.insert(item);
        link->executing.insert(item);
    }
    auto* work = Opal::MakeTask(
        [link, item] {
            ExecuteOnWorker(item);
            std::lock_guard<std::mutex> guard(link->lock);
            link->executing.erase(item);
            link->idle.notify_all();
        },
        Opal::RunnableTaskBase::kBackground);
    auto* finish = Opal::MakeContinuation(
        work,
        [link, item] {
            std::lock_guard<std::mutex> guard(link->lock);
            // Nothing to erase means that DetachInFlight has taken the item over and may have
            // deleted it, so the pointer is not used.
            if (link->inFlight.erase(item) != 0)
                link->returned.push_back(item);
        },
        Opal::RunnableTaskBase::kMainThread);
    // Either half may be dropped unrun by a queue that shuts down.
    auto dropped = [link, item] {
        std::lock_guard<std::mutex> guard(link->lock);
        // The erase results make this fit both halves and harmless when run twice. If the work ran
        // and just the continuation is dropped, only the inFlight part acts.
        if (link->executing.erase(item) != 0)
            link->idle.notify_all();
        if (link->inFlight.erase(item) != 0)
            link->dropped.push_back(item);
    };
    // Both callbacks are set before posting, so a queue that drops the task at once still reports
    // the item.
    work->SetCancelCallback(dropped);
    finish->SetCancelCallback(dropped);
    KSystem::postBackgroundTask(work);
}

void Loader::CollectReturned()
{
    std::vector<IWorkItem*> returned;
    std::vector<IWorkItem*> dropped;
    {
        std::lock_guard<std::mutex> guard(m_link->lock);
        // Swapped out so that the link lock is not held while items and the listener are called
        // below.
        returned.swap(m_link->returned);
        dropped.swap(m_link->dropped);
    }
    // Dropped items get neither a finish nor a cancel callback; they go straight to the trash.
    for (IWorkItem* item : dropped) {
        m_trash.append(item);
        --m_inFlight;
    }
    for (IWorkItem* item : returned) {
        --m_inFlight;
        m_completed.append(item);
        // The failure is told to the listener here; FinishItem later adds no callback for it.
        if (item->GetState() == kWorkItemFailed) {
            m_lastError = item->GetDescription();
            if (m_listener != nullptr)
                m_listener->OnLoadError(m_lastError);
        }
    }
}

int Loader::FinishCompleted()
{
    const int budget = GetFinishBudget();
    int finished = 0;
    while (finished < budget) {
        IWorkItem* item = m_completed.getFirst();
        if (item == nullptr)
            break;
        // Asked before the item is removed, so a refused one stays first in line for a later step.
        if (!TakeUploadAllowance(UploadWeight(UploadPixels(item))))
            break;  // the frame's uploads are full: a later frame goes on
        // Off the list before its callback, so a Cancel made from there does not handle it a
        // second time.
        m_completed.remove(item);
        FinishItem(item);
        ++finished;
        ReportProgress();
    }
    return finished;
}

void Loader::FinishItem(IWorkItem* item)
{
    const int32_t state = item->GetState();
    if (state == kWorkItemCanceled)
        CallItem(item, "OnCanceledCallback", [item] { item->OnCanceledCallback(); });
    else if (state != kWorkItemFailed)
        CallItem(item, "OnFinishedCallBack", [item] { item->OnFinishedCallBack(); });
    TrashOrRelease(item);
}

void Loader::TrashOrRelease(IWorkItem* item)
{
    bool autoDestroy = false;
    CallItem(item, "GetAutoDestoryWorkItem()", [item, &autoDestroy] { autoDestroy = item->GetAutoDestoryWorkItem(); });
    // An item that is not to be deleted is let go here: the loader keeps no pointer to it.
    // EmptyTrash asks MayDelete again, so OnPreDestroyCallback must bear being called twice.
    if (autoDestroy && MayDelete(item))
        m_trash.append(item);
}

void Loader::ReportProgress()
{
    if (m_listener == nullptr)
        return;
    if (m_total == 0) {
        m_listener->OnLoadProgress(1.0f);
        return;
    }
    const int remaining = m_inFlight + m_pending.getCount() + m_completed.getCount();
    // Items added during a run raise the total and keep the fraction from going negative: total 4
    // with 6 remaining becomes 6 and reports 0, while 3 remaining of 4 reports 0.25.
    if (remaining > m_total)
        m_total = remaining;
    m_listener->OnLoadProgress(static_cast<float>(m_total - remaining) / static_cast<float>(m_total));
}

void Loader::CompleteRun()
{
    if (m_stopped || m_pending.getCount() != 0 || m_inFlight != 0 || m_completed.getCount() != 0)
        return;
    // Set before the listener is told, so the end is reported once, and a Run started from
    // OnLoadFinished can clear it again with lasting effect.
    m_stopped = true;
    if (m_listener != nullptr) {
        m_listener->OnLoadProgress(1.0f);
        m_listener->OnLoadFinished();
    }
}

void Loader::EmptyTrash()
{
    // Removed before the question, so an item that refuses is let go and the loop still ends.
    while (IWorkItem* item = m_trash.getFirst()) {
        m_trash.remove(item);
        if (MayDelete(item))
            delete item;
    }
}

int Loader::CancelCount()
{
    KSysLockGuard queue(&m_queueLock);
    return m_cancels;
}

void Loader::Cancel()
{
    KSysLockGuard queue(&m_queueLock);
    KSysLockGuard completed(&m_completedLock);
    KSysLockGuard trash(&m_trashLock);
    // Lets a blocking run notice the cancel between two items. Items in flight are not touched
    // here; they come back through CollectReturned.
    ++m_cancels;
    while (IWorkItem* item = m_pending.getFirst()) {
        m_pending.remove(item);
        CallItem(item, "Cancel", [item] { item->Cancel(); });
        CallItem(item, "OnCanceledCallback", [item] { item->OnCanceledCallback(); });
        m_trash.append(item);
    }
    // These have already executed, so they get the callback without a call to Cancel.
    while (IWorkItem* item = m_completed.getFirst()) {
        m_completed.remove(item);
        CallItem(item, "OnCanceledCallback", [item] { item->OnCanceledCallback(); });
        TrashOrRelease(item);
    }
}

}  // namespace OpalThreads
