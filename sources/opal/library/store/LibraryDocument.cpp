// The reader of library documents: OpenRepository, OpenStringMap and
// ParseDOM with one handler per element kind. Reading only registers entries
// and queues load work items; nothing is loaded until Library::Load.

#include <memory>
#include <vector>

#include "engine/system/StringUtils.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Threads/LoaderGlobals.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/font/FontManager.h"
#include "sources/opal/font/FontState.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/image/ImageFrame.h"
#include "sources/opal/image/ImageState.h"
#include "sources/opal/library/LibraryObjectRegistry.h"
#include "sources/opal/library/store/LibraryDocumentReader.h"
#include "sources/opal/library/store/LibraryPaths.h"
#include "sources/opal/library/store/LoadWorkItems.h"
#include "sources/opal/library/store/SharedImageRepository.h"
#include "sources/opal/sound/SoundHost.h"
#include "sources/opal/sound/SoundManager.h"

namespace Opal {

namespace {

// How deep documents may nest through src, path, Import and custom
// libraries; a cycle the open-document check misses stops here.
constexpr std::size_t kMaxDocumentDepth = 32;

// Element names, and attribute names met while walking an element, are matched through this, so
// "image" and "IMAGE" select the same handler.
bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

// Walks an element's attributes in document order.
template <typename Visit>
void ForEachAttribute(const DOMNodeIterator& element, Visit visit)
{
    for (const DOMAttributeIterator& a : Attributes(element))
        visit(a);
}

// Visits direct children only. A return inside the visitor ends that one visit, not the walk, so
// callers that want the first match keep a flag of their own.
template <typename Visit>
void ForEachChildElement(const DOMNodeIterator& node, Visit visit)
{
    for (const DOMNodeIterator& e : Children(node))
        if (e.GetType() == DOMNODE_ELEMENT)
            visit(e);
}

// The attribute asked for by its exact name, or an absent iterator.
bool FindExact(const DOMNodeIterator& element, const char* name, KString& value)
{
    // On false the value is left untouched, and callers rely on that for their defaults:
    // ParseGroup's prefix stays empty when the attribute is missing. An attribute that is present
    // but empty still gives true.
    const DOMAttributeIterator a = element.FindAttribute(name);
    if (!a.IsPresent())
        return false;
    value = a.GetString();
    return true;
}

// A document volume: 0..1 as written; (1, 100] is a percentage; the result
// is clamped to 0..1 so no manager ever receives a gain above full.
float ReadVolume(const DOMAttributeIterator& a)
{
    // With these steps 0.5 stays 0.5, 50 becomes 0.5 and 1.5 counts as a percentage, giving 0.015.
    // A value of 250 is outside the percentage range, stays as it is and is clamped to 1.
    float volume = a.AsFloat(1.0f);
    if (volume > 1.0f && volume <= 100.0f)
        volume /= 100.0f;
    // Written as a negated comparison so that NaN, which fails every comparison, becomes 0 along
    // with the negative values.
    if (!(volume >= 0.0f))
        volume = 0.0f;
    return volume > 1.0f ? 1.0f : volume;
}

// The text a document path is compared by when checking for re-entry.
KString DocumentKey(const KString& path)
{
    // Builds one spelling for paths that differ only in case, slash direction, doubled slashes or
    // "." steps: ".\Data//UI/./Main.xml" becomes "data/ui/main.xml". A ".." step is kept as
    // written. The key is only compared, never opened.
    KString key;
    key.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        char c = path[i] == '\\' ? '/' : path[i];
        if (c == '/' && !key.empty() && key.back() == '/')
            continue;
        // Drops a slash and the dot after it when the dot is a whole path step. The slash that
        // follows is then handled by the next round, so "a/./b" gives "a/b", while "a/.b" and
        // "a/../b" keep their dots.
        if (c == '/' && i + 1 < path.size() && path[i + 1] == '.' &&
            (i + 2 == path.size() || path[i + 2] == '/' || path[i + 2] == '\\')) {
            ++i;
            continue;
        }
        // The cast to unsigned char keeps bytes above 127 from reaching the fold as negative
        // numbers.
        key.push_back(static_cast<char>(KString::foldAscii(static_cast<unsigned char>(c))));
    }
    while (key.size() > 2 && key[0] == '.' && key[1] == '/')
        key.erase(0, 2);
    return key;
}

}  // namespace

