#pragma once

// The base of the loader's work items. The loader (sources/opal/Threads)
// runs them; the base lives in the low layer because the mesh loader of
// engine/render/model is one of them. An item sits in the loader's
// intrusive lists; the loader runs Execute on a background worker and
// OnFinishedCallBack on the thread that pumps the loader, and when Execute
// returns false it reports GetDescription to its listener.

#include <cstdint>

#include "engine/system/KList.h"
#include "engine/system/KString.h"

namespace OpalThreads {

class IWorkItem : public KObjectListable {
public:
    IWorkItem() = default;
    ~IWorkItem() override;

    // Runs on a background worker; false reports the description.
    virtual bool Execute() = 0;
    // Runs on the loader's pumping thread after a successful Execute.
    virtual void OnFinishedCallBack() {}
    // A copy of the item's text (the load items keep their error text there).
    virtual KString GetDescription() const { return KString(); }

    int32_t state = 0;
    bool cancelled = false;
    int32_t priority = 0;
    bool autoDestroy = true;
};

}  // namespace OpalThreads
