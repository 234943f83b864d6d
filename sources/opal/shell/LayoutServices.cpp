#include "sources/opal/shell/LayoutServices.h"

#include <atomic>

namespace Opal {

namespace {
std::atomic<LayoutServices*> g_layoutServices{nullptr};
constexpr int kDefaultGameWidth = 1024;
constexpr int kDefaultGameHeight = 768;
}  // namespace

LayoutServices* GetLayoutServices()
{
    return g_layoutServices.load(std::memory_order_acquire);
}

void SetLayoutServices(LayoutServices* services)
{
    g_layoutServices.store(services, std::memory_order_release);
}

int GetGameWidth()
{
    LayoutServices* s = GetLayoutServices();
    return s != nullptr ? s->GetGameWidth() : kDefaultGameWidth;
}

int GetGameHeight()
{
    LayoutServices* s = GetLayoutServices();
    return s != nullptr ? s->GetGameHeight() : kDefaultGameHeight;
}

float GetScreenAreaWidth()
{
    LayoutServices* s = GetLayoutServices();
    return s != nullptr ? s->GetScreenAreaWidth() : 0.0f;
}

float GetScreenAreaHeight()
{
    LayoutServices* s = GetLayoutServices();
    return s != nullptr ? s->GetScreenAreaHeight() : 0.0f;
}

Properties* GetAppProperties()
{
    LayoutServices* s = GetLayoutServices();
    return s != nullptr ? s->GetProperties() : nullptr;
}

}  // namespace Opal
