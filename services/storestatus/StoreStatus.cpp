/*
 * Holds the one process-wide pointer to the installed store status, without owning it.
 */
#include "services/storestatus/StoreStatus.h"

#include <atomic>

namespace {

std::atomic<StoreStatus*> g_status{nullptr};

}  // namespace

StoreStatus* GetStoreStatus()
{
    return g_status.load();
}

void SetStoreStatus(StoreStatus* status)
{
    g_status.store(status);
}

bool IsStoreActive()
{
    // Loaded once, so the null test and the call use the same object.
    const StoreStatus* status = g_status.load();
    return status != nullptr && status->IsActive();
}
