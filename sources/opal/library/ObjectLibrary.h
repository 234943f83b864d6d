#pragma once

// What display objects ask of the resource library while they read their
// documents: prototypes to copy by name and other library objects (mutator
// lists) to clone, besides the images of ImageLibrary. The resource library
// (`Opal::Library`, which falls back to its parent chain and compares names
// without regard to case) implements it; tests use
// tests/support/opal/TestObjectLibrary.h.

#include <memory>

#include "engine/system/KString.h"
#include "sources/opal/shell/AppServices.h"

namespace OpalAnimation {
class DisplayObject;
}

namespace Opal {

// Anything a library holds by name that is not an image, sound or font: a
// display object prototype or a mutator list. Deleted through this type.
class LibraryObject {
public:
    virtual ~LibraryObject() = default;
    // "MutatorList" for a mutator list; a display object's registered name.
    virtual KString GetTypeName() const = 0;
};

class ObjectLibrary : public ImageLibrary {
public:
    // The library's own display object of that name (not a copy), or none.
    virtual OpalAnimation::DisplayObject* GetDisplayObject(const KString& name) = 0;
    // A deep copy of the display object of that name, or none.
    virtual std::unique_ptr<OpalAnimation::DisplayObject> Clone(const KString& name) = 0;
    // A copy of any library object of that name (a display object comes
    // wrapped as the library keeps it), or none.
    virtual std::unique_ptr<LibraryObject> CloneLibObject(const KString& name, bool deep) = 0;
};

}  // namespace Opal
