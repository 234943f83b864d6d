#pragma once

// One top-level SDL window and its message pump: SDL events of the process
// are taken from SDL's queue and handed out as window messages
// (KSdlEventTranslator). The video subsystem must be started
// (KPlatform::startVideo) before create.

#include "platform/window/KSdlEventTranslator.h"
#include "platform/window/KWindowMessage.h"

#include <cstdint>
#include <vector>

struct SDL_Window;

class KPlatformWindow {
public:
    struct Params {
        const char* title = "";
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        bool fullscreenDesktop = false;
        bool openGL = false;  // a window the OpenGL back end can make its context on
    };

    KPlatformWindow() = default;
    KPlatformWindow(const KPlatformWindow&) = delete;
    KPlatformWindow& operator=(const KPlatformWindow&) = delete;
    ~KPlatformWindow() { destroy(); }

    [[nodiscard]] bool create(const Params& params);
    void destroy();
    bool exists() const { return m_window != nullptr; }
    // The SDL window, the handle the render system keeps.
    SDL_Window* handle() const { return m_window; }

    void setTitle(const char* title);
    void show();
    void minimize();
    void restore();
    void raise();
    bool setFullscreenDesktop(bool fullscreen);
    bool isFullscreen() const;
    void setSize(int32_t width, int32_t height);
    void setPosition(int32_t x, int32_t y);
    // Moves the window so that its frame's top-left corner (the client's
    // where it has no frame) is at x, y; `left` and `top` are the frame's
    // extents, for the window systems that place the client.
    void moveFrameTo(int32_t x, int32_t y, int32_t left, int32_t top);
    // The client area's top-left corner on the desktop.
    void position(int32_t* x, int32_t* y) const;
    // The client size the window has on the display; false when there is no
    // window. On X it is the server's size of the window, which the window
    // manager sets: a switch to full screen that no window manager carries
    // out leaves the window as it was, whatever size SDL then reports. The
    // size is read again by refreshClientSize and kept up to date by the
    // server's configure events (each one that changes it adds a KWM_SIZE).
    bool clientSize(int32_t* width, int32_t* height) const;
    // Asks the display server for the window's size now.
    void refreshClientSize();
    // The display the window is on, 0 when unknown.
    int displayIndex() const;
    // The window's frame thickness (0 when the window manager does not tell):
    // on X what the window manager states in _NET_FRAME_EXTENTS, read anew
    // at each call; a change of it comes as a KWM_NCCALCSIZE message.
    void frameSize(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const;
    // Unmapped or minimised (on X: not viewable, or the window manager's
    // hidden state), asked of the display server now.
    bool isHidden() const;
    // Another window holds the keyboard focus now: the window manager's
    // active window where it names one, else the server's focus, when it is
    // a window (not none, nor the root) outside this one that is viewable.
    // False where the display server cannot tell.
    bool focusElsewhere() const;
    // Maps the window again and asks for its activation, whatever the window
    // library last heard of its state (a minimise may still be on its way).
    void showAgain();

    // Appends the messages of every event waiting, without blocking.
    void pollMessages(std::vector<KWindowMessage>& out);
    // Waits up to timeoutMs for one event, translates it and every other one
    // waiting; false when the time ran out with no event.
    bool waitMessages(int timeoutMs, std::vector<KWindowMessage>& out);
    // Wakes a waitMessages on the main thread (any thread may call it).
    static void wake();

private:
    void translate(const union SDL_Event& event, std::vector<KWindowMessage>& out);
    // An event of the display server: for this window a new size is kept
    // and a change of it becomes a KWM_SIZE, a new frame (the window
    // manager's _NET_FRAME_EXTENTS) a KWM_NCCALCSIZE; any other is dropped.
    // False for an event of the window library.
    bool takeConfigureEvent(const union SDL_Event& event, std::vector<KWindowMessage>& out);
    // The window's own display connection and window on X; false elsewhere.
    bool x11(struct _XDisplay** display, unsigned long* window) const;

    SDL_Window* m_window = nullptr;
    // The server's size of the window (0 x 0 where the server does not tell).
    int32_t m_serverWidth = 0;
    int32_t m_serverHeight = 0;
    KSdlEventTranslator m_translator;
};
