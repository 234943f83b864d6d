#pragma once

// What display objects ask of the resource library while they read their
// documents: prototypes to copy by name and other library objects (mutator
// lists) to clone, besides the images of ImageLibrary. The resource library
// (`Opal::Library` in sources/opal/library/store, which falls back to its
// parent chain and compares names without regard to ASCII case) implements
// it; tests use tests/support/opal/TestObjectLibrary.h.

#include <memory>

#include "engine/system/KString.h"
#include "sources/opal/shell/AppServices.h"

namespace OpalAnimation {
class DisplayObject;
}

namespace Opal {

class DOMNodeIterator;
class DOMWriter;
class ObjectLibrary;

// A named piece of data a library holds that is not drawn itself (a mutator
// list, a custom library). The library that stores it owns it and deletes it
// through this type; its name is its full key in that library.
class LibraryObject {
public:
    virtual ~LibraryObject() = default;
    // The registered class name ("MutatorList").
    virtual KString GetTypeName() const = 0;
    // GetTypeName equals the name, ASCII case ignored.
    virtual bool IsType(const KString& name) const;
    // Reads the object's element of a library document. Base: nothing.
    virtual void ParseDOM(const DOMNodeIterator& node, ObjectLibrary* library);
    // Writes the object as one element, its name under `nameKey`. Base: nothing.
    virtual void WriteDOM(DOMWriter* writer, const char* nameKey) const;
    // A new copy owned by the caller (with copies of what it holds when
    // deep); none for a class that cannot be copied. Base: none.
    virtual std::unique_ptr<LibraryObject> CloneObject(bool deep) const;
    // The owning library finished a load. Base: nothing.
    virtual void OnLoaded() {}

    const KString& GetName() const { return m_name; }
    void SetName(const KString& name) { m_name = name; }

private:
    KString m_name;
};

class ObjectLibrary : public ImageLibrary {
public:
    // The library's own display object of that name (not a copy), or none.
    virtual OpalAnimation::DisplayObject* GetDisplayObject(const KString& name) = 0;
    // A deep copy of the display object of that name, or none.
    virtual std::unique_ptr<OpalAnimation::DisplayObject> Clone(const KString& name) = 0;
    // A copy of the library object of that name, or none.
    virtual std::unique_ptr<LibraryObject> CloneLibObject(const KString& name, bool deep) = 0;
    // The sample id of that name in this library or its parents; -1, after
    // the line "ERROR: Opal::Library::GetSample: '<name>' not found", when
    // none holds it.
    virtual int GetSample(const KString& name) = 0;
    // Queues the load of an image that has read its description on this
    // library's loader, so it loads with the library and counts in its
    // progress; false when the library has no loader (the caller loads it).
    virtual bool QueueImageLoad(const SharedItem<Image>& image)
    {
        (void)image;
        return false;
    }
};

}  // namespace Opal
