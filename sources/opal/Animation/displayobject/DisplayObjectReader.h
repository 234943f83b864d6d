#pragma once

// Reading display objects from documents: one element by its name (a copy of
// the library's prototype of that name, else the class registered under it),
// or the first element of a document file.
//
// Documents may name other documents (screens, layers and movies read files
// named in their attributes). OpenDocumentScope keeps the paths being read on
// this thread; opening a path that is already open (a document that names
// itself, directly or through others) is refused with one ERROR line instead
// of recursing until the stack runs out. Every reader of a named document
// holds a scope while it reads.

#include <memory>

#include "engine/system/KString.h"
#include "sources/opal/document/DOM.h"

namespace Opal {
class ObjectLibrary;
}

namespace OpalAnimation {

class DisplayObject;

// None when the element is not valid or its name is neither a prototype of
// the library nor a registered class.
std::unique_ptr<DisplayObject> ReadDisplayObject(const Opal::DOMNodeIterator& element, Opal::ObjectLibrary* library);
// The first element of the document parsed from the bytes (form 0 XML,
// 1 xjsn, 2 UBJ); none when it does not parse or names no class.
std::unique_ptr<DisplayObject> ReadDisplayObjectBytes(const unsigned char* data, std::size_t size, int form,
                                                      Opal::ObjectLibrary* library);
// The same from a document file, under an OpenDocumentScope of its path.
std::unique_ptr<DisplayObject> ReadDisplayObjectFile(const KString& path, Opal::ObjectLibrary* library);

class OpenDocumentScope {
public:
    // Enters the path (compared with '\' as '/' and ASCII case ignored);
    // logs "ERROR: OpalAnimation::OpenDocumentScope: '<path>' is already being
    // read" when it is open already.
    explicit OpenDocumentScope(const KString& path);
    ~OpenDocumentScope();
    OpenDocumentScope(const OpenDocumentScope&) = delete;
    OpenDocumentScope& operator=(const OpenDocumentScope&) = delete;

    // False when the path was refused: the caller must not read it.
    bool IsEntered() const { return m_entered; }

private:
    bool m_entered = false;
};

}  // namespace OpalAnimation
