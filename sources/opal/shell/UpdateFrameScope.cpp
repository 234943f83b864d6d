#include "sources/opal/shell/UpdateFrameScope.h"

#include <atomic>
#include <thread>

namespace Opal {

namespace {

// The thread running the update; the default id while none runs.
std::atomic<std::thread::id> g_updating{};
// How many PrivateTreeScopes the current thread is inside.
thread_local int t_privateTrees = 0;

}  // namespace

bool MayTouchTrees()
{
    if (t_privateTrees > 0)
        return true;
    const std::thread::id owner = g_updating.load(std::memory_order_acquire);
    return owner == std::thread::id() || owner == std::this_thread::get_id();
}

PrivateTreeScope::PrivateTreeScope()
{
    ++t_privateTrees;
}

PrivateTreeScope::~PrivateTreeScope()
{
    --t_privateTrees;
}

UpdateFrameScope::UpdateFrameScope()
{
    std::thread::id none{};
    // An update started from inside another (a test driving frames by hand)
    // leaves the outer mark alone.
    m_outer = g_updating.compare_exchange_strong(none, std::this_thread::get_id(), std::memory_order_acq_rel);
}

UpdateFrameScope::~UpdateFrameScope()
{
    if (m_outer)
        g_updating.store(std::thread::id(), std::memory_order_release);
}

}  // namespace Opal
