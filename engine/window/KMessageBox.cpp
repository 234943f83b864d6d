/*
 * Takes each message box down one of three paths: reported to the log and stderr when an
 * unattended program name is set, queued when it must wait for the window's thread, or presented
 * at once. Queued boxes are later drained by showWaitingMessageBoxes, which sends them through the
 * same report or present steps, or removed by dropWaitingMessageBoxes. Reporting and presenting
 * both end by calling the listener, if there is one; dropping does not.
 */
#include "engine/window/KMessageBox.h"

#include "engine/os/KStopSignals.h"
#include "engine/os/KSystem.h"
#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "engine/window/KWindow.h"
#include "platform/window/KPlatformVideo.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace {

std::atomic<KSystem::KMessageBoxPresenter> g_presenter{&KPlatform::showMessageBox};
std::mutex g_unattendedLock;  // guards the name
std::string g_unattendedName;
std::atomic<int> g_unanswered{0};

// A box that waits for the window's thread between frames.
struct WaitingBox {
    // Not owned, and called only when the box is finally shown or reported, so the listener must
    // outlive the wait.
    KMessageBoxListener* listener = nullptr;
    // The texts are copies, because the caller's pointers need not stay valid until the box is
    // shown.
    std::string title;
    std::string text;
    // An unset label means no button in that place, which is not the same as a button with an
    // empty label.
    std::optional<std::string> labels[3];
};
std::atomic<bool> g_held{false};
std::mutex g_waitingLock;  // guards the queue
std::deque<WaitingBox> g_waiting;

std::string UnattendedName()
{
    // Returns a copy, so the caller can go on using the name after the lock is released, even if
    // another thread replaces it.
    std::lock_guard<std::mutex> guard(g_unattendedLock);
    return g_unattendedName;
}

// What an unattended run does in place of a box.
void ReportUnanswered(const std::string& program, const char* title, const char* text)
{
    KLog::print("ERROR: a message box nobody can answer in this run ends it: %s%s%s", title, *title ? ": " : "", text);
    std::fprintf(stderr, "%s: a message box nobody can answer ends the run: %s%s%s\n", program.c_str(), title,
                 *title ? ": " : "", text);
    std::fflush(stderr);
    g_unanswered.fetch_add(1);
}

// In a run that nobody watches, the box is reported instead (true); it
// touches no window, so any thread does this at once.
bool AnsweredUnattended(KMessageBoxListener* listener, const char* title, const char* text)
{
    const std::string program = UnattendedName();
    if (program.empty())
        return false;
    ReportUnanswered(program, title, text);
    // 0 is also the index of the first label, so the listener carries on as if the first button
    // had been pressed.
    if (listener)
        listener->onMessageBoxResult(0);
    return true;
}

std::optional<std::string> Label(const char* label)
{
    return label != nullptr ? std::optional<std::string>(label) : std::nullopt;
}

// Whether a box asked for now must wait for the window's thread between
// frames: the window switches and pumps while the box is up.
bool MustWait()
{
    // Without a game window nothing has to wait, and the box is shown on whichever thread asked.
    KWindow* window = KSystem::getGameWindow();
    return window != nullptr && (g_held.load() || !window->isWindowThread());
}

// Shows the box on the window's thread, now.
int ShowNow(KMessageBoxListener* listener, const char* title, const char* text, const char* const given[3])
{
    const char* labels[3] = {};
    int results[3] = {};
    int count = 0;
    // Packs the given labels together and remembers where each came from. With the first and third
    // given, results is {0, 2} and count is 2, so pressing button 1 yields 2.
    for (int i = 0; i < 3; ++i) {
        if (!given[i])
            continue;
        labels[count] = given[i];
        results[count] = i;
        ++count;
    }

    // Remembered before the change, so the cursor is hidden again afterwards only if it was hidden
    // before.
    const bool cursorHidden = KSystem::isCursorHidden();
    if (cursorHidden)
        KPlatform::showSystemCursor(true);
    if (KWindow* window = KSystem::getGameWindow())
        window->suspendFullscreen();
    KSystem::beep();

    int pressed = g_presenter.load()(title, text, labels, count);
    if (KStopSignals::requested())
        KLog::print("System: signal %d asks the program to stop: the message box ends unanswered",
                    KStopSignals::signalNumber());

    if (cursorHidden)
        KPlatform::showSystemCursor(false);
    if (pressed < -1 || pressed >= count)
        KLog::print("System: a message box could not be shown: %s%s%s", title, *title ? ": " : "", text);
    // With two buttons, 0 or 1 maps through results, -1 (closed without a button) counts as the
    // first label and gives 0, and anything else means the box was not shown and gives -1. The
    // listener is told in each case, -1 included.
    int result = -1;
    if (pressed >= 0 && pressed < count)
        result = results[pressed];
    else if (pressed == -1)
        result = 0;
    if (listener)
        listener->onMessageBoxResult(result);
    return result;
}

}  // namespace

