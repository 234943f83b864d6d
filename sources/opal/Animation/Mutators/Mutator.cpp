/*
 * Holds the installed MutatorFactory in one atomic pointer, not owned here, and forwards creation
 * to it. The release store pairs with the acquire load, so a thread that sees the factory also
 * sees everything written before it was installed.
 */
#include "sources/opal/Animation/Mutators/Mutator.h"

#include <atomic>

namespace OpalAnimation {

namespace {
std::atomic<MutatorFactory*> g_factory{nullptr};
}

MutatorFactory* GetMutatorFactory()
{
    return g_factory.load(std::memory_order_acquire);
}

void SetMutatorFactory(MutatorFactory* factory)
{
    g_factory.store(factory, std::memory_order_release);
}

std::unique_ptr<Mutator> CreateMutator(const KString& name)
{
    MutatorFactory* f = GetMutatorFactory();
    return f != nullptr ? f->CreateMutator(name) : nullptr;
}

std::unique_ptr<MutatorManager> CreateMutatorManager()
{
    MutatorFactory* f = GetMutatorFactory();
    return f != nullptr ? f->CreateManager() : nullptr;
}

}  // namespace OpalAnimation
