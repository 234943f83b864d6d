// The instance handler: an element that is none of the library's own kinds
// is a copy of a library prototype or library object, or a new object of a
// registered class, tried in that order.

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/library/LibraryObjectRegistry.h"
#include "sources/opal/library/store/LibraryDocumentReader.h"

namespace Opal {

// Final step for both display-object branches of ParseInstance. An exported instance goes to
// SetDisplayObject unconditionally, while one keyed by its own name may only fill a free key. When
// the key is taken, the first entry stays and the new object is destroyed on return, as this
// method owns it.
void LibraryDocumentReader::StoreInstance(const KString& key, bool hasExport,
                                          std::unique_ptr<OpalAnimation::DisplayObject> object)
{
    if (!hasExport && m_library.m_displayObjects.Contains(key)) {
        LogPrintf("ERROR: Opal::Library::ParseDOM() instance without export would replace '%s'; kept the first",
                  key.c_str());
        return;
    }
    m_library.SetDisplayObject(key, std::move(object));
}

void LibraryDocumentReader::ParseInstance(const DOMNodeIterator& e, const KString& name, const KString& prefix)
{
    const DOMAttributeIterator exportAttribute = e.FindAttribute("export");
    const bool hasExport = exportAttribute.IsPresent();
    const KString exportName = hasExport ? exportAttribute.GetString() : KString();

    // A null clone falls through to the kinds below, unlike the library-object branch, which
    // returns either way.
    if (m_library.HasDisplayObject(name)) {
        if (std::unique_ptr<OpalAnimation::DisplayObject> copy = m_library.Clone(name)) {
            if (hasExport)
                copy->SetName(exportName);
            // The key is fixed before ParseDOM, so a name the element sets later does not change
            // it. With prefix "menu." and export "ok" the key is "menu.ok", while the object
            // itself is named just "ok".
            const KString key = prefix + (hasExport ? exportName : copy->GetName());
            copy->ParseDOM(e, &m_library);
            StoreInstance(key, hasExport, std::move(copy));
            return;
        }
    }
    if (m_library.HasLibObject(name)) {
        std::unique_ptr<LibraryObject> copy = m_library.CloneLibObject(name, true);
        if (!hasExport)
            LogString("Opal::Library::ParseDOM() cloned LibraryObject missing export attribute");
        if (copy) {
            const KString key = prefix + exportName;
            copy->SetName(key);
            m_library.SetLibObject(key, std::move(copy));
        }
        // Leaves even when the clone is null, so a name known as a library object never reaches
        // class creation.
        return;
    }
    if (std::unique_ptr<OpalAnimation::DisplayObject> object = OpalAnimation::CreateDisplayObject(name)) {
        // Parsing comes first because, without an export, the name the object holds afterwards
        // becomes its key.
        object->ParseDOM(e, &m_library);
        if (hasExport)
            object->SetName(exportName);
        else
            LogPrintf("ERROR: Opal::Library::ParseDOM() did not find export name for INSTANCE: '%s'",
                      object->GetName().c_str());
        // Built in its own statement because it reads object, which the next call moves from.
        const KString key = prefix + (hasExport ? exportName : object->GetName());
        StoreInstance(key, hasExport, std::move(object));
        return;
    }
    if (std::unique_ptr<LibraryObject> object = CreateLibraryObject(name)) {
        object->ParseDOM(e, &m_library);
        const KString key = prefix + exportName;
        if (!hasExport)
            LogPrintf("Opal::Library::ParseDOM() %s missing export attribute", name.c_str());
        // Library objects carry the whole key, prefix included, as their name.
        object->SetName(key);
        m_library.SetLibObject(key, std::move(object));
        return;
    }
    LogPrintf("ERROR: Opal::Library::ParseDOM() does not recognize '%s' tag", name.c_str());
}

}  // namespace Opal