namespace KSystem {

void setMessageBoxPresenter(KMessageBoxPresenter presenter)
{
    g_presenter = presenter ? presenter : &KPlatform::showMessageBox;
}

void setMessageBoxesUnattended(const char* programName)
{
    std::lock_guard<std::mutex> guard(g_unattendedLock);
    g_unattendedName = programName != nullptr ? programName : "";
}

int unansweredMessageBoxes()
{
    return g_unanswered.load();
}

int showMessageBox(KMessageBoxListener* listener, const char* title, const char* text, const char* firstLabel,
                   const char* secondLabel, const char* thirdLabel)
{
    // Checked before MustWait, so an unattended run never queues a new box, whichever thread asks
    // and even while boxes are held.
    if (AnsweredUnattended(listener, title ? title : "", text ? text : ""))
        return 0;
    if (MustWait()) {
        WaitingBox box;
        box.listener = listener;
        box.title = title ? title : "";
        box.text = text ? text : "";
        // A missing first label becomes an empty one, so a box has at least one button; the other
        // two stay absent when null.
        box.labels[0] = firstLabel ? firstLabel : "";
        box.labels[1] = Label(secondLabel);
        box.labels[2] = Label(thirdLabel);
        KLog::print("System: a message box waits for the window's thread: %s", box.text.c_str());
        std::lock_guard<std::mutex> guard(g_waitingLock);
        g_waiting.push_back(std::move(box));
        // Only says that there is no answer yet; the real result reaches the listener later. A
        // caller without a listener never learns it.
        return -1;
    }
    const char* given[3] = {firstLabel ? firstLabel : "", secondLabel, thirdLabel};
    return ShowNow(listener, title ? title : "", text ? text : "", given);
}

void holdMessageBoxes(bool held)
{
    // While held, even the window's thread queues its boxes instead of showing them.
    g_held.store(held);
}

int showWaitingMessageBoxes()
{
    // These are the conditions under which MustWait is false, so the boxes taken below can be
    // shown directly.
    VELTRA_ASSERT(!g_held.load() && (getGameWindow() == nullptr || getGameWindow()->isWindowThread()),
                  "waiting message boxes are shown on the window's thread between frames");
    int shown = 0;
    for (;;) {
        WaitingBox box;
        {
            // Locked only to take one box, not while it is up, so other threads can keep queuing.
            // A box added meanwhile is shown by this same call, since the loop ends only on an
            // empty queue.
            std::lock_guard<std::mutex> guard(g_waitingLock);
            if (g_waiting.empty())
                return shown;
            box = std::move(g_waiting.front());
            g_waiting.pop_front();
        }
        const char* given[3];
        // The pointers lead into box, which lives until the end of this pass and so outlasts the
        // call that uses them.
        for (int i = 0; i < 3; ++i)
            given[i] = box.labels[i] ? box.labels[i]->c_str() : nullptr;
        // Asked again because the run may have become unattended after the box was queued. A box
        // reported this way still counts as shown.
        if (!AnsweredUnattended(box.listener, box.title.c_str(), box.text.c_str()))
            (void)ShowNow(box.listener, box.title.c_str(), box.text.c_str(), given);
        ++shown;
    }
}

int waitingMessageBoxes()
{
    std::lock_guard<std::mutex> guard(g_waitingLock);
    return static_cast<int>(g_waiting.size());
}

int dropWaitingMessageBoxes(const char* why)
{
    std::deque<WaitingBox> dropped;
    {
        std::lock_guard<std::mutex> guard(g_waitingLock);
        // Empties the queue in one step under the lock, so the logging below runs without it and
        // boxes queued from now on are kept.
        dropped.swap(g_waiting);
    }
    for (const WaitingBox& box : dropped)
        KLog::print("ERROR: a message box is not shown (%s): %s%s%s", why ? why : "", box.title.c_str(),
                    box.title.empty() ? "" : ": ", box.text.c_str());
    return static_cast<int>(dropped.size());
}

}  // namespace KSystem
