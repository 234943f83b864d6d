#pragma once

// The store of named resources screens, dialogs, effects and game code take
// what they show and play from: prototype display objects, library objects,
// images, fonts, sample and stream ids and strings. Libraries form a chain:
// a lookup that fails in a library is repeated in its parent, and the last
// library of the chain writes the "not found" line once. Names compare ASCII
// case-insensitively (LibraryNames.h).
//
// A library is filled from library documents (OpenRepository, OpenStringMap,
// ParseDOM: LibraryDocument.cpp), then loaded (Load: its loader runs the work
// items the documents queued, blocking or in the background) and used.
//
// Threads: built and used on the logic thread only (or in a screen's private
// load, Opal::PrivateTreeScope); no lock. Only its loader's work items run on
// workers, touching only the image, font or sound they were given. A library
// must outlive every library that names it as parent.
//
// Failures: every lookup and setter logs one line naming the operation and
// the name when an exception passes through it, and throws it on.

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "engine/system/KString.h"
#include "engine/system/SharedItem.h"
#include "sources/opal/Animation/drawables/TextSource.h"
#include "sources/opal/Threads/Loader.h"
#include "sources/opal/Threads/LoaderListener.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/library/store/LibraryRepository.h"
#include "sources/opal/library/store/SoundEntry.h"

namespace OpalAnimation {
class MutatorList;
}

namespace Opal {

class DOMNodeIterator;
class Font;
class Image;
class LibraryListener;

class Library : public OpalThreads::LoaderListener, public ObjectLibrary, public TextSource {
public:
    template <typename T>
    using Repository = LibraryRepository<T>;

    // Every repository empty, no current folder; the parent is not owned.
    explicit Library(Library* parent = nullptr);
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    // The loader cancels and waits for what workers still run, then Clear.
    ~Library() override;

    Library* GetParent() const { return m_parent; }
    void SetParent(Library* parent) { m_parent = parent; }

    // ---- lookups through the chain (LibraryLookups.cpp)
    SharedItem<Image> GetImage(const KString& name) override;
    SharedItem<Font> GetFont(const KString& name) override;
    int GetSample(const KString& name) override;
    int GetStream(const KString& name);
    LibraryObject* GetLibObject(const KString& name);
    OpalAnimation::DisplayObject* GetDisplayObject(const KString& name) override;
    // A deep copy the caller owns; entries holding null are passed over.
    std::unique_ptr<OpalAnimation::DisplayObject> Clone(const KString& name) override;
    std::unique_ptr<LibraryObject> CloneLibObject(const KString& name, bool deep) override;
    // A deep copy of the "MutatorList" object of that name; none (after the
    // "not found" line when no library holds the name) otherwise.
    std::unique_ptr<OpalAnimation::MutatorList> GetMutatorList(const KString& name);
    bool HasImage(const KString& name);
    bool HasDisplayObject(const KString& name);
    bool HasLibObject(const KString& name);
    // True with `out` set when a library of the chain holds the name; else
    // `out` becomes the application property of that name with its present
    // content as the default, and the answer is false.
    bool GetString(const KString& name, KString& out);
    // TextSource: the same, empty when neither knows the id.
    KString GetString(const KString& id) override;

    // Keys of this library's own repository, in key order.
    std::vector<KString> GetDisplayObjectExportNames();
    std::vector<KString> GetFontExportNames();
    std::vector<KString> GetSampleExportNames();
    std::vector<KString> GetStringExportNames();

    // ---- setters of this library's own repositories
    void SetImage(const KString& name, const SharedItem<Image>& image);
    void SetFont(const KString& name, const SharedItem<Font>& font);
    // Takes ownership; an object stored under the key before is deleted.
    void SetLibObject(const KString& name, std::unique_ptr<LibraryObject> object);
    void SetSample(const KString& name, const SoundEntry& entry);
    void SetStream(const KString& name, const SoundEntry& entry);
    void SetString(const KString& name, const KString& text);
    // Stores a prototype (deleting one stored under the key) and queues its
    // key for initialisation at the end of the next load.
    void SetDisplayObject(const KString& name, std::unique_ptr<OpalAnimation::DisplayObject> object);

