#include "sources/opal/library/LibraryObjectRegistry.h"

#include <map>
#include <mutex>
#include <typeinfo>

namespace Opal {

namespace {

struct Registry {
    std::mutex lock;
    std::map<KString, std::unique_ptr<CLibraryObjectCreator>> creators;
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

}  // namespace

std::unique_ptr<LibraryObject> CLibraryObjectCreator::Create(const LibraryObject& source) const
{
    std::unique_ptr<LibraryObject> object = Create();
    if (object)
        object->SetName(source.GetName());
    return object;
}

void RegisterLibraryObjectCreator(const KString& name, std::unique_ptr<CLibraryObjectCreator> creator)
{
    if (!creator)
        return;
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto found = r.creators.find(name);
    if (found != r.creators.end() && found->second && typeid(*found->second) == typeid(*creator))
        return;
    r.creators[name] = std::move(creator);
}

std::unique_ptr<LibraryObject> CreateLibraryObject(const KString& name)
{
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto found = r.creators.find(name);
    return found != r.creators.end() ? found->second->Create() : nullptr;
}

bool HasLibraryObjectClass(const KString& name)
{
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.creators.count(name) != 0;
}

}  // namespace Opal
