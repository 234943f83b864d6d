#include "engine/window/KMessageBox.h"

#include "engine/os/KSystem.h"
#include "engine/window/KWindow.h"
#include "platform/window/KPlatformVideo.h"

#include <atomic>

namespace {

std::atomic<KSystem::KMessageBoxPresenter> g_presenter{&KPlatform::showMessageBox};

}  // namespace

namespace KSystem {

void setMessageBoxPresenter(KMessageBoxPresenter presenter)
{
    g_presenter = presenter ? presenter : &KPlatform::showMessageBox;
}

int showMessageBox(KMessageBoxListener* listener, const char* title, const char* text, const char* firstLabel,
                   const char* secondLabel, const char* thirdLabel)
{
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