    // The sample plays once through the sound manager; false for an id
    // outside 0..255 (none included).
    bool PlaySample(const KString& name);

    // ---- paths (LibraryPaths.cpp)
    // "~/" and "~\" become the current folder (the first of each piece);
    // pieces between '%' signs go through the folder aliases.
    KString ResolvePath(const KString& path) override;
    void PushDir(const KString& folder);
    void PopDir();
    KString GetCurrentDir() const { return m_currentFolder; }

    // Empties the repositories (deleting display objects and library
    // objects, releasing handles and the samples and streams it loaded) and
    // makes the loader forget this library. Sample and stream entries stay,
    // with id -1 where the id was given back.
    void Clear();

    // ---- documents (LibraryDocument.cpp)
    // Reads a library document (and what it imports); one that exists but
    // cannot be read is reported as damaged data (DOMDoc::FromDataFile).
    [[nodiscard]] bool OpenRepository(const KString& path);
    [[nodiscard]] bool OpenStringMap(const KString& path, const KString& prefix);
    void ParseDOM(const DOMNodeIterator& node, const KString& prefix, const KString& folder);
    // The document being read now (the innermost of an import), for the log
    // lines of what it holds; "" outside a read.
    KString GetDocumentBeingRead() const { return m_openDocuments.empty() ? KString() : m_openDocuments.back(); }

    // ---- loading (LibraryLoading.cpp)
    // Runs the pending work items now (blocking) or starts a background run
    // on the logic thread (from another thread, through the main-thread
    // task queue); the call returns at once then.
    void Load(bool blocking);
    // The loader takes the item; a refused item is deleted.
    void AddWorkItem(OpalThreads::IWorkItem* item);
    // A LoadImage_WorkItem for the image on the loader (none while the
    // application shuts down); always true.
    bool QueueImageLoad(const SharedItem<Image>& image) override;
    // Once each, ordered by identity; not owned.
    void AddListener(LibraryListener* listener);
    // Forgets one listener (a screen that stops following a load it did
    // not start); unknown ones are ignored.
    void RemoveListener(LibraryListener* listener);
    void RemoveAllListeners();
    void EnqueueInitItem(const KString& key);
    OpalAnimation::DisplayObject* DequeueInitItem();
    bool IsInitQueueEmpty() const { return m_initQueue.empty(); }
    OpalThreads::Loader& GetLoader() { return *m_loader; }

    void OnLoadStarted() override;
    void OnLoadNotify() override;
    void OnLoadFinished() override;
    void OnLoadProgress(float fraction) override;
    void OnLoadError(const KString& message) override;

private:
    friend class LibraryDocumentReader;

    // The entry of the first library of the chain that holds the name.
    template <typename T>
    T* FindInChain(Repository<T> Library::*repository, const KString& name);
    void ClearStep(const char* failureLine, void (Library::*step)());
    void ClearDisplayObjects();
    void ClearLibraryObjects();
    void ClearImages();
    void ClearFonts();
    void ClearStrings();
    void ClearSamples();
    void ClearStreams();

    Library* m_parent = nullptr;
    Repository<std::unique_ptr<OpalAnimation::DisplayObject>> m_displayObjects;
    Repository<std::unique_ptr<LibraryObject>> m_libraryObjects;
    Repository<SharedItem<Image>> m_images;
    Repository<SharedItem<Font>> m_fonts;
    Repository<SoundEntry> m_samples;
    Repository<SoundEntry> m_streams;
    Repository<KString> m_strings;
    std::vector<LibraryListener*> m_listeners;
    std::deque<KString> m_initQueue;
    std::vector<KString> m_folderStack;
    KString m_currentFolder;
    // Documents being read, innermost last: a document that would include
    // one of them is refused.
    std::vector<KString> m_openDocuments;
    // Never null until the destructor, which stops it before anything else.
    std::unique_ptr<OpalThreads::Loader> m_loader;
};

}  // namespace Opal
