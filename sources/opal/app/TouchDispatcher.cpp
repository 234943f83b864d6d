/*
 * Offers a touch record to the handlers in the order they were added; the first to return true
 * ends the search, and later ones never see the record.
 */
#include "sources/opal/app/TouchDispatcher.h"

#include "engine/system/VeltraAssert.h"
#include "engine/threads/TaskQueues.h"

namespace Opal {

bool TouchDispatcher::Dispatch(const KWindowEvent& event)
{
    VELTRA_ASSERT(KSystem::isMainThread(), "touch records are dispatched on the main thread only");
    KWindowEvent copy = event;
    if (copy.dotsPerInch != 0) {
        // At 320 dpi the factor is 0.5, so x = 301 becomes 150, the fraction being dropped.
        const float f = 160.0f / static_cast<float>(copy.dotsPerInch);
        copy.touchX = static_cast<int32_t>(copy.touchX * f);
        copy.touchY = static_cast<int32_t>(copy.touchY * f);
        copy.windowWidth = static_cast<int32_t>(copy.windowWidth * f);
        copy.windowHeight = static_cast<int32_t>(copy.windowHeight * f);
        copy.dotsPerInch = 160;
    }
    for (auto& handler : m_handlers)
        if (handler->Handle(copy))
            return true;
    return false;
}

}  // namespace Opal
