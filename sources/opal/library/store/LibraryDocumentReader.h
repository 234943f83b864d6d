#pragma once

// The element handlers of the library-document reader, one per element
// kind. Internal to the library (LibraryDocument.cpp, LibraryInstances.cpp).

#include "engine/system/KString.h"
#include "sources/opal/library/store/Library.h"

namespace Opal {

class DOMNodeIterator;

class LibraryDocumentReader {
public:
    explicit LibraryDocumentReader(Library& library) : m_library(library) {}

    // Marks a document as being read for its lifetime; refuses (with one
    // log line) a document already being read, and nesting past a depth.
    class OpenScope {
    public:
        OpenScope(Library& library, const KString& path);
        ~OpenScope();
        OpenScope(const OpenScope&) = delete;
        OpenScope& operator=(const OpenScope&) = delete;
        bool Entered() const { return m_entered; }

    private:
        Library& m_library;
        bool m_entered = false;
    };

    void ParseElement(const DOMNodeIterator& e, const KString& prefix, const KString& folder);
    void ParseGroup(const DOMNodeIterator& e);
    void ParseStringMap(const DOMNodeIterator& e, const KString& prefix, const KString& folder);
    void ParseSound(const DOMNodeIterator& e, const KString& prefix, const KString& folder, bool stream);
    void ParseImage(const DOMNodeIterator& e, const KString& prefix, const KString& folder);
    void ParseImageFrame(const DOMNodeIterator& e, const KString& prefix);
    void ParseFont(const DOMNodeIterator& e, const KString& prefix, const KString& folder);
    void ParseImport(const DOMNodeIterator& e);
    void ParseInstance(const DOMNodeIterator& e, const KString& name, const KString& prefix);

private:
    // Stores a display object under the key; without an export name an
    // entry already there is kept (the copy or new object is dropped with a
    // log line), so an instance never silently replaces its prototype.
    void StoreInstance(const KString& key, bool hasExport, std::unique_ptr<OpalAnimation::DisplayObject> object);

    Library& m_library;
};

}  // namespace Opal
