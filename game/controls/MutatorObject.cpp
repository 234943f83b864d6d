/*
 * Turns a layout element into a small store of named objects plus a list of orders that tie them
 * to child objects. Parsing fills both and Init resolves the orders, so an order may stand before
 * the object it names. The library owns the objects while the map keeps plain pointers to them for
 * lookup, so the two must change together. Copying is split: the constructor takes the orders, and
 * OnCloned then fills a fresh library.
 */
#include "game/controls/MutatorObject.h"

#include "game/controls/AttributeNames.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/library/LibraryObjectRegistry.h"
#include "sources/opal/library/store/Library.h"

namespace {

KString Attribute(const Opal::DOMNodeIterator& node, const char* wanted)
{
    KString value;
    ForEachAttribute(node, [&](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (NameIs(name, wanted))
            value = a.AsString(KString());
    });
    return value;
}

// Tells a missing attribute from an empty one, which Attribute reports alike.
bool HasAttribute(const Opal::DOMNodeIterator& node, const char* wanted)
{
    bool found = false;
    ForEachAttribute(node, [&](const KString& name, const Opal::DOMAttributeIterator&) {
        if (NameIs(name, wanted))
            found = true;
    });
    return found;
}

// A copy of the library's object of that name, through its parents.
std::unique_ptr<Opal::LibraryObject> CloneFromLibrary(Opal::ObjectLibrary* library, const KString& name)
{
    if (library == nullptr)
        return nullptr;
    // The store is asked first, so an unknown tag gives null here and the caller goes on to create
    // the object.
    if (auto* store = dynamic_cast<Opal::Library*>(library))
        return store->HasLibObject(name) ? store->CloneLibObject(name, true) : nullptr;
    return library->CloneLibObject(name, true);
}

}  // namespace

MutatorObject::MutatorObject() : m_library(std::make_unique<Opal::Library>()) {}

MutatorObject::MutatorObject(const MutatorObject& other)
    : OpalAnimation::DisplayObject(other),
      OpalAnimation::MutatorScriptListener(other),
      m_library(std::make_unique<Opal::Library>()),
      m_orders(other.m_orders)
{}

MutatorObject::~MutatorObject()
{
    // The pointers go before the library that owns what they point to.
    m_objects.clear();
    m_library.reset();
}

void MutatorObject::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::DisplayObject::ParseDOM(node, library);
    m_library->SetParent(dynamic_cast<Opal::Library*>(library));
    if (!node.IsValid())
        return;
    for (const Opal::DOMNodeIterator& child : Opal::Children(node)) {
        if (child.GetType() != Opal::DOMNODE_ELEMENT)
            continue;
        const KString tag = child.GetName();
        // An element whose tag finds a child is taken as a display object, so it never becomes a
        // library object.
        if (FindChild(tag.c_str()) != nullptr)
            continue;
        if (NameIs(tag, "Mutate"))
            m_orders.push_back({Attribute(child, "target"), Attribute(child, "mutator")});
        else
            ReadObjectElement(child, library);
    }
}

void MutatorObject::ReadObjectElement(const Opal::DOMNodeIterator& child, Opal::ObjectLibrary* library)
{
    const KString tag = child.GetName();
    const bool named = HasAttribute(child, "name");
    KString name = named ? Attribute(child, "name") : tag;
    // A library object named like the tag wins over a registered type; the clone is stored without
    // reading the element's content.
    std::unique_ptr<Opal::LibraryObject> object = CloneFromLibrary(library, tag);
    if (object != nullptr) {
        if (!named)
            Opal::LogString("MutatorObject::ParseDOM() cloned LibraryObject missing name attribute");
    } else {
        object = Opal::CreateLibraryObject(tag);
        if (object == nullptr)
            return;
        object->ParseDOM(child, m_library.get());
        if (!named)
            Opal::LogPrintf("MutatorObject::ParseDOM() %s missing name attribute", tag.c_str());
    }
    Store(name, std::move(object));
}

void MutatorObject::Store(const KString& name, std::unique_ptr<Opal::LibraryObject> object)
{
    object->SetName(name);
    Opal::LibraryObject* kept = object.get();
    // The old pointer is dropped before the library is given a new object under the name, so the
    // map holds no stale entry; a repeated name keeps the last object.
    m_objects.erase(name);
    m_library->SetLibObject(name, std::move(object));
    m_objects[name] = kept;
}

Opal::LibraryObject* MutatorObject::GetObject(const KString& name) const
{
    const auto found = m_objects.find(name);
    return found != m_objects.end() ? found->second : nullptr;
}

void MutatorObject::Init()
{
    OpalAnimation::DisplayObject::Init();
    for (const Order& order : m_orders) {
        OpalAnimation::DisplayObject* target = FindChild(order.target.c_str());
        if (target == nullptr)
            continue;
        // Clearing comes before the lookup: an order naming an absent object still leaves its
        // target cleared, even if an earlier order had started a list on it.
        target->ClearMutators(false);
        Opal::LibraryObject* object = GetObject(order.mutator);
        if (object == nullptr)
            continue;
        std::unique_ptr<Opal::LibraryObject> copy = object->CloneObject(true);
        // The type test guards the static_cast below; a copy that is not a mutator list is
        // dropped.
        if (copy == nullptr || !copy->IsType("MutatorList"))
            continue;
        std::unique_ptr<OpalAnimation::MutatorList> list(static_cast<OpalAnimation::MutatorList*>(copy.release()));
        (void)target->AddMutatorList(std::move(list), false);
    }
}

void MutatorObject::OnCloned(const OpalAnimation::DisplayObject* source)
{
    OpalAnimation::DisplayObject::OnCloned(source);
    const auto* from = dynamic_cast<const MutatorObject*>(source);
    if (from == nullptr)
        return;
    m_objects.clear();
    m_library = std::make_unique<Opal::Library>();
    for (const auto& [name, object] : from->m_objects)
        if (std::unique_ptr<Opal::LibraryObject> copy = object->CloneObject(true))
            Store(name, std::move(copy));
}
