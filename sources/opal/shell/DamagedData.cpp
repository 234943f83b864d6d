/*
 * Keeps the installed handler in an atomic pointer and passes each report on in the caller's
 * thread, loading the pointer once so test and call agree.
 */
#include "sources/opal/shell/DamagedData.h"

#include <atomic>

namespace Opal {

namespace {
std::atomic<DamagedDataHandler*> g_handler{nullptr};
}

DamagedDataHandler* GetDamagedDataHandler()
{
    return g_handler.load(std::memory_order_acquire);
}

void SetDamagedDataHandler(DamagedDataHandler* handler)
{
    g_handler.store(handler, std::memory_order_release);
}

void ReportDamagedData(const KString& path)
{
    if (DamagedDataHandler* handler = GetDamagedDataHandler())
        handler->OnDamagedData(path);
}

}  // namespace Opal
