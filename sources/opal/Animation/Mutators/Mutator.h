#pragma once

// An animation step bound to one display object, and the per-object runner of
// such steps. Display objects only hold and drive them; the mutator framework
// (the mutator classes, `OpalAnimation::MutatorList` and the concrete
// manager) implements these interfaces and installs its MutatorFactory at
// start-up. Tests use tests/support/opal/TestMutators.h. Update thread only.

#include <memory>

#include "sources/opal/document/DOM.h"
#include "sources/opal/library/ObjectLibrary.h"

namespace OpalAnimation {

class DisplayObject;
class MutatorManager;

class Mutator {
public:
    virtual ~Mutator() = default;
    // An unstarted copy, not bound to any object.
    virtual std::unique_ptr<Mutator> Clone() const = 0;
    // Reads the mutator's element.
    virtual void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) = 0;
};

// A library object ("MutatorList") holding an ordered list of mutators; handed
// to a display object, its mutators move into the object's manager.
class MutatorList : public Opal::LibraryObject {
public:
    KString GetTypeName() const override { return "MutatorList"; }
};

class MutatorManager {
public:
    // Where Add inserts.
    enum AddMode { kAppend = 0, kFront = 1, kAfterCurrent = 2 };

    // Deletes every mutator.
    virtual ~MutatorManager() = default;
    // Binds the mutator to the target and to this manager and inserts it.
    virtual void Add(DisplayObject* target, std::unique_ptr<Mutator> mutator, int mode) = 0;
    // Moves the list's mutators in, in order, and deletes the list.
    [[nodiscard]] virtual bool AddList(DisplayObject* target, std::unique_ptr<MutatorList> list, int mode) = 0;
    // Deletes every mutator.
    virtual void Clear() = 0;
    // Runs the mutators for one step of dt seconds.
    virtual void Update(float dt) = 0;
    virtual int GetCount() const = 0;
    // Clears the target's manager (creating it when missing) and appends an
    // unstarted clone of each mutator, in order, bound to the target.
    virtual void CopyTo(DisplayObject* target) const = 0;
};

// What the mutator framework installs.
class MutatorFactory {
public:
    virtual ~MutatorFactory() = default;
    virtual std::unique_ptr<MutatorManager> CreateManager() = 0;
    // A new mutator of the class registered under the name (ASCII case
    // ignored), or none.
    virtual std::unique_ptr<Mutator> CreateMutator(const KString& name) = 0;
};

MutatorFactory* GetMutatorFactory();
void SetMutatorFactory(MutatorFactory* factory);

// None when no factory is installed or the name is unknown.
std::unique_ptr<Mutator> CreateMutator(const KString& name);
// None when no factory is installed.
std::unique_ptr<MutatorManager> CreateMutatorManager();

}  // namespace OpalAnimation
