#include "engine/window/KMessageBox.h"

#include "engine/os/KStopSignals.h"
#include "engine/os/KSystem.h"
#include "engine/system/KLog.h"
#include "engine/window/KWindow.h"
#include "platform/window/KPlatformVideo.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

std::atomic<KSystem::KMessageBoxPresenter> g_presenter{&KPlatform::showMessageBox};
std::mutex g_unattendedLock;  // guards the name
std::string g_unattendedName;
std::atomic<int> g_unanswered{0};

std::string UnattendedName()
{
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
    if (const std::string program = UnattendedName(); !program.empty()) {
        ReportUnanswered(program, title ? title : "", text ? text : "");
        if (listener)
            listener->onMessageBoxResult(0);
        return 0;
    }
    const char* given[3] = {firstLabel ? firstLabel : "", secondLabel, thirdLabel};
    const char* labels[3] = {};
    int results[3] = {};
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        if (!given[i])
            continue;
        labels[count] = given[i];
        results[count] = i;
        ++count;
    }

    const bool cursorHidden = isCursorHidden();
    if (cursorHidden)
        KPlatform::showSystemCursor(true);
    if (KWindow* window = getGameWindow())
        window->suspendFullscreen();
    beep();

    int pressed = g_presenter.load()(title ? title : "", text ? text : "", labels, count);
    if (KStopSignals::requested())
        KLog::print("System: signal %d asks the program to stop: the message box ends unanswered",
                    KStopSignals::signalNumber());

    if (cursorHidden)
        KPlatform::showSystemCursor(false);
    int result = -1;
    if (pressed >= 0 && pressed < count)
        result = results[pressed];
    else if (pressed == -1)
        result = 0;
    if (listener)
        listener->onMessageBoxResult(result);
    return result;
}

}  // namespace KSystem
