#pragma once

// The base of the loader's work items. The loader (sources/opal/Threads)
// runs them; the base lives in the low layer because the mesh loader of
// engine/render/model is one of them. An item sits in the loader's
// intrusive lists; the loader runs Execute on a background worker and every
// callback on the thread that pumps the loader, and when Execute returns
// false it reports GetDescription to its listener.
//
// State and the cancel flag are atomic: the pumping thread may cancel an item
// while a worker runs its Execute. Once canceled, the state never changes.

#include <atomic>
#include <cstdint>

#include "engine/system/KList.h"
#include "engine/system/KString.h"

namespace OpalThreads {

enum WorkItemState : int32_t {
    kWorkItemQueued = 0,
    kWorkItemExecuting = 1,
    kWorkItemDone = 2,
    kWorkItemCanceled = 3,
    kWorkItemFailed = 4,
};

class IWorkItem : public KObjectListable {
public:
    IWorkItem() = default;
    ~IWorkItem() override;

    // Runs on a background worker; false reports the description.
    virtual bool Execute() = 0;
    // State canceled and the flag set; later SetState calls change nothing.
    virtual void Cancel();
    virtual bool IsCanceled() const { return cancelled.load(std::memory_order_acquire); }
    virtual int32_t GetState() const { return state.load(std::memory_order_acquire); }
    // Ignored while the state is canceled.
    virtual void SetState(int32_t value);
    virtual int32_t GetPriority() const { return priority; }
    // Stored; the loader does not consult it.
    virtual void SetPriority(int32_t value) { priority = value; }
    // True: the loader deletes the item once it is finished.
    virtual bool GetAutoDestoryWorkItem() const { return autoDestroy; }
    virtual void SetAutoDestroyWorkItem(bool value) { autoDestroy = value; }
    // A copy of the item's text (the load items keep their error text there).
    virtual KString GetDescription() const { return KString(); }
    // Runs on the loader's pumping thread after Execute, unless canceled.
    virtual void OnFinishedCallBack() {}
    // Runs on the pumping thread before the item is handed to a worker.
    virtual void OnPreExecuteCallback() {}
    // False keeps the loader from deleting the item (its owner keeps it).
    virtual bool OnPreDestroyCallback() { return true; }
    // Runs on the pumping thread instead of OnFinishedCallBack for an item
    // that was canceled.
    virtual void OnCanceledCallback() {}
    // Told when one of the item's operations threw inside the loader, with
    // the operation's name.
    virtual void OnCallbackException(const KString& callbackName, bool rethrown)
    {
        static_cast<void>(callbackName);
        static_cast<void>(rethrown);
    }

    std::atomic<int32_t> state{kWorkItemQueued};
    std::atomic<bool> cancelled{false};
    int32_t priority = 0;
    bool autoDestroy = true;
};

}  // namespace OpalThreads
