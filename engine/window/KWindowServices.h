#pragma once

// System services bound to the game window: the window factory, pictures and
// shader programs from the window's render system, the clipboard, the cursor's
// visibility and a busy wait that keeps the window responsive.

#include "engine/render/KRenderSystem.h"
#include "engine/system/KString.h"

#include <cstdint>

class KWindow;
class KGraphic;
class KShaderProgram;

namespace KSystem {

// Makes the back end of one kind; registered by the program at start-up.
using KRenderSystemFactory = KRenderSystem* (*)();
void setRenderSystemFactory(KRenderSystemType kind, KRenderSystemFactory factory);
// Runs after the window system has started and before the system window of a
// render system of this kind is made: the place where a back end chooses what
// the window needs from the display (OpenGL attributes, a multisample probe).
// It sees the fields the window set (request flags, colour bits, full screen).
using KWindowPreparation = void (*)(const KRenderSystemFields& fields);
void setWindowPreparation(KRenderSystemType kind, KWindowPreparation prepare);
KWindowPreparation getWindowPreparation(KRenderSystemType kind);
// Multisampling of the game window, main thread. Known samples are what the
// probe of an earlier start found, given for the next preparation only: it
// takes them (leaving -1, unknown, so a later window probes again) and
// records the samples it chose, which the window then has.
void setKnownMultisampleSamples(int32_t samples);
int32_t takeKnownMultisampleSamples();
void setChosenMultisampleSamples(int32_t samples);
// -1 until a preparation chose.
int32_t getChosenMultisampleSamples();
// A new window owning a new back end of the kind (1 OpenGL, 3 Direct3D 9)
// wrapped in the recording renderer (KDeferredRenderer); null for any other
// kind or when no factory makes it. The system window is made later by
// KWindow::createGameWindow.
KWindow* createGameWindow(KRenderSystemType kind);
// Keeps the window system running while it lives, so that attempts at
// windows of several kinds each make and drop only their render system and
// window: stopping the video subsystem after a failed back end and starting
// it again for the next can miss the display. When it does not start here,
// the attempts' own start reports why.
class WindowSystemScope {
public:
    WindowSystemScope();
    ~WindowSystemScope();
    WindowSystemScope(const WindowSystemScope&) = delete;
    WindowSystemScope& operator=(const WindowSystemScope&) = delete;

private:
    bool m_started = false;
};

// The game's start: a window of the kind asked for first, then of the other
// kind when that window or its device cannot be made (on Linux, Direct3D 9
// always ends on OpenGL). Null when neither can be made.
KWindow* openGameWindow(KRenderSystemType first, int32_t width, int32_t height, bool windowed, const char* title);

// A new picture or shader program of the process-wide window's render
// system; null without a window or render system.
KGraphic* createGraphic();
KShaderProgram* createShaderProgram();

// The clipboard's text as UTF-8; "" when it holds none or the window system
// is not running.
KString getClipboardText();
// Puts UTF-8 text on the clipboard; false when it cannot.
bool setClipboardText(const char* text);

// Hides or shows the system cursor over the game window and keeps the
// cursor-hidden flag (KSystem::isCursorHidden) that the window and the message
// box consult when focus changes. Any thread: the flag changes at once, the
// system cursor on the window's thread (at its next pump when called
// elsewhere).
void hideCursor();
void showCursor();

// Spins on the millisecond clock until `milliseconds` have passed (no
// sleeping), stopping early if the clock reads earlier than the start; with
// `pump`, processes the window's messages on every turn.
void busyWait(uint32_t milliseconds, bool pump);

}  // namespace KSystem