LibraryDocumentReader::OpenScope::OpenScope(Library& library, const KString& path) : m_library(library)
{
    std::vector<KString>& open = library.m_openDocuments;
    // The resolved file name is preferred, so two paths that resolve to the same file share a key.
    // The path as given is used when nothing resolves.
    const KString key = DocumentKey(DOMDoc::ResolveFileName(path).empty() ? path : DOMDoc::ResolveFileName(path));
    // Only documents still open are compared. The same document may therefore be read twice in a
    // row, for example by two siblings, but not from within itself.
    for (const KString& p : open) {
        if (p == key) {
            LogPrintf("ERROR: Opal::Library: '%s' includes itself; not read again", path.c_str());
            return;
        }
    }
    // With 32 documents open, the next one is refused. String maps count as well, because
    // OpenStringMap opens the same kind of scope.
    if (open.size() >= kMaxDocumentDepth) {
        LogPrintf("ERROR: Opal::Library: '%s' nests documents too deeply; not read", path.c_str());
        return;
    }
    open.push_back(key);
    m_entered = true;
}

LibraryDocumentReader::OpenScope::~OpenScope()
{
    // A refused scope pushed nothing, so popping here would remove the entry of the document that
    // tried to include it. Scopes nest strictly, which makes the last entry the one this scope
    // added.
    if (m_entered)
        m_library.m_openDocuments.pop_back();
}

// True means that this document was opened and its root element walked. Failures of documents or
// entries inside it do not change the answer.
bool Library::OpenRepository(const KString& path)
{
    if (!IsAllowedLibraryPath(path))
        return false;
    LibraryDocumentReader::OpenScope scope(*this, path);
    if (!scope.Entered())
        return false;
    std::unique_ptr<DOMDoc> doc(DOMDoc::FromDataFile(path));
    if (!doc) {
        LogPrintf("ERROR: Opal::Library::OpenRepository() Opening %s", path.c_str());
        return false;
    }
    DOMNodeIterator root;
    bool found = false;
    // The first child element with one of the three accepted names becomes the root; later ones
    // are ignored.
    ForEachChildElement(doc->GetRoot(), [&](const DOMNodeIterator& e) {
        if (found)
            return;
        const KString name = e.GetName();
        if (NameIs(name, "Library") || NameIs(name, "Dictionary") || NameIs(name, "Repository")) {
            root = e;
            found = true;
        }
    });
    if (!found) {
        LogPrintf("ERROR: Opal::Library::OpenRepository() Could not Find <Library> tag in %s", path.c_str());
        return false;
    }
    // While the document is read, "~/" in its paths means the document's own folder. The previous
    // folder has to come back on both ways out, hence the PopDir in the handler as well as after
    // it; otherwise the including document would resolve its remaining paths against the wrong
    // folder.
    PushDir(LibraryFolderOf(path));
    try {
        // An included document starts with an empty prefix and folder, so those of the group that
        // included it do not reach its entries.
        ParseDOM(root, KString(), KString());
    } catch (...) {
        PopDir();
        throw;
    }
    PopDir();
    return true;
}

