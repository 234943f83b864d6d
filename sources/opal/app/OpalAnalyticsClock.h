#pragma once

// The clock analytics stamps its events with: the engine's millisecond
// clock. The application makes one at start-up and hands it to analytics,
// which owns it.

#include "engine/analytics/KAnalytics.h"
#include "engine/os/KSysClock.h"

namespace Opal {

class OpalAnalyticsClock : public KAnalyticsClock {
public:
    uint32_t getTime() override { return KSysClock::getTime(); }
};

}  // namespace Opal
