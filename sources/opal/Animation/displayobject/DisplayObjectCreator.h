#pragma once

// Creation of display objects by registered class name. Documents, library
// readers and list prototypes name classes by string ("Sprite", "Button");
// each name is bound to one creator that makes a fresh instance or a copy.
//
// Names are case-sensitive. Registering a name again with a creator of the
// same class keeps the first; a creator of another class replaces the entry
// unless the registered one has a higher priority. Every class's GetTypeName
// returns the name it is registered under, so CloneDisplayObject finds its
// creator.
//
// Every class registers itself with a static creator defined beside its
// declaration (in its header, so each unit that includes it registers it
// once more; the rules make the repeats harmless and the result independent
// of the order of the units). The registrations run while the program's
// static initialisers run, before main; the program then ends the
// registration phase (RegistrationPhase::End) and from then on the registry
// is only read, from any thread, and a late registration is refused with a
// log line.

#include <map>
#include <memory>
#include <string>
#include <typeinfo>

#include "sources/opal/Animation/displayobject/DisplayObject.h"

namespace OpalAnimation {

class CDisplayObjectCreator {
public:
    explicit CDisplayObjectCreator(int priority) : m_priority(priority) {}
    virtual ~CDisplayObjectCreator() = default;

    // A new instance made by the class's default construction.
    virtual std::unique_ptr<DisplayObject> Create() const = 0;
    // A new instance made by the class's copy constructor from `source`,
    // which is of the creator's class.
    virtual std::unique_ptr<DisplayObject> Clone(const DisplayObject& source) const = 0;

    int GetPriority() const { return m_priority; }

protected:
    // Enters this creator under the name by the rules at the top of this file.
    void Register(const std::string& name);

private:
    int m_priority;
};

using DisplayObjectCreatorMap = std::map<std::string, const CDisplayObjectCreator*>;

// The program-wide registry (values are not owned).
DisplayObjectCreatorMap& GetDisplayObjectCreators();

// Creators are static objects that live as long as the program and never
// leave the registry.
template <class T>
class CDisplayObjectConcreteCreator : public CDisplayObjectCreator {
public:
    CDisplayObjectConcreteCreator(const std::string& name, int priority) : CDisplayObjectCreator(priority)
    {
        Register(name);
    }
    std::unique_ptr<DisplayObject> Create() const override { return std::make_unique<T>(); }
    std::unique_ptr<DisplayObject> Clone(const DisplayObject& source) const override
    {
        return std::make_unique<T>(static_cast<const T&>(source));
    }
};

// None for an unregistered name (nothing is logged). The new object is not
// initialised further: the caller reads its element, adds it to a parent and
// later runs InitAll.
std::unique_ptr<DisplayObject> CreateDisplayObject(const std::string& name);
// A copy made by the creator of the source's type name; none for a null
// source or an unregistered type name.
std::unique_ptr<DisplayObject> CloneDisplayObject(const DisplayObject* source);

// Documents group children in plain <DisplayObject> elements, and a copy of
// such a group is made by this name.
static const CDisplayObjectConcreteCreator<DisplayObject> kDisplayObjectCreator("DisplayObject", 0);

}  // namespace OpalAnimation
