/*
 * Keeps the map from names to creators: Register fills it from the creators' constructors, and
 * CreateTransition asks the creator it finds for a widget.
 */
#include "sources/opal/Animation/transitions/TransitionRegistry.h"

#include "engine/system/RegistrationPhase.h"

namespace Transitions {

TransitionCreatorMap& GetTransitionCreators()
{
    // Built on first use, so static creators can register in whatever order their source files are
    // initialised.
    static TransitionCreatorMap creators;
    return creators;
}

void ITransitionCreator::Register(const std::string& name)
{
    if (!RegistrationPhase::Admit("Transition", name.c_str()))
        return;
    TransitionCreatorMap& creators = GetTransitionCreators();
    auto found = creators.find(name);
    if (found == creators.end()) {
        creators.emplace(name, this);
        return;
    }
    const ITransitionCreator* existing = found->second;
    // The creators are static in headers, so every including source file registers its own under
    // the same name.
    if (existing->GetClass() != GetClass() && priority >= existing->GetPriority())
        found->second = this;
}

std::unique_ptr<TransitionWidget> CreateTransition(const std::string& name)
{
    const TransitionCreatorMap& creators = GetTransitionCreators();
    auto found = creators.find(name);
    return found != creators.end() ? found->second->Create() : nullptr;
}

}  // namespace Transitions
