#pragma once

// The program's one top-level window: it owns the render system, creates the
// system window with it, switches between windowed and full screen, pumps
// messages, presents frames, keeps the frame-duration average and turns
// window messages into KWindowEvent records for the shell. Who implements it:
// KWindowSDL.
//
// Threads. The window belongs to the thread that made it, the window's
// thread (the program's first thread; any thread before the window is
// made): every operation that touches the system window, the render system
// or the window's state must be called on the window's thread only, and
// KWindowSDL asserts it in each. Free on any
// thread are the reads of what the window's thread notes for the others
// (isForeground, isActive, getClientWidth, getClientHeight, isFullscreen,
// isTouchMode, isQuitRequested), setQuit, getRenderSystem (fixed at
// construction), noOperation, isWindowThread and runOnWindowThread, which
// hands a call from any other thread to the window's thread.

#include "engine/render/KRenderSystem.h"
#include "engine/window/KWindowEvent.h"

#include <cstdint>
#include <functional>

// The raw hook: sees every window message first (window handle, message,
// first and second parameter); false keeps the message from becoming events.
// Alt+Enter and F10 reach it as KWM_COMMAND with wParam 1024.
using KWindowMessageHook = std::function<bool(KWindowHandle, uint32_t, uint64_t, int64_t)>;

struct KDisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t frequency = 0;
};
// Called for each display mode; false stops the enumeration.
using KDisplayModeCallback = std::function<bool(const KDisplayMode&)>;

class KWindow {
public:
    KWindow() = default;
    KWindow(const KWindow&) = delete;
    KWindow& operator=(const KWindow&) = delete;

    virtual ~KWindow() = default;
    virtual KRenderSystem* getRenderSystem() = 0;
    // Stored in the render system before its device is made (the shell passes 2048 and 1).
    virtual void setRenderHints(int32_t minTextureSize, uint32_t flags) = 0;
    // The size of the monitor the window is on (the primary one without a window).
    virtual int32_t getScreenWidth() = 0;
    virtual int32_t getScreenHeight() = 0;
    virtual int32_t getRefreshRate() = 0;
    // depth -1 takes the desktop's depth. True when the window and its device exist.
    [[nodiscard]] virtual bool createGameWindow(int32_t width, int32_t height, int32_t depth, bool windowed,
                                                const char* title) = 0;
    // True on success or when already in that mode; sends event 300 or 301.
    // A windowed window is placed with its frame in the monitor's work area.
    virtual bool toggleFullscreen(bool fullscreen) = 0;
    virtual void setTitle(const char* title) = 0;
    virtual bool isQuitRequested() = 0;
    virtual void setQuit(bool quit) = 0;
    virtual bool isForeground() = 0;
    virtual KWindowHandle getHwnd() = 0;
    virtual void minimize() = 0;
    virtual void restore() = 0;
    virtual int32_t getClientWidth() = 0;
    virtual int32_t getClientHeight() = 0;
    virtual int32_t getBitDepth() = 0;
    virtual int32_t getPeakVideoMemory() = 0;
    virtual int32_t getAvailableVideoMemory() = 0;
    virtual KString getRendererName() = 0;
    virtual bool getMaxTextureSize(int32_t* width, int32_t* height) = 0;
    virtual bool supportsNonSquareTextures() = 0;
    virtual void resetFrameTiming() = 0;
    // Mean frame duration in ms; 16.666666666666668 while it is not positive.
    virtual double getFrameDuration() = 0;
    virtual void processMessages() = 0;
    // Hands an event of non-zero type to the event handler, when one is set.
    virtual void postEvent(KWindowEvent* event) = 0;
    // Presents the frame; with the flag, blocks between losing and regaining
    // focus, presenting the last frame again whenever the window is exposed
    // meanwhile (a running loop presents every frame anyway).
    virtual void flipBackBuffer(bool waitWhileInactive) = 0;
    virtual void noOperation() = 0;
    virtual void setMessageHook(KWindowMessageHook hook) = 0;
    virtual void setEventHandler(KWindowEventHandler handler) = 0;
    virtual bool isActive() = 0;
    virtual void enumDisplayModes(const KDisplayModeCallback& callback) = 0;
    virtual bool isTouchMode() = 0;
    virtual void setTouchMode(bool touchMode) = 0;
    // In full screen: windowed now, full screen again at the next
    // processMessages (the top of the shell's next pass, when no update pass
    // runs; a flip, which runs beside the update pass, never switches).
    virtual void suspendFullscreen() = 0;

    virtual bool isFullscreen() = 0;
    // True on the thread that made the window (on any thread before one is
    // made): the one thread that may call the window. Any thread.
    virtual bool isWindowThread() const = 0;
    // KSystem::fitWindowToMonitor for this window: the whole window, frame
    // included, is fitted.
    virtual bool fitToMonitor(uint32_t flags) = 0;
    // Runs the call on the window's thread: at once when called there (after
    // the calls handed over before it), else at the window's next
    // processMessages, in the order handed over. A call still waiting when
    // the window is deleted is dropped. Any thread.
    virtual void runOnWindowThread(std::function<void()> call) = 0;
};

namespace KSystem {

// The process-wide window (the one the clipboard, the mouse getters and
// busyWait use), or null.
KWindow* getGameWindow();
// Used by the window's constructor and destructor.
void registerGameWindow(KWindow* window);
void unregisterGameWindow(KWindow* window);

}  // namespace KSystem
