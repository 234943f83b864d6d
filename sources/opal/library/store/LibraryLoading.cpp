// Loading a library: running its loader blocking or in the background,
// telling its listeners, and initialising the prototypes its documents
// declared once every file of the run is loaded.

#include <algorithm>

#include "engine/threads/RunnableTask.h"
#include "engine/system/VeltraAssert.h"
#include "engine/threads/TaskQueues.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/library/store/LibraryListener.h"
#include "sources/opal/library/store/LoadWorkItems.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "sources/opal/Threads/LoaderGlobals.h"

namespace Opal {

namespace {

// Starts the background run on the pumping thread, or hands itself on to
// the main-thread queue again when it finds itself elsewhere.
void StartBackgroundLoad(Library* library)
{
    if (KSystem::isMainThread()) {
        // Set before Run, so the library is already listening when the background run begins.
        library->GetLoader().SetListener(library);
        library->GetLoader().Run(false);
        return;
    }
    // The task holds a bare pointer, so the library has to stay alive until the task has run.
    KSystem::postMainThreadTask(MakeTask([library] { StartBackgroundLoad(library); }, RunnableTaskBase::kMainThread));
}

}  // namespace

// A background load only starts here and returns at once. A blocking load reports each stage
// itself on the calling thread, and OnLoadFinished follows even when the loader left an error, so
// listeners can hear both.
void Library::Load(bool blocking)
{
    if (!blocking) {
        StartBackgroundLoad(this);
        return;
    }
    VELTRA_ASSERT(MayTouchTrees(), "a library loads on the logic thread only (or in a private tree's load)");
    OnLoadStarted();
    m_loader->Run(true);
    const KString error = m_loader->GetLastError();
    if (!error.empty())
        OnLoadError(error);
    OnLoadFinished();
}

// Takes ownership of the item: the loader accepts it or it is deleted here, so callers must not
// use it afterwards. Null is ignored.
void Library::AddWorkItem(OpalThreads::IWorkItem* item)
{
    if (item != nullptr && !m_loader->AddWorkItem(item))
        delete item;
}

// True comes back even for an empty handle or during shutdown, when nothing is queued, so the
// result says nothing about the image.
bool Library::QueueImageLoad(const SharedItem<Image>& image)
{
    if (image.Get() != nullptr && !OpalThreads::IsAppShuttingDown())
        AddWorkItem(new LoadImage_WorkItem(image));
    return true;
}

void Library::AddListener(LibraryListener* listener)
{
    if (listener == nullptr)
        return;
    m_listeners.push_back(listener);
    // Sorting brings duplicates together for unique, so each listener is kept once. It also means
    // listeners are called in address order, not in the order they were added.
    std::sort(m_listeners.begin(), m_listeners.end(), std::less<LibraryListener*>());
    m_listeners.erase(std::unique(m_listeners.begin(), m_listeners.end()), m_listeners.end());
}

void Library::RemoveListener(LibraryListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void Library::RemoveAllListeners()
{
    m_listeners.clear();
}

// Queues the key, not the object: DequeueInitItem looks it up later and so returns what the
// library holds by then.
void Library::EnqueueInitItem(const KString& key)
{
    try {
        m_initQueue.push_back(key);
    } catch (...) {
        LogString("ERROR: Opal::Library::EnqueueInitItem( ) throws exception");
        throw;
    }
}

// Null means either an empty queue or a key without an object, so a caller draining the queue must
// test the queue itself, as OnLoadFinished does.
OpalAnimation::DisplayObject* Library::DequeueInitItem()
{
    try {
        if (m_initQueue.empty())
            return nullptr;
        // Copied because pop_front destroys the front element.
        const KString key = m_initQueue.front();
        m_initQueue.pop_front();
        return GetDisplayObject(key);
    } catch (...) {
        LogString("ERROR: Opal::Library::DequeueInitItem( ) throws exception");
        throw;
    }
}

void Library::OnLoadStarted()
{
    // A copy: a listener may add listeners while it is told.
    const std::vector<LibraryListener*> listeners = m_listeners;
    for (LibraryListener* l : listeners)
        l->OnLibraryStarted(this);
}

void Library::OnLoadNotify()
{
    // A snapshot again: a listener removed during the round is still called in it.
    const std::vector<LibraryListener*> listeners = m_listeners;
    for (LibraryListener* l : listeners)
        l->OnLibraryNotify(this);
}

void Library::OnLoadProgress(float fraction)
{
    const std::vector<LibraryListener*> listeners = m_listeners;
    for (LibraryListener* l : listeners)
        l->OnLibraryProgress(this, fraction);
}

void Library::OnLoadError(const KString& message)
{
    const std::vector<LibraryListener*> listeners = m_listeners;
    bool cancel = false;
    // Each listener is told even after one has answered false; a single false is enough to cancel.
    for (LibraryListener* l : listeners)
        if (!l->OnLibraryError(this, message))
            cancel = true;
    if (cancel)
        m_loader->Cancel();
}

// Prototypes are initialised first, then library objects get OnLoaded, and listeners come last, so
// they see a library that is ready for use. Keys queued by an InitAll call are handled in the same
// loop.
void Library::OnLoadFinished()
{
    while (!m_initQueue.empty())
        if (OpalAnimation::DisplayObject* object = DequeueInitItem())
            object->InitAll();
    for (auto& entry : m_libraryObjects)
        if (entry.second)
            entry.second->OnLoaded();
    const std::vector<LibraryListener*> listeners = m_listeners;
    for (LibraryListener* l : listeners)
        l->OnLibraryFinished(this);
}

}  // namespace Opal
