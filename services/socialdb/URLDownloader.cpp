/*
 * Hands out the installed downloader or, without one, a built-in object that answers each request
 * with a failure.
 */
#include "services/socialdb/URLDownloader.h"

namespace {

URLDownloader* g_installed = nullptr;

}  // namespace

URLDownloader* URLDownloader::Instance()
{
    static URLDownloader_NULL downloader;
    return g_installed != nullptr ? g_installed : &downloader;
}

void URLDownloader::SetInstance(URLDownloader* downloader)
{
    g_installed = downloader;
}

void URLDownloader_NULL::Download(Opal::IObserver<IURLDownloadListener>* listener, KString address, KString localPath)
{
    (void)localPath;
    if (listener == nullptr)
        return;
    // The lock keeps the listener alive during the call; one that is already gone gets no answer.
    if (std::shared_ptr<Opal::IObserver<IURLDownloadListener>> alive = listener->GetWeak().lock())
        alive->OnDownloadFailed(address, 2, "URL Downloading not implemented.");
}
