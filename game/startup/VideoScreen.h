#pragma once

// The intro film, managed as "Video": opens "screens/video/layout", turns
// the music down to 0.7 for the film's soundtrack (and back when it
// closes), shows the subtitle object named after the player's language (or
// "Text/default" when none is), pauses the film while the window has lost
// the focus, and pops itself when the film has ended (once no entry
// animation runs) or when the player skips it: Exit, any key or a click
// anywhere. It leaves once, whichever comes first, and the log says which.
//
// A film that cannot be opened (missing, empty, damaged, or refused for its
// size or frame rate) counts as ended, and a layout that cannot be read
// leaves at the first update: either way the log says why, and the player
// is not kept waiting on a screen with nothing to watch or press. A layout
// that reads but has no film object ("Video", a VideoMovie) keeps the screen
// until Exit, a key or a click; the application puts it on the stack only
// when the film's layout is shipped.

#include "game/screens/ScreenWidgetStretch.h"

class VideoScreen : public ScreenWidgetStretch {
public:
    static constexpr const char* kLayout = "screens/video/layout";

    VideoScreen() = default;

    void OnInit() override;
    void OnCleanup() override;
    void OnUpdate(float dt) override;
    void OnButtonClickedByName(const KString& name) override;
    void KeyDown(int keyCode) override;
    void MouseDown(int x, int y, int code, int clicks) override;

    // Hides every "Subtitles" descendant except the first named after the
    // language (ASCII case ignored); "Text/default" is shown when none is.
    void ChooseSubtitles(const KString& language);
    bool IsDone() const { return m_done; }

protected:
    void OnAppGotFocus() override;
    void OnAppLostFocus() override;

private:
    // Whether the film has ended; none counts as running.
    bool IsFilmFinished() const;
    // Pops the screen unless it has already asked to; `why` goes to the log.
    void Leave(const char* why);

    OpalAnimation::DisplayObject* m_video = nullptr;  // in the layout
    bool m_done = false;
    bool m_left = false;       // the screen has popped itself
    bool m_layoutRead = true;  // OnInit's layout gave the screen its objects
    float m_savedMusicVolume = 1.0f;
};
