/*
 * Declares callback interfaces with empty bodies, so that a listener overrides just the answers it
 * needs. A listener derives from Opal::IObserver of an interface and hands its weak reference to a
 * request, and the back end locks that reference to call back. Database and storage answers carry
 * a path and no request number, so a listener with several requests open has to tell them apart by
 * path and by callback.
 */
#pragma once

// The observer interfaces through which the remote back end answers (see
// SocialBackend.h): database requests, watches, the file storage and the
// authentication service, and the downloader of pictures. Every operation
// does nothing by default. Requests name their listener by the weak
// reference of its Opal::IObserver part, so a request never keeps a
// listener alive and a dead listener gets no answer.

#include <memory>

#include "engine/system/KString.h"
#include "services/social/SocialObserver.h"
#include "sources/opal/var/OpalVar.h"

class IFirebaseDBListener {
public:
    // IObserver marks its destructor override, so an interface without a virtual destructor would
    // not compile as its base.
    virtual ~IFirebaseDBListener() = default;
    virtual void OnWriteSuccess(const KString& path) { (void)path; }
    virtual void OnWriteFailed(const KString& path, const KString& error) { (void)path, (void)error; }
    virtual void OnAddChildSuccess(const KString& path) { (void)path; }
    virtual void OnAddChildFailed(const KString& path, const KString& error) { (void)path, (void)error; }
    virtual void OnReadSuccess(const KString& path, Opal::OpalVar value) { (void)path, (void)value; }
    virtual void OnReadFailed(const KString& path, const KString& error) { (void)path, (void)error; }
    virtual void OnQuerySuccess(const KString& path, Opal::OpalVar value) { (void)path, (void)value; }
    virtual void OnQueryFailed(const KString& path, const KString& error) { (void)path, (void)error; }
    virtual void OnDeleteSuccess(const KString& path) { (void)path; }
    virtual void OnDeleteFailed(const KString& path, const KString& error) { (void)path, (void)error; }
};

// Unlike a single read, one watch may call these many times while its handle is kept.
class IFirebaseValueListener {
public:
    virtual ~IFirebaseValueListener() = default;
    virtual void OnValueCancelled(const KString& path, const KString& error) { (void)path, (void)error; }
    virtual void OnValueChanged(const KString& path, Opal::OpalVar value) { (void)path, (void)value; }
    virtual void OnChildAdded(const KString& path, const KString& previous, Opal::OpalVar value)
    {
        (void)path, (void)previous, (void)value;
    }
    virtual void OnChildChanged(const KString& path, const KString& previous, Opal::OpalVar value)
    {
        (void)path, (void)previous, (void)value;
    }
    // Carries no value, unlike the callbacks for an added or changed child, so a listener that
    // needs the removed data must have kept it.
    virtual void OnChildRemoved(const KString& path, const KString& previous) { (void)path, (void)previous; }
};

class IFirebaseStorageListener {
public:
    virtual ~IFirebaseStorageListener() = default;
    virtual void OnUploadFailed(const KString& path, const KString& error) { (void)path, (void)error; }
    virtual void OnUploadDone(const KString& path, int64_t bytes) { (void)path, (void)bytes; }
    virtual void OnUploadReport(const KString& path, int64_t bytes) { (void)path, (void)bytes; }
    // For a download, `path` is the file name that was given to Download; the null back end passes
    // it back unchanged.
    virtual void OnDownloadFailed(const KString& path, const KString& error) { (void)path, (void)error; }
    virtual void OnDownloadDone(const KString& path, int64_t bytes) { (void)path, (void)bytes; }
    virtual void OnDownloadReport(const KString& path, int64_t bytes) { (void)path, (void)bytes; }
    virtual void OnMetadata(const KString& path, Opal::OpalVar metadata) { (void)path, (void)metadata; }
    virtual void OnDeleted(const KString& path, int64_t result) { (void)path, (void)result; }
};

// FIRAuthBackend inherits these methods through IObservable, so the service has them too. The
// inherited empty version reaches no observer; the service has to go through NotifyObservers with
// a call that names the method.
class IFirebaseAuthListener {
public:
    virtual ~IFirebaseAuthListener() = default;
    virtual void OnAuthStateChanged() {}
    // FIRFBManager answers a notice by evaluating its state again and drops the text.
    virtual void OnAuthNotice(const KString& text) { (void)text; }
    virtual void OnAuthError1(const KString& text) { (void)text; }
    virtual void OnAuthError2(const KString& text) { (void)text; }
    virtual void OnAuthError3(const KString& text) { (void)text; }
};

class IURLDownloadListener {
public:
    virtual ~IURLDownloadListener() = default;
    virtual void OnDownloadComplete(const KString& address, const KString& localPath)
    {
        (void)address, (void)localPath;
    }
    virtual void OnDownloadProgress(const KString& address, int64_t bytes) { (void)address, (void)bytes; }
    // Takes a code as well, so its signature differs from the storage listener's OnDownloadFailed:
    // a class that derives from both has to override each one separately.
    virtual void OnDownloadFailed(const KString& address, int code, const KString& message)
    {
        (void)address, (void)code, (void)message;
    }
};

using DBListenerRef = std::weak_ptr<Opal::IObserver<IFirebaseDBListener>>;
using ValueListenerRef = std::weak_ptr<Opal::IObserver<IFirebaseValueListener>>;
using StorageListenerRef = std::weak_ptr<Opal::IObserver<IFirebaseStorageListener>>;

// The handle of one watch; empty means no watch. The watch lasts while a
// holder keeps the handle.
using FIRSubscription = std::shared_ptr<void>;
