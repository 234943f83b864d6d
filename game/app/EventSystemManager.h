#pragma once

// The game's application-wide event listener: the back key (leave the game
// from the menu-level screens, go back to the main menu from the town and
// the gameplay screen; nothing while a transition runs), saving the player's
// profile when the window loses the focus, a reboot when the high-density
// decision flips with the display mode, a sound test for developers (Ctrl+S
// with cheat keys) and a screenshot key for everyone else (F11).
//
// The application creates it on its screen manager in the init hook and
// deletes it first in the shutdown hook. Main thread only.

#include <functional>

#include "sources/opal/shell/EventListener.h"

namespace Opal {
class GameScreenManager;
}

class EventSystemManager : public Opal::EventListener {
public:
    // Keyboard, focus, display-mode and system events (0x426).
    static constexpr uint32_t kMask = kKeyEvents | kFocusEvents | kDisplayModeEvents | kSystemEvents;

    explicit EventSystemManager(Opal::GameScreenManager* screens);
    ~EventSystemManager() override;

    void KeyDown(int keyCode) override;
    void LostFocus() override;
    void DisplayModeChanged() override;
    void SystemEvent(int code) override;

    // Saves the active player's profile; the application sets it once the
    // profiles exist (nothing is saved without it).
    void SetProfileSaver(std::function<void()> saver) { m_saveProfile = std::move(saver); }

private:
    Opal::GameScreenManager* m_screens;  // not owned
    bool m_retina;
    std::function<void()> m_saveProfile;
};
