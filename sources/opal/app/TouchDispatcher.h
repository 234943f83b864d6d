#pragma once

// Hands touch records to its handlers in order until one takes the record.
// Positions arrive in game coordinates; a record with a dpi is first scaled
// to 160 dpi. Main thread only.

#include <memory>
#include <vector>

#include "engine/window/KWindowEvent.h"

namespace Opal {

class TouchHandler {
public:
    virtual ~TouchHandler() = default;
    // True when the handler took the record.
    virtual bool Handle(const KWindowEvent& event) = 0;
};

class TouchDispatcher {
public:
    void AddHandler(std::unique_ptr<TouchHandler> handler) { m_handlers.push_back(std::move(handler)); }
    bool Dispatch(const KWindowEvent& event);

private:
    std::vector<std::unique_ptr<TouchHandler>> m_handlers;
};

}  // namespace Opal
