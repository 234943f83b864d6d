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
// Each layer registers its own classes with one function (this layer's is
// RegisterAnimationDisplayObjects, in RegisterDisplayObjects.h), called at
// start-up before any document is read; afterwards the registry is only read
// and may be read from any thread.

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

// Creators live as long as the program (function-local statics of the
// registering functions) and never leave the registry.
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

}  // namespace OpalAnimation
