/*
 * Supplies the factory that hands out managers and mutators: a manager is a new
 * OrderedMutatorManager, and a mutator is whatever the registry creates for the given name. One
 * function installs it for the whole program.
 */
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"

#include "sources/opal/Animation/mutators/framework/MutatePropertyOffset.h"
#include "sources/opal/Animation/mutators/framework/MutatorAddMutators.h"
#include "sources/opal/Animation/mutators/framework/MutatorColorTo.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"
#include "sources/opal/Animation/mutators/framework/MutatorDelete.h"
#include "sources/opal/Animation/mutators/framework/MutatorMoveOffset.h"
#include "sources/opal/Animation/mutators/framework/MutatorMoveTo.h"
#include "sources/opal/Animation/mutators/framework/MutatorPlaySound.h"
#include "sources/opal/Animation/mutators/framework/MutatorRemoveMutators.h"
#include "sources/opal/Animation/mutators/framework/MutatorResetTime.h"
#include "sources/opal/Animation/mutators/framework/MutatorSetVar.h"
#include "sources/opal/Animation/mutators/framework/MutatorWait.h"
#include "sources/opal/Animation/mutators/framework/MutatorWaitTime.h"
#include "sources/opal/Animation/mutators/framework/OrderedMutatorManager.h"

namespace OpalAnimation {

namespace {

class RegistryFactory : public MutatorFactory {
public:
    std::unique_ptr<MutatorManager> CreateManager() override { return std::make_unique<OrderedMutatorManager>(); }
    std::unique_ptr<Mutator> CreateMutator(const KString& name) override { return CreateRegisteredMutator(name); }
};

}  // namespace

void RegisterAnimationMutators()
{
    // SetMutatorFactory gets a bare pointer, so the factory has to outlive this call. The static
    // is built on the first call and lasts until the program exits, and a later call passes the
    // same address again.
    static RegistryFactory factory;
    SetMutatorFactory(&factory);
}

}  // namespace OpalAnimation
