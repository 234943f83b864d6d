#pragma once

// "MutatorObject": lets a layout start animations on parts of itself. Its
// child elements that are not display objects become named library objects
// of its own (usually inline "MutatorList"s, or clones of the layout
// library's objects named by tag), and its "Mutate" elements are orders
// {target: a child name or path, mutator: an object name, any case}. At
// Init each order clears the target's mutators and starts a fresh copy of
// the named list on it, so the last order for a target wins. A clone gets
// copies of the objects. Scripts that runScript mutators below it hand up
// stop here and do nothing. Writes nothing when a layout is saved.

#include <map>
#include <memory>
#include <vector>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/mutators/script/MutatorScript.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace Opal {
class Library;
class LibraryObject;
}  // namespace Opal

class MutatorObject : public OpalAnimation::DisplayObject, public OpalAnimation::MutatorScriptListener {
public:
    struct Order {
        KString target;
        KString mutator;
    };

    MutatorObject();
    // The orders; the objects are copied by OnCloned.
    MutatorObject(const MutatorObject& other);
    MutatorObject& operator=(const MutatorObject&) = delete;
    ~MutatorObject() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter*, const char*) override {}
    KString GetTypeName() const override { return "MutatorObject"; }
    void Init() override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;
    void RunScript(const KString&, OpalAnimation::DisplayObject*) override {}

    const std::vector<Order>& GetOrders() const { return m_orders; }
    // The named object, any letter case; none when absent.
    Opal::LibraryObject* GetObject(const KString& name) const;

private:
    void ReadObjectElement(const Opal::DOMNodeIterator& child, Opal::ObjectLibrary* library);
    void Store(const KString& name, std::unique_ptr<Opal::LibraryObject> object);

    std::map<KString, Opal::LibraryObject*, Opal::PropertyNameLess> m_objects;  // owned by m_library
    std::unique_ptr<Opal::Library> m_library;
    std::vector<Order> m_orders;
};

// Documents create MutatorObject by the name "MutatorObject".
static const OpalAnimation::CDisplayObjectConcreteCreator<MutatorObject> kMutatorObjectCreator("MutatorObject", 0);
