#pragma once

// Pointer events as the application broadcasts them: to every listener the
// test registry holds with the mouse bit (the widget manager among them),
// in registration-map order. Listeners may subscribe or leave meanwhile.

#include <functional>

#include "tests/support/opal/TestEventRegistry.h"

namespace controls_test {

inline void BroadcastMouse(testsupport::TestEventRegistry& registry,
                           const std::function<void(Opal::EventListener&)>& send)
{
    const auto masks = registry.masks;
    for (const auto& [listener, mask] : masks)
        if ((mask & Opal::EventListener::kMouseEvents) != 0 && registry.masks.count(listener) != 0)
            send(*listener);
}

inline void AppPress(testsupport::TestEventRegistry& registry, int x, int y)
{
    BroadcastMouse(registry, [&](Opal::EventListener& l) { l.MouseDown(x, y, 1); });
}

inline void AppMove(testsupport::TestEventRegistry& registry, int x, int y)
{
    BroadcastMouse(registry, [&](Opal::EventListener& l) { l.MouseMove(x, y); });
}

inline void AppRelease(testsupport::TestEventRegistry& registry, int x, int y)
{
    BroadcastMouse(registry, [&](Opal::EventListener& l) { l.MouseUp(x, y, 1); });
}

inline void AppWheel(testsupport::TestEventRegistry& registry, int steps)
{
    BroadcastMouse(registry, [&](Opal::EventListener& l) { l.MouseWheel(steps); });
}

}  // namespace controls_test
