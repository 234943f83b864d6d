// The town screen's content load: the layout step on a background worker,
// then the screen library's background load on the main thread, whose end
// completes the preparation.

#include <atomic>
#include <mutex>

#include "engine/threads/RunnableTask.h"
#include "engine/threads/TaskQueues.h"
#include "game/profile/ProfileManager.h"
#include "game/townscreen/TownRules.h"
#include "game/townscreen/TownScreen.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/shell/UpdateFrameScope.h"

// What the layout step and the screen share. The worker holds the lock for
// the whole step; the screen takes it to read the outcome, to wait for a
// step still running, and (in its destructor) to cut the worker off.
struct TownScreen::LoadTicket {
    std::mutex lock;
    TownScreen* screen = nullptr;  // null once the screen is gone
    int town = 1;                  // asked for; the shown one once done
    bool done = false;             // the layout step ran
    // The queue refused or dropped the step; read without the lock, which
    // a running step holds.
    std::atomic<bool> cancelled{false};
};

TownScreen::~TownScreen()
{
    StopLoading();
}

void TownScreen::StopLoading()
{
    if (!m_load)
        return;
    std::lock_guard<std::mutex> guard(m_load->lock);
    m_load->screen = nullptr;
}

int TownScreen::LoadLayout(int town)
{
    OpenFile(kLayoutPath);
    Opal::Library* library = GetScreenLibrary();
    if (library->OpenRepository(TownContentPath(town)))
        return town;
    Opal::LogPrintf("GAME: TownScreen: town %d has no content; town 1 is shown", town);
    (void)library->OpenRepository(TownContentPath(1));
    return 1;
}

void TownScreen::PrepareToEnter(Opal::GameScreenManager* to)
{
    Opal::GameScreenManager* owner = to != nullptr ? to : manager;
    m_buildings.clear();
    m_town = ProfileManager::GetTownSelected();
    if (m_contentLoaded) {
        NotifyPrepared(owner);
        return;
    }
    if (!KSystem::areTaskQueuesStarted()) {
        // No background workers (a tool, a test): the queue would keep the
        // step until someone starts it, so the whole load runs now.
        Opal::LogString("GAME: TownScreen: no background task queue; the town loads at once");
        EnsureContentLoaded();
        return;
    }
    auto ticket = std::make_shared<LoadTicket>();
    ticket->screen = this;
    ticket->town = m_town;
    m_load = ticket;
    auto* layout = Opal::MakeTask(
        [ticket] {
            std::lock_guard<std::mutex> guard(ticket->lock);
            if (ticket->screen == nullptr || ticket->done)
                return;
            // The screen is not shown while it loads: no update reaches its
            // tree until the main-thread continuation takes it over.
            const Opal::PrivateTreeScope building;
            ticket->town = ticket->screen->LoadLayout(ticket->town);
            ticket->done = true;
        },
        Opal::RunnableTaskBase::kAnyThread);
    layout->SetCancelCallback([ticket] { ticket->cancelled = true; });
    auto* library = Opal::MakeContinuation(
        layout,
        [ticket] {
            TownScreen* screen = nullptr;
            {
                std::lock_guard<std::mutex> guard(ticket->lock);
                screen = ticket->screen;
            }
            if (screen != nullptr)
                screen->OnLayoutLoaded(ticket);
        },
        Opal::RunnableTaskBase::kMainThread);
    (void)library;
    KSystem::postBackgroundTask(layout);
    if (ticket->cancelled) {
        // The queues stopped (the last frames of a shutdown): the whole load
        // runs now.
        Opal::LogString("GAME: TownScreen: the background task queue is stopped; the town loads at once");
        EnsureContentLoaded();
    }
}

void TownScreen::OnLayoutLoaded(const std::shared_ptr<LoadTicket>& ticket)
{
    if (ticket != m_load || m_contentLoaded)
        return;
    int town = 1;
    {
        std::lock_guard<std::mutex> guard(ticket->lock);
        town = ticket->town;
    }
    m_load.reset();
    ApplyTownFallback(town);
    m_contentLoaded = true;
    LoadLibrary(false);
}

bool TownScreen::TakeOverLayoutStep(int& town)
{
    town = m_town;
    if (!m_load)
        return false;
    bool done = false;
    {
        // A step that runs holds the lock: this waits for it. Marked done,
        // a queued step does nothing when it runs, and its follow-on finds
        // another ticket.
        std::lock_guard<std::mutex> guard(m_load->lock);
        done = m_load->done;
        m_load->done = true;
        town = m_load->town;
        // The step's follow-on may run after this screen is gone: it must
        // find no screen.
        m_load->screen = nullptr;
    }
    m_load.reset();
    return done;
}

void TownScreen::EnterScreen()
{
    // Nothing touches the screen while a worker still builds it.
    EnsureContentLoaded();
    ScreenWidgetStretch::EnterScreen();
}

void TownScreen::EnsureContentLoaded()
{
    if (m_contentLoaded)
        return;
    int town = m_town;
    if (!TakeOverLayoutStep(town))
        town = LoadLayout(m_town);
    ApplyTownFallback(town);
    m_contentLoaded = true;
    LoadLibrary(true);
}

void TownScreen::ApplyTownFallback(int town)
{
    // The profile belongs to the update thread: the worker only reports
    // the fallback, the update thread records it.
    if (town != m_town) {
        ProfileManager::SetTownSelected(town);
        m_town = ProfileManager::GetTownSelected();
    }
}
