/*
 * Routes the social layer's database and storage requests to the installed back end, which is
 * looked up again on each call. With none installed they reach the null back end, which reports
 * failure through the caller's weak listener reference before the request returns. A caller must
 * therefore be ready for its failure callback to run inside its own call.
 */
#include "engine/system/VeltraAssert.h"
#include "engine/threads/TaskQueues.h"
#include "services/social/SocialBackend.h"

namespace {

const char* const kNotImplemented = "Not Implemented";
const char* const kNoStorage = "Firebase not supported.";

NullSocialBackend& TheNullBackend()
{
    // Built on the first call, so it is ready even when another file's static initialiser asks for
    // the back end.
    static NullSocialBackend backend;
    return backend;
}

SocialBackend* g_backend = nullptr;

}  // namespace

void NullSocialBackend::MakePlayServicesAvailable(std::function<void(bool)> done)
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (done)
        done(false);
}

void NullSocialBackend::Write(const DBListenerRef& listener, const KString& path, const Opal::OpalVar& value)
{
    VELTRA_ASSERT(KSystem::isMainThread(), "a social back end is called on the main thread only");
    (void)value;
    // The lock only tests that the listener still exists; it does not prolong its life, because
    // the pointer inside IObserver has a deleter that does nothing.
    if (auto strong = listener.lock())
        strong->OnWriteFailed(path, kNotImplemented);
}

void NullSocialBackend::AddChild(const DBListenerRef& listener, const KString& path, const Opal::OpalVar& value)
{
    (void)value;
    if (auto strong = listener.lock())
        strong->OnAddChildFailed(path, kNotImplemented);
}

void NullSocialBackend::Read(const DBListenerRef& listener, const KString& path)
{
    VELTRA_ASSERT(KSystem::isMainThread(), "a social back end is called on the main thread only");
    if (auto strong = listener.lock())
        strong->OnReadFailed(path, kNotImplemented);
}

void NullSocialBackend::Delete(const DBListenerRef& listener, const KString& path)
{
    if (auto strong = listener.lock())
        strong->OnDeleteFailed(path, kNotImplemented);
}

FIRSubscription NullSocialBackend::Listen(const ValueListenerRef& listener, const KString& path)
{
    (void)listener;
    (void)path;
    // No OnValueCancelled is sent, so the empty handle is the caller's one sign that no watch
    // began.
    return FIRSubscription();
}

void NullSocialBackend::Download(const StorageListenerRef& listener, const KString& fileName)
{
    if (auto strong = listener.lock())
        strong->OnDownloadFailed(fileName, kNoStorage);
}

SocialBackend& GetSocialBackend()
{
    return g_backend != nullptr ? *g_backend : TheNullBackend();
}

void SetSocialBackend(SocialBackend* backend)
{
    // Install before building a FIRFBManager: it asks for the authentication service once, in its
    // constructor, and keeps that pointer.
    g_backend = backend;
}

namespace FIRDatabase {

void Write(const DBListenerRef& listener, const KString& path, const Opal::OpalVar& value)
{
    GetSocialBackend().Write(listener, path, value);
}
void AddChild(const DBListenerRef& listener, const KString& path, const Opal::OpalVar& value)
{
    GetSocialBackend().AddChild(listener, path, value);
}
void Read(const DBListenerRef& listener, const KString& path)
{
    GetSocialBackend().Read(listener, path);
}
void Delete(const DBListenerRef& listener, const KString& path)
{
    GetSocialBackend().Delete(listener, path);
}
FIRSubscription Listen(const ValueListenerRef& listener, const KString& path)
{
    return GetSocialBackend().Listen(listener, path);
}

}  // namespace FIRDatabase

namespace FIRStorage {

void Download(const StorageListenerRef& listener, const KString& fileName)
{
    GetSocialBackend().Download(listener, fileName);
}

}  // namespace FIRStorage
