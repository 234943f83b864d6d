/*
 * Picks library documents by display kind and loads them into the library being read. ParseDOM
 * takes the two display flags once, drops the element if its type does not fit, lets OpenImport
 * try the alternatives of each import child, and then passes what is left of the element to the
 * library's own ParseDOM.
 */
#include "sources/opal/library/store/CustomLibrary.h"

#include <atomic>
#include <vector>

#include "sources/opal/core/Log.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/library/store/LibraryNames.h"
#include "sources/opal/library/store/LibraryPaths.h"

namespace Opal {

namespace {

std::atomic<bool> g_retina{false};
std::atomic<bool> g_small{false};

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

struct Alternative {
    KString value;
    bool eligible;
};

// The order of the attributes is the order of preference in OpenImport. With retina on and small
// off, retina="a" small="b" path="c" gives a (eligible), b (not eligible) and c (eligible), so a
// is tried first and c is the fallback.
std::vector<Alternative> CollectAlternatives(const DOMNodeIterator& import, bool retina, bool small)
{
    std::vector<Alternative> alternatives;
    for (const DOMAttributeIterator& a : Attributes(import)) {
        const KString name = a.GetName();
        if (NameIs(name, "path"))
            alternatives.push_back({a.GetString(), true});
        else if (NameIs(name, "retina"))
            alternatives.push_back({a.GetString(), retina});
        else if (NameIs(name, "small"))
            alternatives.push_back({a.GetString(), small});
    }
    return alternatives;
}

void OpenImport(Library& library, const DOMNodeIterator& import, bool retina, bool small)
{
    const std::vector<Alternative> alternatives = CollectAlternatives(import, retina, small);
    for (const Alternative& alternative : alternatives) {
        if (!alternative.eligible)
            continue;
        const KString expanded = library.ResolvePath(alternative.value);
        if (!IsAllowedLibraryPath(expanded))
            continue;
        const KString name = DOMDoc::ResolveFileName(expanded);
        if (!name.empty() && library.OpenRepository(name)) {
            LogPrintf("CustomLibrary:: opened Library {%s}", alternative.value.c_str());
            return;
        }
    }
    // The log line depends on the last alternative: if that one is meant for another display, the
    // import ends without a message.
    if (!alternatives.empty() && alternatives.back().eligible)
        LogPrintf("CustomLibrary:: ERROR, can't open Library {%s}", alternatives.back().value.c_str());
}

}  // namespace

void SetCustomLibraryDisplay(bool retina, bool small)
{
    g_retina.store(retina);
    g_small.store(small);
}

void CustomLibrary::ParseDOM(const DOMNodeIterator& node, ObjectLibrary* objectLibrary)
{
    auto* library = dynamic_cast<Library*>(objectLibrary);
    if (library == nullptr || !node.IsValid())
        return;
    const bool retina = g_retina.load();
    const bool small = g_small.load();
    for (const DOMAttributeIterator& a : Attributes(node)) {
        if (!NameIs(a.GetName(), "type"))
            continue;
        const KString type = a.GetString();
        // A type other than these two never drops the element.
        if ((CompareLibraryNames(type, "retina") == 0 && !retina) ||
            (CompareLibraryNames(type, "small") == 0 && !small))
            return;
    }
    for (const DOMNodeIterator& e : Children(node))
        if (e.GetType() == DOMNODE_ELEMENT && NameIs(e.GetName(), "import"))
            OpenImport(*library, e, retina, small);
    // Imports are handled by now; removing them from the document keeps them out of the library
    // body read next.
    while (node.RemoveChild("import")) {}
    library->ParseDOM(node, KString(), KString());
}

}  // namespace Opal
