#pragma once

// The registry of library-object classes: the element name by which library
// documents create an object, mapped to the creator of its class. Names
// compare exactly (byte-wise, case-sensitive). Creators are static objects
// that register themselves while the program's static initialisers run (a
// static CLibraryObjectConcreteCreator<T> beside the class); the registry
// points at them and never owns or removes one. A second creator of the same
// class leaves the first in place; a creator of another class replaces it.
// After start-up (RegistrationPhase::End) the registry is only read, from any
// thread, and a late registration is refused with a log line.

#include <memory>
#include <type_traits>
#include <vector>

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

protected:
    // Enters this creator under the name by the rules at the top of this file.
    void Register(const KString& name);
};

// A new object of the class registered under exactly that name; none when no
// class is (nothing is logged).
std::unique_ptr<LibraryObject> CreateLibraryObject(const KString& name);
// True when a class is registered under exactly that name.
bool HasLibraryObjectClass(const KString& name);
// The registered names in byte order.
std::vector<KString> ListLibraryObjectNames();

template <typename T>
class CLibraryObjectConcreteCreator : public CLibraryObjectCreator {
public:
    explicit CLibraryObjectConcreteCreator(const KString& name) { Register(name); }

    std::unique_ptr<LibraryObject> Create() const override { return std::make_unique<T>(); }
    // A copy made by T's copy constructor where T has one; else the base's.
    std::unique_ptr<LibraryObject> Create(const LibraryObject& source) const override
    {
        if constexpr (std::is_copy_constructible_v<T>) {
            if (const auto* same = dynamic_cast<const T*>(&source))
                return std::make_unique<T>(*same);
        }
        return CLibraryObjectCreator::Create(source);
    }
};

}  // namespace Opal
