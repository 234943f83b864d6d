#pragma once

// Runs units of loading work (OpalThreads::IWorkItem) for one owner, every
// `Opal::Library` having one. Items queue while documents are read and run
// when the owner asks: all at once on the calling thread (blocking), or in
// the background, where each item's Execute runs on a background task worker
// and everything else (callbacks, progress, completion, deletion) runs on the
// logic thread in Process, once per fixed logic step.
//
// Locks, always taken in this order: queue, completed, trash, state. They are
// re-entrant, so a listener may cancel from inside Process.
//
// A dispatched item's chain runs Execute on a worker and then hands the item
// back on the logic thread; the loader's next pass collects it, reports a
// failure and finishes it.
//
// The loader may be destroyed while items are in flight: its destructor
// cancels them, waits until no worker runs one any more, and deletes them;
// the hand-back halves still queued for the logic thread then find nothing to
// do. It must not be destroyed from inside one of its own notifications.

#include <memory>
#include <vector>

#include "engine/system/KList.h"
#include "engine/threads/IWorkItem.h"
#include "engine/threads/KSysLock.h"
#include "sources/opal/Threads/LoaderListener.h"
#include "sources/opal/shell/EventListener.h"

namespace OpalThreads {

class Loader : public Opal::EventListener {
public:
    // Stopped, no listener; registered for the application's shutdown event.
    Loader();
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;
    ~Loader() override;

    // Appends to the pending items and takes ownership; false (the caller
    // keeps the item) for null or while the application is shutting down.
    [[nodiscard]] bool AddWorkItem(IWorkItem* item);
    void SetListener(LoaderListener* listener);
    // Blocking: runs every pending item now and returns when all are
    // finished. Their Execute runs on the calling thread, helped by the
    // background workers while the task queues run; the rest (failures,
    // finishing, deletion) follows on the calling thread in queue order.
    // Otherwise begins a background run that Process drives.
    void Run(bool blocking);
    // The description of the last failed item.
    KString GetLastError();
    // Drops the pending items and discards the completed ones; items in
    // flight come back and are finished normally.
    void Cancel();
    // One pass: dispatch pending items, finish completed ones within the
    // finishing budget and the frame's upload allowance (UploadPacing.h),
    // report completion, empty the trash.
    void Process();

    // Opal::EventListener.
    void Update() override { Process(); }
    void Shutdown() override { Cancel(); }

    int GetPendingCount();
    // Dispatched items not yet handed back by their chains.
    int GetInFlightCount();
    int GetCompletedCount();
    bool IsStopped();

private:
    struct Link;
    struct BlockingBatch;

    void BeginBackgroundRun();
    void ExecuteBlocking();
    std::vector<IWorkItem*> TakePendingForBlocking();
    void FinishBlocking(IWorkItem* item, bool ok);
    // How many times Cancel has run.
    int CancelCount();
    void Dispatch();
    void DispatchItem(IWorkItem* item);
    int FinishCompleted();
    void FinishItem(IWorkItem* item);
    void ReportProgress();
    void CompleteRun();
    void EmptyTrash();
    // Puts the item in the trash when it may be deleted, else lets it go.
    void TrashOrRelease(IWorkItem* item);
    // Takes in the items whose chains came back: reports failures and
    // appends run items to completed; dropped ones go to the trash.
    void CollectReturned();
    void DetachInFlight();

    KSysLock m_stateLock;
    KSysLock m_queueLock;
    KList<IWorkItem> m_pending;
    int m_cancels = 0;  // under the queue lock
    KSysLock m_completedLock;
    KList<IWorkItem> m_completed;
    KSysLock m_trashLock;
    KList<IWorkItem> m_trash;
    int m_inFlight = 0;
    bool m_stopped = true;
    int m_total = 0;
    bool m_updating = false;
    LoaderListener* m_listener = nullptr;
    KString m_lastError;
    std::shared_ptr<Link> m_link;
};

}  // namespace OpalThreads
