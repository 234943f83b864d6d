/*
 * Stores images, fonts, sounds, strings, display objects and library objects by name, one
 * repository for each kind. Lookups search this library and then its chain of parents, so a nearer
 * entry hides one of the same name further up, while the setters, the export name lists and Clear
 * touch this library alone. Many calls run inside GuardLibraryCall, which is given a message and
 * the name concerned. On destruction the loader is stopped before Clear empties the repositories
 * and gives owned sounds back to their managers.
 */
#include "sources/opal/library/store/Library.h"

#include <algorithm>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/library/store/LibraryGuard.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/LayoutServices.h"
#include "sources/opal/sound/SoundHost.h"
#include "sources/opal/sound/SoundManager.h"

namespace Opal {

namespace {

// The keys are copied in the map's own order, so the list stays valid when the library changes
// later.
template <typename Map>
std::vector<KString> KeysOf(const Map& map)
{
    std::vector<KString> keys;
    keys.reserve(map.size());
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}

// Null when there is no sound host; callers test for it and then skip the sound work.
SoundManager* GetAppSoundManager()
{
    SoundHost* host = GetSoundHost();
    return host != nullptr ? host->GetSoundManager() : nullptr;
}

MusicManager* GetAppMusicManager()
{
    SoundHost* host = GetSoundHost();
    return host != nullptr ? host->GetMusicManager() : nullptr;
}

}  // namespace

// The parent is borrowed: it is never deleted here and must outlive this library, because every
// chain lookup follows the raw pointer.
Library::Library(Library* parent) : m_parent(parent), m_loader(std::make_unique<OpalThreads::Loader>()) {}

// The loader goes first: it cancels and waits for the items workers still
// run, so no sample is loaded into an id that Clear has just given back.
Library::~Library()
{
    m_loader->SetListener(nullptr);
    m_loader.reset();
    Clear();
    m_parent = nullptr;
    RemoveAllListeners();
}

// The member pointer selects the repository, so one loop serves every kind of entry, and the key
// is built once for the whole walk. With "logo" in both a child and its parent, a call on the
// child returns the child's. The result points into the repository and must not be kept across
// changes to it.
template <typename T>
T* Library::FindInChain(Repository<T> Library::*repository, const KString& name)
{
    const LibraryKey key(name);
    for (Library* library = this; library != nullptr; library = library->m_parent)
        if (T* found = (library->*repository).Find(key))
            return found;
    return nullptr;
}

SharedItem<Image> Library::GetImage(const KString& name)
{
    return GuardLibraryCall("ERROR: Opal::Library::GetImage( %s ) throws exception", name, [&] {
        // An entry that holds an empty handle counts as found: it ends the search and is returned
        // without the log line.
        if (const SharedItem<Image>* found = FindInChain(&Library::m_images, name))
            return *found;
        LogPrintf("ERROR: Opal::Library::GetImage: '%s' not found", name.c_str());
        return SharedItem<Image>();
    });
}

SharedItem<Font> Library::GetFont(const KString& name)
{
    return GuardLibraryCall("ERROR: Opal::Library::GetFont( %s ) throws exception", name, [&] {
        if (const SharedItem<Font>* found = FindInChain(&Library::m_fonts, name))
            return *found;
        LogPrintf("ERROR: Opal::Library::GetFont: '%s' not found", name.c_str());
        return SharedItem<Font>();
    });
}

int Library::GetSample(const KString& name)
{
    // An entry whose sample was given back by ClearSamples still counts as found: it yields -1
    // without the log line and hides a parent's sample of that name.
    if (const SoundEntry* found = FindInChain(&Library::m_samples, name))
        return found->id;
    LogPrintf("ERROR: Opal::Library::GetSample: '%s' not found", name.c_str());
    return -1;
}

int Library::GetStream(const KString& name)
{
    // As with samples, an unloaded stream keeps its entry and yields -1 from here.
    if (const SoundEntry* found = FindInChain(&Library::m_streams, name))
        return found->id;
    LogPrintf("ERROR: Opal::Library::GetStream: '%s' not found", name.c_str());
    return -1;
}

LibraryObject* Library::GetLibObject(const KString& name)
{
    return GuardLibraryCall("ERROR: Opal::Library::GetLibObject( %s ) throws exception", name, [&]() -> LibraryObject* {
        // The library keeps ownership; the pointer is good until the entry is replaced or cleared.
        if (const auto* found = FindInChain(&Library::m_libraryObjects, name))
            return found->get();
        LogPrintf("ERROR: Opal::Library::GetLibObject: '%s' not found", name.c_str());
        return nullptr;
    });
}

OpalAnimation::DisplayObject* Library::GetDisplayObject(const KString& name)
{
    return GuardLibraryCall("ERROR: Opal::Library::GetDisplayObject( %s ) Throws exception", name,
                            [&]() -> OpalAnimation::DisplayObject* {
                                // A missing name gives null without a log line, unlike
                                // GetLibObject.
                                const auto* found = FindInChain(&Library::m_displayObjects, name);
                                return found != nullptr ? found->get() : nullptr;
                            });
}

std::unique_ptr<OpalAnimation::DisplayObject> Library::Clone(const KString& name)
{
    return GuardLibraryCall("ERROR: Opal::Library::Clone( %s ) Throws exception", name,
                            [&]() -> std::unique_ptr<OpalAnimation::DisplayObject> {
                                // Walks the chain itself instead of through FindInChain, so an
                                // entry holding null does not end the search. If the child has a
                                // null "dialog" and the parent a real one, the parent's is cloned,
                                // whereas GetDisplayObject returns null.
                                const LibraryKey key(name);
                                for (Library* l = this; l != nullptr; l = l->m_parent) {
                                    auto* found = l->m_displayObjects.Find(key);
                                    if (found != nullptr && *found)
                                        return (*found)->Clone(true);
                                }
                                return nullptr;
                            });
}

std::unique_ptr<LibraryObject> Library::CloneLibObject(const KString& name, bool deep)
{
    return GuardLibraryCall("ERROR: Opal::Library::CloneLibObject( %s ) throws exception", name,
                            [&]() -> std::unique_ptr<LibraryObject> {
                                // Null entries are skipped as in Clone. The first real object ends
                                // the walk, even when its class cannot be copied and CloneObject
                                // returns null.
                                const LibraryKey key(name);
                                for (Library* l = this; l != nullptr; l = l->m_parent) {
                                    auto* found = l->m_libraryObjects.Find(key);
                                    if (found != nullptr && *found)
                                        return (*found)->CloneObject(deep);
                                }
                                return nullptr;
                            });
}

std::unique_ptr<OpalAnimation::MutatorList> Library::GetMutatorList(const KString& name)
{
    LibraryObject* object = GetLibObject(name);
    // The type name is what justifies the static_cast below, so a class may report "MutatorList"
    // only if it is OpalAnimation::MutatorList or derives from it. A missing name has been logged
    // by GetLibObject; a wrong type returns null silently.
    if (object == nullptr || object->GetTypeName() != "MutatorList")
        return nullptr;
    return static_cast<OpalAnimation::MutatorList*>(object)->Clone(true);
}

bool Library::HasImage(const KString& name)
{
    return GuardLibraryCall("ERROR: Opal::Library::HasImage( %s ) throws exception", name,
                            [&] { return FindInChain(&Library::m_images, name) != nullptr; });
}

bool Library::HasDisplayObject(const KString& name)
{
    // Tests for the entry, not its content: a null entry gives true here although Clone may return
    // nothing.
    return GuardLibraryCall("ERROR: Opal::Library::HasDisplayObject( %s ) Throws exception", name,
                            [&] { return FindInChain(&Library::m_displayObjects, name) != nullptr; });
}

bool Library::HasLibObject(const KString& name)
{
    return GuardLibraryCall("ERROR: Opal::Library::HasLibObject( %s ) throws exception", name,
                            [&] { return FindInChain(&Library::m_libraryObjects, name) != nullptr; });
}

// The result says only whether a library in the chain holds the string. On false, the application
// properties may still have filled `out`, with its previous value passed as the fallback; without
// properties it is left untouched.
bool Library::GetString(const KString& name, KString& out)
{
    if (const KString* found = FindInChain(&Library::m_strings, name)) {
        out = *found;
        return true;
    }
    if (Properties* properties = GetAppProperties())
        out = properties->GetStringOr(name, out);
    return false;
}

KString Library::GetString(const KString& id)
{
    // Starts empty, so an id found nowhere gives an empty string.
    KString text;
    GetString(id, text);
    return text;
}

// Parents' names are not included. The empty KString fills the guard's name argument, since no
// single name is concerned.
std::vector<KString> Library::GetDisplayObjectExportNames()
{
    return GuardLibraryCall("ERROR: Opal::Library::GetDisplayObjectExportNames() throws exception", KString(),
                            [&] { return KeysOf(m_displayObjects); });
}

std::vector<KString> Library::GetFontExportNames()
{
    return GuardLibraryCall("ERROR: Opal::Library::GetFontExportNames() throws exception", KString(),
                            [&] { return KeysOf(m_fonts); });
}

std::vector<KString> Library::GetSampleExportNames()
{
    return GuardLibraryCall("ERROR: Opal::Library::GetSampleExportNames() throws exception", KString(),
                            [&] { return KeysOf(m_samples); });
}

std::vector<KString> Library::GetStringExportNames()
{
    return GuardLibraryCall("ERROR: Opal::Library::GetStringExportNames() throws exception", KString(),
                            [&] { return KeysOf(m_strings); });
}

void Library::SetImage(const KString& name, const SharedItem<Image>& image)
{
    // Overwrites an entry of the same name in this library; a parent's entry stays and is merely
    // hidden.
    GuardLibraryCall("ERROR: Opal::Library::SetImage( %s ) throws exception", name, [&] { m_images[name] = image; });
}

void Library::SetFont(const KString& name, const SharedItem<Font>& font)
{
    GuardLibraryCall("ERROR: Opal::Library::SetFont( %s ) Throws exception", name, [&] { m_fonts[name] = font; });
}

void Library::SetLibObject(const KString& name, std::unique_ptr<LibraryObject> object)
{
    // Takes ownership. An object already stored under the name is deleted, which ends pointers
    // handed out by GetLibObject.
    GuardLibraryCall("ERROR: Opal::Library::SetLibObject( %s ) throws exception", name,
                     [&] { m_libraryObjects[name] = std::move(object); });
}

void Library::SetSample(const KString& name, const SoundEntry& entry)
{
    m_samples[name] = entry;
}

void Library::SetStream(const KString& name, const SoundEntry& entry)
{
    m_streams[name] = entry;
}

void Library::SetString(const KString& name, const KString& text)
{
    m_strings[name] = text;
}

void Library::SetDisplayObject(const KString& name, std::unique_ptr<OpalAnimation::DisplayObject> object)
{
    // The object is stored before its name is queued, because the queue call receives only the
    // name.
    m_displayObjects[name] = std::move(object);
    EnqueueInitItem(name);
}

bool Library::PlaySample(const KString& name)
{
    const int id = GetSample(name);
    // The cast folds both bounds into one test: -1 from a failed lookup becomes a huge unsigned
    // number and is refused like 256, while 0 to 255 pass.
    if (static_cast<unsigned>(id) > 255u)
        return false;
    SoundManager* sounds = GetAppSoundManager();
    if (sounds == nullptr)
        return false;
    sounds->PlaySample(id);
    return true;
}

// Logs which step failed and rethrows, so the remaining steps of Clear do not run.
void Library::ClearStep(const char* failureLine, void (Library::*step)())
{
    try {
        (this->*step)();
    } catch (...) {
        LogString(failureLine);
        throw;
    }
}

void Library::Clear()
{
    // The destructor has already reset the loader when it calls Clear, hence the test.
    if (m_loader)
        m_loader->SetListener(nullptr);
    // Display objects and library objects are deleted while the images, fonts and strings are
    // still stored.
    ClearStep("ERROR: Opal::Library::Clear() Throws exception while cleaning SPRITE Repository",
              &Library::ClearDisplayObjects);
    ClearStep("ERROR: Opal::Library::Clear() Throws exception while cleaning Library Object Repository",
              &Library::ClearLibraryObjects);
    ClearStep("ERROR: Opal::Library::Clear() Throws exception while cleaning IMAGE Repository", &Library::ClearImages);
    ClearStep("ERROR: Opal::Library::Clear() Throws exception while cleaning FONT Repository", &Library::ClearFonts);
    ClearStep("ERROR: Opal::Library::Clear() Throws exception while cleaning STRINGS Repository",
              &Library::ClearStrings);
    ClearStep("ERROR: Opal::Library::Clear() Throws exception while cleaning SAMPLE Repository",
              &Library::ClearSamples);
    ClearStreams();
}

void Library::ClearDisplayObjects()
{
    // A prototype may be shown without being handed over (a library's own
    // dialog opened unowned): take it out of its parent before deleting it.
    // A parent in the middle of a walk takes it over and deletes it once the
    // walk ends.
    for (auto& entry : m_displayObjects) {
        OpalAnimation::DisplayObject* object = entry.second.get();
        OpalAnimation::DisplayObject* parent = object != nullptr ? object->GetParent() : nullptr;
        if (parent == nullptr)
            continue;
        // Releasing leaves null in the entry, so the clear below cannot delete an object the
        // parent now owns. In the other branch the entry keeps ownership and the clear deletes the
        // object.
        if (parent->IsIterating())
            parent->RemoveAndDeleteLater(entry.second.release());
        else
            parent->RemoveChild(object);
    }
    m_displayObjects.clear();
}

void Library::ClearLibraryObjects()
{
    m_libraryObjects.clear();
}

void Library::ClearImages()
{
    m_images.clear();
}

void Library::ClearFonts()
{
    m_fonts.clear();
}

void Library::ClearStrings()
{
    m_strings.clear();
}

// The entries stay (callers may still hold their names), but an id given
// back to the manager is no longer this library's: it becomes -1, so a later
// GetSample or PlaySample never reaches a sample another library now owns.
void Library::ClearSamples()
{
    SoundManager* sounds = GetAppSoundManager();
    if (sounds == nullptr)
        return;
    for (auto& entry : m_samples) {
        // An id that is not owned is left alone and stays playable by name after Clear.
        if (!entry.second.owned)
            continue;
        sounds->ReleaseSample(entry.second.id);
        entry.second.id = -1;
        // With the mark gone, a second Clear skips the entry instead of releasing -1.
        entry.second.owned = false;
    }
}

// Follows the rule of ClearSamples for music streams. Clear calls it directly as its last step, so
// an exception from here adds no log line.
void Library::ClearStreams()
{
    MusicManager* music = GetAppMusicManager();
    if (music == nullptr)
        return;
    for (auto& entry : m_streams) {
        if (!entry.second.owned)
            continue;
        music->Unload(entry.second.id);
        entry.second.id = -1;
        entry.second.owned = false;
    }
}

}  // namespace Opal
