/*
 * Keeps one process-wide map from element name to creator. Creators enter themselves through
 * Register during start-up, and CreateLibraryObject later calls Create on the one it finds. The
 * map holds bare pointers, so a creator must outlive every lookup.
 */
#include "sources/opal/library/LibraryObjectRegistry.h"

#include <map>
#include <typeinfo>

#include "engine/system/RegistrationPhase.h"

namespace Opal {

namespace {

// KString's ordering compares bytes, so lookups are exact.
using LibraryObjectCreatorMap = std::map<KString, const CLibraryObjectCreator*>;

LibraryObjectCreatorMap& GetLibraryObjectCreators()
{
    // Built on first use, so creators in other translation units can register in whatever order
    // their static initialisers run.
    static LibraryObjectCreatorMap creators;
    return creators;
}

}  // namespace

std::unique_ptr<LibraryObject> CLibraryObjectCreator::Create(const LibraryObject& source) const
{
    std::unique_ptr<LibraryObject> object = Create();
    if (object)
        object->SetName(source.GetName());
    return object;
}

void CLibraryObjectCreator::Register(const KString& name)
{
    if (!RegistrationPhase::Admit("Library-object", name.c_str()))
        return;
    LibraryObjectCreatorMap& creators = GetLibraryObjectCreators();
    auto found = creators.find(name);
    if (found == creators.end()) {
        creators.emplace(name, this);
        return;
    }
    // The registered creator is looked up outside typeid, whose operand is
    // evaluated for a class with virtual functions.
    const CLibraryObjectCreator& registered = *found->second;
    // A static creator in a header, such as the one in CustomLibrary.h, registers once per
    // translation unit that includes it; these repeats have the same dynamic type and leave the
    // first pointer in place.
    if (typeid(registered) != typeid(*this))
        found->second = this;
}

std::unique_ptr<LibraryObject> CreateLibraryObject(const KString& name)
{
    const LibraryObjectCreatorMap& creators = GetLibraryObjectCreators();
    auto found = creators.find(name);
    return found != creators.end() ? found->second->Create() : nullptr;
}

bool HasLibraryObjectClass(const KString& name)
{
    return GetLibraryObjectCreators().count(name) != 0;
}

std::vector<KString> ListLibraryObjectNames()
{
    std::vector<KString> names;
    for (const auto& [name, creator] : GetLibraryObjectCreators())
        names.push_back(name);
    return names;
}

}  // namespace Opal
