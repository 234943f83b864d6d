/*
 * Queues a warning box for the main thread and shows it through a replaceable presenter.
 */
#include "services/social/SocialWarning.h"

#include <atomic>

#include "engine/window/KMessageBox.h"
#include "services/social/MainThreadJobQueue.h"

namespace {

std::atomic<SocialWarningPresenter> g_presenter{nullptr};

void ShowSystemBox(const char* title, const char* text)
{
    (void)KSystem::showMessageBox(nullptr, title, text, "OK", nullptr, nullptr);
}

}  // namespace

void SetSocialWarningPresenter(SocialWarningPresenter presenter)
{
    g_presenter.store(presenter);
}

void PostSocialWarning(const KString& title, const KString& text)
{
    // Copies the strings, since the caller's may be gone when the job runs.
    MainThreadJobQueue::Post([title, text] {
        // Read when the job runs, so a presenter set after posting still applies.
        SocialWarningPresenter presenter = g_presenter.load();
        (presenter != nullptr ? presenter : &ShowSystemBox)(title.c_str(), text.c_str());
    });
}
