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
    static const CMutatorConcreteCreator<MutatorWait> wait("mutWait");
    static const CMutatorConcreteCreator<MutatorWaitTime> waitTime("mutWaitTime");
    static const CMutatorConcreteCreator<MutatorResetTime> resetTime("mutResetTime");
    static const CMutatorConcreteCreator<MutatorMoveTo> moveTo("mutMoveTo");
    static const CMutatorConcreteCreator<MutatorMoveOffset> moveOffset("mutMoveOffset");
    static const CMutatorConcreteCreator<MutateProperty> property("mutProperty");
    static const CMutatorConcreteCreator<MutatePropertyOffset> propertyOffset("mutPropertyOffset");
    static const CMutatorConcreteCreator<MutatorColorTo> colorTo("mutColorTo");
    static const CMutatorConcreteCreator<MutatorAddMutators> addList("addMutList");
    static const CMutatorConcreteCreator<MutatorRemoveMutators> removeMutators("removeMutators");
    static const CMutatorConcreteCreator<MutatorSetVar> setVar("setVar");
    static const CMutatorConcreteCreator<MutatorDelete> deleteObject("delete");
    static const CMutatorConcreteCreator<MutatorPlaySound> playSound("playSound");
    static RegistryFactory factory;
    SetMutatorFactory(&factory);
}

}  // namespace OpalAnimation