bool Library::OpenStringMap(const KString& path, const KString& prefix)
{
    if (!IsAllowedLibraryPath(path))
        return false;
    LibraryDocumentReader::OpenScope scope(*this, path);
    if (!scope.Entered())
        return false;
    Buffer buffer;
    if (!LoadFileToBuffer(path.c_str(), buffer)) {
        LogPrintf("ERROR: Library::OpenStringMap: cannot open file: %s", path.c_str());
        return false;
    }
    std::unique_ptr<DOMDoc> doc(DOMDoc::FromBufferByName(buffer, path));
    if (!doc) {
        LogPrintf("ERROR: Opal::Library::OpenStringMap() Parsing %s", path.c_str());
        return false;
    }
    DOMNodeIterator map;
    bool found = false;
    ForEachChildElement(doc->GetRoot(), [&](const DOMNodeIterator& e) {
        if (!found && NameIs(e.GetName(), "StringMap")) {
            map = e;
            found = true;
        }
    });
    if (!found) {
        LogPrintf("ERROR: Opal::Library::OpenStringMap() Could not Find <StringMap> tag in %s", path.c_str());
        return false;
    }
    // No folder is pushed for a string map, so "~/" inside it still means the folder that was
    // current when it was opened.
    LibraryDocumentReader(*this).ParseStringMap(map, prefix, KString());
    return true;
}

void Library::ParseDOM(const DOMNodeIterator& node, const KString& prefix, const KString& folder)
{
    if (!node.IsValid() || node.GetType() != DOMNODE_ELEMENT)
        return;
    // Included documents are read before the element's own children, so their entries are already
    // registered when the children are handled. A failed include does not stop the reading of the
    // rest.
    ForEachAttribute(node, [&](const DOMAttributeIterator& a) {
        const KString name = a.GetName();
        if (NameIs(name, "src") || NameIs(name, "path"))
            static_cast<void>(OpenRepository(ResolvePath(a.GetString())));
    });
    LibraryDocumentReader reader(*this);
    ForEachChildElement(node, [&](const DOMNodeIterator& e) { reader.ParseElement(e, prefix, folder); });
}

// Every name without a branch of its own goes to ParseInstance, so a new element kind needs its
// branch ahead of the last else.
void LibraryDocumentReader::ParseElement(const DOMNodeIterator& e, const KString& prefix, const KString& folder)
{
    const KString name = e.GetName();
    if (NameIs(name, "Group"))
        ParseGroup(e);
    else if (NameIs(name, "StringMap"))
        ParseStringMap(e, prefix, folder);
    else if (NameIs(name, "Image"))
        ParseImage(e, prefix, folder);
    else if (NameIs(name, "ImageFrame"))
        ParseImageFrame(e, prefix);
    else if (NameIs(name, "Sound") || NameIs(name, "Sample"))
        ParseSound(e, prefix, folder, false);
    else if (NameIs(name, "Stream") || NameIs(name, "Music"))
        ParseSound(e, prefix, folder, true);
    else if (NameIs(name, "Font"))
        ParseFont(e, prefix, folder);
    else if (NameIs(name, "Import"))
        ParseImport(e);
    else
        ParseInstance(e, name, prefix);
}

void LibraryDocumentReader::ParseGroup(const DOMNodeIterator& e)
{
    KString value;
    if (FindExact(e, "skip", value) && e.FindAttribute("skip").AsBool(false))
        return;
    // The group's folder and prefix replace those of an enclosing group instead of adding to them:
    // a group with prefix "b_" inside one with "a_" registers "b_x", not "a_b_x".
    const KString folder = FindExact(e, "dir", value) ? m_library.ResolvePath(value) : KString();
    KString prefix;
    static_cast<void>(FindExact(e, "prefix", prefix));
    m_library.ParseDOM(e, prefix, folder);
}

void LibraryDocumentReader::ParseStringMap(const DOMNodeIterator& e, const KString& prefix, const KString& folder)
{
    ForEachAttribute(e, [&](const DOMAttributeIterator& a) {
        const KString name = a.GetName();
        if (NameIs(name, "src") || NameIs(name, "path"))
            static_cast<void>(m_library.OpenStringMap(m_library.ResolvePath(folder + a.GetString()), prefix));
    });
    // Text the parser has already decoded must not be decoded again: an escaped ampersand followed
    // by "lt;" would end up as a less-than sign.
    const bool decoded = e.TextIsDecoded();
    ForEachChildElement(e, [&](const DOMNodeIterator& s) {
        KString id;
        if (!NameIs(s.GetName(), "String") || !FindExact(s, "id", id))
            return;
        const KString text = s.GetText();
        m_library.SetString(id, decoded ? text : DecodeXmlEntities(text));
    });
}

