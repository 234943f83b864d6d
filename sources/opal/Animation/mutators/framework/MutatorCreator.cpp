#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

#include <typeinfo>

#include "engine/system/RegistrationPhase.h"

namespace OpalAnimation {

MutatorCreatorMap& GetMutatorCreators()
{
    static MutatorCreatorMap creators;
    return creators;
}

void CMutatorCreator::Register(const std::string& name)
{
    if (!RegistrationPhase::Admit("Mutator", name.c_str()))
        return;
    MutatorCreatorMap& creators = GetMutatorCreators();
    auto found = creators.find(name);
    if (found == creators.end()) {
        creators.emplace(name, this);
        return;
    }
    // The registered creator is looked up outside typeid, whose operand is
    // evaluated for a class with virtual functions.
    const CMutatorCreator& registered = *found->second;
    if (typeid(registered) != typeid(*this))
        found->second = this;
}

std::unique_ptr<Mutator> CreateRegisteredMutator(const std::string& name)
{
    const MutatorCreatorMap& creators = GetMutatorCreators();
    auto found = creators.find(name);
    return found != creators.end() ? found->second->Create() : nullptr;
}

}  // namespace OpalAnimation
