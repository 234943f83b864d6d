#pragma once

// The file-download service with which a user profile fetches a picture.
// Contract of Download: exactly one of OnDownloadComplete (address, path of
// the written file) or OnDownloadFailed (address, code, message) per
// request, to a listener that is still alive. This platform's downloader,
// URLDownloader_NULL, fetches nothing: it answers every request at once, on
// the calling thread, with code 2 "URL Downloading not implemented.".

#include <map>
#include <vector>

#include "engine/system/KString.h"
#include "engine/threads/KSysLock.h"
#include "services/social/SocialListeners.h"

using DownloadListenerRef = std::weak_ptr<Opal::IObserver<IURLDownloadListener>>;

class URLDownloader {
public:
    virtual ~URLDownloader() = default;
    virtual void Download(Opal::IObserver<IURLDownloadListener>* listener, KString address, KString localPath) = 0;
    virtual void CancelAll() = 0;

    // The program's downloader (made on first use); tests may install their
    // own (borrowed), null restores it.
    static URLDownloader* Instance();
    static void SetInstance(URLDownloader* downloader);
};

// The shared part of a threaded downloader: the requests in flight.
class URLDownloader_Concrete : public URLDownloader {
protected:
    struct Pending {
        std::vector<DownloadListenerRef> listeners;
        KString address;
        KString localPath;
    };
    KSysLock m_lock;
    std::map<KString, Pending> m_pending;
};

class URLDownloader_NULL : public URLDownloader_Concrete {
public:
    void Download(Opal::IObserver<IURLDownloadListener>* listener, KString address, KString localPath) override;
    void CancelAll() override {}
};