void LibraryDocumentReader::ParseSound(const DOMNodeIterator& e, const KString& prefix, const KString& folder,
                                       bool stream)
{
    KString path;
    KString exportName;
    float volume = 1.0f;
    bool forceLoad = false;
    ForEachAttribute(e, [&](const DOMAttributeIterator& a) {
        const KString name = a.GetName();
        if (NameIs(name, "path"))
            path = m_library.ResolvePath(folder + a.GetString());
        else if (NameIs(name, "volume"))
            volume = ReadVolume(a);
        else if (NameIs(name, "export"))
            exportName = a.GetString();
        else if (NameIs(name, "forceload"))
            forceLoad = a.AsBool(false);
    });
    SoundHost* host = GetSoundHost();
    SoundManager* sounds = host != nullptr ? host->GetSoundManager() : nullptr;
    MusicManager* music = host != nullptr ? host->GetMusicManager() : nullptr;
    // A stream needs only the music manager and a sample only the sound manager. Without the one
    // it needs, or without a path or export name, the element registers nothing.
    if (path.empty() || exportName.empty() || (stream ? music == nullptr : sounds == nullptr))
        return;
    if (!IsAllowedLibraryPath(path))
        return;
    const KString key = prefix + exportName;
    const int existing = stream ? music->GetIDByName(path.c_str()) : sounds->GetIDByName(path.c_str());
    // A file the manager already knows is shared under its present id and no load is queued. The
    // false in the entry marks the id as not loaded by this library, so Clear does not give it
    // back. With forceload a new id is reserved even for a known file.
    if (existing >= 0 && !forceLoad) {
        const SoundEntry shared{path, existing, volume, false};
        stream ? m_library.SetStream(key, shared) : m_library.SetSample(key, shared);
        return;
    }
    const int id = stream ? music->ReserveFreeID() : sounds->ReserveFreeID();
    // Sample ids must also fit 0..255, the range PlaySample accepts; stream ids only have to be
    // non-negative.
    const bool usable = stream ? id >= 0 : (id >= 0 && id <= 255);
    if (!usable || OpalThreads::IsAppShuttingDown())
        return;
    const SoundEntry owned{path, id, volume, true};
    if (stream) {
        m_library.SetStream(key, owned);
        m_library.AddWorkItem(new LoadStream_WorkItem(path, id, volume));
    } else {
        m_library.SetSample(key, owned);
        m_library.AddWorkItem(new LoadSample_WorkItem(path, id, volume));
    }
}

// A first parse into a plain description finds the path and variant, which are needed to ask the
// repository for the image before there is an object to fill.
void LibraryDocumentReader::ParseImage(const DOMNodeIterator& e, const KString& prefix, const KString& folder)
{
    ImageState description;
    const KString exportName = description.ParseDOM(e, &m_library, folder);
    if (!description.path.empty() && !IsAllowedLibraryPath(description.path))
        return;
    SharedImageRepository* repository = GetSharedImageRepository();
    if (repository == nullptr) {
        LogPrintf("ERROR: Opal::Library: no shared image repository for image '%s'", exportName.c_str());
        return;
    }
    bool created = false;
    SharedItem<Image> handle = repository->GetSharedImage(description.path, description.variant, &created);
    // The key is registered before the check below, so an image that another element created can
    // still be found under this name.
    m_library.SetImage(prefix + exportName, handle);
    if (!created || OpalThreads::IsAppShuttingDown() || handle.Get() == nullptr)
        return;
    // Only the element that created the shared image fills it and queues its load. A later element
    // with the same path and variant just adds another key to it, and its own attributes are not
    // applied.
    handle->ParseDOM(e, &m_library, folder);
    m_library.AddWorkItem(new LoadImage_WorkItem(handle));
}

