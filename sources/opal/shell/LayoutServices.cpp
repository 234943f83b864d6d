/*
 * Answers questions about the design size, the game area and the properties by asking the
 * installed application object, with fixed answers when there is none. The covered sizes build on
 * the others, taking the game area if it is above 0 and the design size if not. They read the area
 * through the asserting functions, so they are bound to the same threads and moments.
 */
#include "sources/opal/shell/LayoutServices.h"

#include <atomic>

#include "engine/system/VeltraAssert.h"
#include "sources/opal/shell/UpdateFrameScope.h"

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
    // Checked before the lookup, so the rule holds even with no services installed.
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the game area is read where the trees are updated");
    LayoutServices* s = GetLayoutServices();
    return s != nullptr ? s->GetScreenAreaWidth() : 0.0f;
}

float GetScreenAreaHeight()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the game area is read where the trees are updated");
    LayoutServices* s = GetLayoutServices();
    return s != nullptr ? s->GetScreenAreaHeight() : 0.0f;
}

float GetCoveredWidth()
{
    const float area = GetScreenAreaWidth();
    // Width and height decide separately. With nothing installed the area is 0 and the result is
    // 1024.0; an area width of 1365.0 would be returned unchanged.
    return area > 0.0f ? area : static_cast<float>(GetGameWidth());
}

float GetCoveredHeight()
{
    const float area = GetScreenAreaHeight();
    return area > 0.0f ? area : static_cast<float>(GetGameHeight());
}

Properties* GetAppProperties()
{
    LayoutServices* s = GetLayoutServices();
    return s != nullptr ? s->GetProperties() : nullptr;
}

}  // namespace Opal
