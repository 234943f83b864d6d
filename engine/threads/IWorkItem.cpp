#include "engine/threads/IWorkItem.h"

namespace OpalThreads {

IWorkItem::~IWorkItem() = default;

void IWorkItem::Cancel()
{
    cancelled.store(true, std::memory_order_release);
    state.store(kWorkItemCanceled, std::memory_order_release);
}

void IWorkItem::SetState(int32_t value)
{
    int32_t current = state.load(std::memory_order_acquire);
    // A compare-exchange so that a Cancel racing this call always wins.
    while (current != kWorkItemCanceled && !state.compare_exchange_weak(current, value, std::memory_order_acq_rel)) {}
}

}  // namespace OpalThreads
