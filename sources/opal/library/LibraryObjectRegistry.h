#pragma once

// The registry of library-object classes: the element name by which library
// documents create an object, mapped to the creator of its class. Names
// compare exactly (case-sensitive). The first creator of a class registered
// under a name stays; a creator of another class replaces it. Creators are
// never removed. Registration and creation may come from any thread.

#include <memory>

#include "engine/system/KString.h"
#include "sources/opal/library/ObjectLibrary.h"

namespace Opal {

class CLibraryObjectCreator {
public:
    virtual ~CLibraryObjectCreator() = default;
    // A new object with an empty name.
    virtual std::unique_ptr<LibraryObject> Create() const = 0;
    // A new object of the class that copies what the class copies of the
    // source. Base: the name only.
    virtual std::unique_ptr<LibraryObject> Create(const LibraryObject& source) const;
};

// Stores the creator under the name unless a creator of the same dynamic
// class is there already; the registry owns it either way.
void RegisterLibraryObjectCreator(const KString& name, std::unique_ptr<CLibraryObjectCreator> creator);
// A new object of the class registered under exactly that name; none when no
// class is.
std::unique_ptr<LibraryObject> CreateLibraryObject(const KString& name);
// True when a class is registered under exactly that name.
bool HasLibraryObjectClass(const KString& name);

template <typename T>
class CLibraryObjectConcreteCreator : public CLibraryObjectCreator {
public:
    using CLibraryObjectCreator::Create;
    std::unique_ptr<LibraryObject> Create() const override { return std::make_unique<T>(); }

    // Registers a creator of T under the name.
    static void Register(const KString& name)
    {
        RegisterLibraryObjectCreator(name, std::make_unique<CLibraryObjectConcreteCreator<T>>());
    }
};

}  // namespace Opal
