#pragma once

// What the full-screen game window does about focus changes. A full-screen
// game gives the screen back when another window takes the focus (it is
// minimised) and covers it again when the focus returns. The window system
// reports focus and visibility in its own time and order, and the game's own
// mode switches and message boxes move the focus about as well, so:
// - a focus loss minimises only when another window holds the focus as the
//   loss is handled (the focus going nowhere for a moment, as it does while
//   the window manager reframes the game or after a box has closed, does
//   not);
// - a window found hidden while it holds the focus, or hidden by a minimise
//   that the focus's return overtook, is shown again.
// KWindowSDL feeds it in full screen only and carries out what it answers.

class KFullscreenFocus {
public:
    enum class Action { None, Minimize, ShowAgain };

    // The focus went; `elsewhere` when another window holds it now.
    Action focusLost(bool elsewhere);
    void focusGained();
    // After a pump's messages: what to do about a window that is (not)
    // hidden (unmapped or minimised) now.
    Action settle(bool hidden);
    // Entering full screen with or without the focus: nothing is under way.
    void reset(bool hasFocus);

private:
    bool m_hasFocus = true;
    // The last focus loss went to another window and minimised the game;
    // the focus has not come back since.
    bool m_minimizedOnLoss = false;
    // A minimise was asked for and the window has not been seen hidden yet.
    bool m_minimizePending = false;
};
