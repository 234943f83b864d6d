/*
 * Turns document elements into display objects. The file and byte readers parse a document and
 * pass its first element to ReadDisplayObject, which makes the object and lets it parse the
 * element, children included. A per-thread stack of open paths stops a document from being opened
 * again while it is still being read.
 */
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"

#include <string>
#include <vector>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/library/ObjectLibrary.h"

namespace OpalAnimation {

namespace {

// Paths being read on this thread, outermost first.
std::vector<std::string>& OpenPaths()
{
    thread_local std::vector<std::string> paths;
    return paths;
}

// Makes spellings of one path equal: "Art\Menu.xml" and "art/menu.xml" both become "art/menu.xml".
// The comparison is on text and looks at no file.
std::string PathKey(const KString& path)
{
    std::string key = path;
    for (char& c : key) {
        if (c == '\\')
            c = '/';
        else
            c = static_cast<char>(KString::foldAscii(static_cast<unsigned char>(c)));
    }
    return key;
}

std::unique_ptr<DisplayObject> ReadFirstElement(Opal::DOMDoc* doc, Opal::ObjectLibrary* library)
{
    if (doc == nullptr)
        return nullptr;
    const Opal::DOMNodeIterator root = doc->GetRoot();
    // Later sibling elements are ignored, and so are nodes before the first element that are not
    // elements.
    for (const Opal::DOMNodeIterator& e : Opal::Children(root))
        if (e.GetType() == Opal::DOMNODE_ELEMENT)
            return ReadDisplayObject(e, library);
    return nullptr;
}

}  // namespace

OpenDocumentScope::OpenDocumentScope(const KString& path)
{
    std::vector<std::string>& open = OpenPaths();
    const std::string key = PathKey(path);
    for (const std::string& p : open) {
        if (p == key) {
            Opal::LogPrintf("ERROR: OpalAnimation::OpenDocumentScope: '%s' is already being read", path.c_str());
            // Leaves m_entered false, so the destructor does not pop the entry of the scope that
            // holds the path.
            return;
        }
    }
    open.push_back(key);
    m_entered = true;
}

OpenDocumentScope::~OpenDocumentScope()
{
    // Scopes must end in the reverse order of their making, since the last entry is taken without
    // comparing it.
    if (m_entered)
        OpenPaths().pop_back();
}

std::unique_ptr<DisplayObject> ReadDisplayObject(const Opal::DOMNodeIterator& element, Opal::ObjectLibrary* library)
{
    if (!element.IsValid() || element.GetType() != Opal::DOMNODE_ELEMENT)
        return nullptr;
    const KString name = element.GetName();
    std::unique_ptr<DisplayObject> object;
    // A prototype wins over a registered class of the same name. The element is then parsed onto
    // the clone, so its attributes are laid over the prototype's values.
    if (library != nullptr && library->GetDisplayObject(name) != nullptr)
        object = library->Clone(name);
    else
        object = CreateDisplayObject(name);
    if (object)
        object->ParseDOM(element, library);
    return object;
}

std::unique_ptr<DisplayObject> ReadDisplayObjectBytes(const unsigned char* data, std::size_t size, int form,
                                                      Opal::ObjectLibrary* library)
{
    const std::unique_ptr<Opal::DOMDoc> doc(Opal::DOMDoc::FromBytes(data, size, form));
    return ReadFirstElement(doc.get(), library);
}

std::unique_ptr<DisplayObject> ReadDisplayObjectFile(const KString& path, Opal::ObjectLibrary* library)
{
    // Must stay alive until the element is read, because nested documents are opened during that
    // parse.
    const OpenDocumentScope scope(path);
    if (!scope.IsEntered())
        return nullptr;
    const std::unique_ptr<Opal::DOMDoc> doc(Opal::DOMDoc::FromFileName(path));
    return ReadFirstElement(doc.get(), library);
}

}  // namespace OpalAnimation
