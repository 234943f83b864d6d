/*
 * Publishes the application object through an atomic pointer; the release store and acquire load
 * let a reader see what was written to it before installation.
 */
#include "sources/opal/shell/AppServices.h"

#include <atomic>

namespace Opal {

namespace {
std::atomic<AppServices*> g_services{nullptr};
}

AppServices* GetAppServices()
{
    return g_services.load(std::memory_order_acquire);
}

void SetAppServices(AppServices* services)
{
    g_services.store(services, std::memory_order_release);
}

KRenderSystem* GetAppRenderSystem()
{
    AppServices* services = GetAppServices();
    return services != nullptr ? services->GetRenderSystem() : nullptr;
}

}  // namespace Opal
