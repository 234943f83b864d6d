/*
 * Binds class names to creators in one map and makes or copies display objects through it. A
 * creator enters itself from its own constructor, and both creation functions then look up a name
 * and leave the construction to the creator found.
 */
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

#include "engine/system/RegistrationPhase.h"

namespace OpalAnimation {

DisplayObjectCreatorMap& GetDisplayObjectCreators()
{
    // Made on the first call, so the map exists whichever static creator registers first.
    static DisplayObjectCreatorMap creators;
    return creators;
}

void CDisplayObjectCreator::Register(const std::string& name)
{
    if (!RegistrationPhase::Admit("Display-object", name.c_str()))
        return;
    DisplayObjectCreatorMap& creators = GetDisplayObjectCreators();
    const auto found = creators.find(name);
    if (found == creators.end()) {
        creators.emplace(name, this);
        return;
    }
    const CDisplayObjectCreator* registered = found->second;
    // Register runs in the concrete creator's constructor body, so typeid(*this) already gives the
    // concrete class.
    if (typeid(*registered) == typeid(*this))
        return;
    // At equal priority the newcomer takes the name.
    if (registered->GetPriority() > GetPriority())
        return;
    found->second = this;
}

std::unique_ptr<DisplayObject> CreateDisplayObject(const std::string& name)
{
    const DisplayObjectCreatorMap& creators = GetDisplayObjectCreators();
    const auto found = creators.find(name);
    return found != creators.end() ? found->second->Create() : nullptr;
}

std::unique_ptr<DisplayObject> CloneDisplayObject(const DisplayObject* source)
{
    if (source == nullptr)
        return nullptr;
    const DisplayObjectCreatorMap& creators = GetDisplayObjectCreators();
    const auto found = creators.find(source->GetTypeName());
    return found != creators.end() ? found->second->Clone(*source) : nullptr;
}

}  // namespace OpalAnimation