void LibraryDocumentReader::ParseImageFrame(const DOMNodeIterator& e, const KString& prefix)
{
    ImageState description;
    const KString key = prefix + description.ParseDOM(e, &m_library, KString());
    // Looks in this library only, not in its parents. A frame already held under the key is parsed
    // again in place, so handles given out earlier keep pointing at the same object.
    SharedItem<Image>* own = m_library.m_images.Find(key);
    if (own != nullptr && own->Get() != nullptr) {
        (*own)->ParseDOM(e, &m_library, KString());
        return;
    }
    SharedImageRepository* repository = GetSharedImageRepository();
    if (repository == nullptr) {
        LogPrintf("ERROR: Opal::Library: no shared image repository for image '%s'", key.c_str());
        return;
    }
    auto frame = std::make_unique<ImageFrame>(&m_library);
    frame->ParseDOM(e, &m_library, KString());
    // Frames have no file: they are entered under a name no file can have.
    const KString sharedPath = "!" + frame->atlasName + "#" + key;
    // An atlas name "icons" and key "ui_star" give "!icons#ui_star". The name is built in its own
    // statement because it reads the frame, which is handed over by release here.
    m_library.SetImage(key, repository->SetSharedImage(sharedPath, description.variant, frame.release()));
}

void LibraryDocumentReader::ParseFont(const DOMNodeIterator& e, const KString& prefix, const KString& folder)
{
    KString fontFolder = m_library.GetCurrentDir();
    KString path;
    if (FindExact(e, "path", path)) {
        const KString resolved = m_library.ResolvePath(folder + path);
        const std::size_t slash = resolved.find_last_of("/\\");
        // The slash is kept, so "fonts/ui/title.fnt" gives "fonts/ui/"; a path without a slash
        // gives an empty folder. With no path attribute the current folder is used.
        fontFolder = slash == KString::npos ? KString() : KString(resolved.substr(0, slash + 1));
    }
    FontState description;
    KString exportName;
    description.ParseDOM(exportName, e, &m_library, fontFolder, folder);
    if (!description.path.empty() && !IsAllowedLibraryPath(description.path))
        return;
    FontManager* fonts = FontManager::GetInstance();
    if (fonts == nullptr) {
        LogPrintf("ERROR: Opal::Library: no font manager for font '%s'", exportName.c_str());
        return;
    }
    bool needsLoading = false;
    SharedItem<Font> handle = fonts->GetFont(description, &needsLoading);
    m_library.SetFont(prefix + exportName, handle);
    // The font manager says whether the font still has to be loaded. The handle is stored either
    // way, so a font that is already available costs no second work item.
    if (needsLoading && !OpalThreads::IsAppShuttingDown())
        m_library.AddWorkItem(new LoadFont_WorkItem(handle));
}

void LibraryDocumentReader::ParseImport(const DOMNodeIterator& e)
{
    std::vector<KString> alternatives;
    ForEachAttribute(e, [&](const DOMAttributeIterator& a) {
        const KString name = a.GetName();
        if (NameIs(name, "path") || NameIs(name, "file"))
            alternatives.push_back(a.GetString());
    });
    // The path and file attributes are alternatives in document order: the first that opens ends
    // the import. One that is not allowed, does not resolve or is refused as already open passes
    // the turn to the next, and the closing line names only the last.
    for (const KString& value : alternatives) {
        const KString expanded = m_library.ResolvePath(value);
        if (!IsAllowedLibraryPath(expanded))
            continue;
        const KString name = DOMDoc::ResolveFileName(expanded);
        if (!name.empty() && m_library.OpenRepository(name))
            return;
    }
    if (!alternatives.empty())
        LogPrintf("Library:: ERROR: can't import library {%s}", alternatives.back().c_str());
}

}  // namespace Opal
