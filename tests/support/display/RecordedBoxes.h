#pragma once

// A stand-in for the system's message box (KSystem::setMessageBoxPresenter)
// that notes each box it is asked to show, and how the game window stood:
// in full screen or not, and on which thread the box was shown.

#include <string>
#include <thread>
#include <vector>

#include "engine/window/KMessageBox.h"
#include "engine/window/KWindow.h"

namespace testsupport {

struct ShownBox {
    std::string title;
    std::string text;
    bool fullscreen = false;
    std::thread::id thread;
};

inline std::vector<ShownBox>& ShownBoxes()
{
    static std::vector<ShownBox> boxes;
    return boxes;
}

// The presenter: it notes the box and answers the first button.
inline int RecordBox(const char* title, const char* text, const char* const*, int)
{
    KWindow* window = KSystem::getGameWindow();
    ShownBoxes().push_back({title, text, window != nullptr && window->isFullscreen(), std::this_thread::get_id()});
    return 0;
}

}  // namespace testsupport
