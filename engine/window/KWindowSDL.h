#pragma once

// The game window over our SDL2 window layer (platform/window). The SDL
// window is made with OpenGL support when the render system is the OpenGL
// one; the OpenGL attributes the back end sets in its window preparation
// (KSystem::setWindowPreparation), which runs just before, apply to it.

#include "engine/math/Rect.h"
#include "engine/window/KFrameTiming.h"
#include "engine/window/KFullscreenFocus.h"
#include "engine/window/KMonitorFit.h"
#include "engine/window/KWindow.h"
#include "platform/window/KPlatformWindow.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class KWindowSDL : public KWindow {
public:
    // Takes ownership of the render system. Registers the process-wide window.
    explicit KWindowSDL(KRenderSystem* renderSystem);
    ~KWindowSDL() override;

    KRenderSystem* getRenderSystem() override { return m_renderSystem; }
    void setRenderHints(int32_t minTextureSize, uint32_t flags) override;
    int32_t getScreenWidth() override;
    int32_t getScreenHeight() override;
    int32_t getRefreshRate() override;
    [[nodiscard]] bool createGameWindow(int32_t width, int32_t height, int32_t depth, bool windowed,
                                        const char* title) override;
    bool toggleFullscreen(bool fullscreen) override;
    void setTitle(const char* title) override;
    bool isQuitRequested() override { return m_quit.load(); }
    void setQuit(bool quit) override;
    bool isForeground() override;
    KWindowHandle getHwnd() override;
    void minimize() override;
    void restore() override;
    int32_t getClientWidth() override;
    int32_t getClientHeight() override;
    int32_t getBitDepth() override;
    int32_t getPeakVideoMemory() override;
    int32_t getAvailableVideoMemory() override;
    KString getRendererName() override;
    bool getMaxTextureSize(int32_t* width, int32_t* height) override;
    bool supportsNonSquareTextures() override;
    void resetFrameTiming() override;
    double getFrameDuration() override;
    void processMessages() override;
    void postEvent(KWindowEvent* event) override;
    void flipBackBuffer(bool waitWhileInactive) override;
    void noOperation() override {}
    void setMessageHook(KWindowMessageHook hook) override;
    void setEventHandler(KWindowEventHandler handler) override;
    bool isActive() override;
    void enumDisplayModes(const KDisplayModeCallback& callback) override;
    bool isTouchMode() override { return m_touchMode.load(); }
    void setTouchMode(bool touchMode) override;
    void suspendFullscreen() override;
    bool isFullscreen() override { return m_fullscreen.load(); }
    bool isWindowThread() const override { return onDeviceThread(); }
    bool fitToMonitor(uint32_t flags) override;
    void runOnWindowThread(std::function<void()> call) override;

    // Handles one window message as the window procedure does: hook, events,
    // then the window's own reaction (activation, closing).
    void handleMessage(const KWindowMessage& message);
    bool isRestoreFullscreenPending() const { return m_restoreFullscreen; }
    // How many times a flip has begun to wait for the focus to come back
    // (flipBackBuffer with its flag): a test sees when the wait has begun.
    // Any thread may read it.
    uint32_t inactiveWaitsBegun() const { return m_inactiveWaitsBegun.load(std::memory_order_acquire); }

private:
    void destroyGameWindow();
    // A stop asked for by SIGTERM or SIGINT becomes a close request (logged
    // once); true when the window is asked to close.
    bool takeStopRequest();
    // Takes the stop requests and the system's messages and handles them.
    void pumpMessages();
    // A window whose size is not the back buffer's gets a back buffer of its
    // size and sends the mode event with it.
    void followClientSize();
    // Keeps the window's client size for getClientWidth and getClientHeight,
    // which any thread may call (the game thread's cursor asks them): the
    // window's thread notes it whenever it pumps or switches.
    void noteClientSize();
    void handleMessages(const std::vector<KWindowMessage>& messages);
    void applyActivation(const KWindowMessage& message);
    // In full screen, after a pump's messages that may have changed the
    // focus or the window's visibility: shows a window hidden against the
    // focus's return (KFullscreenFocus).
    void settleFullscreenFocus();
    void raiseOnRequest();
    // Runs the calls other threads handed over (runOnWindowThread).
    void runHandedOverCalls();
    // The client rectangle for windowed mode: the windowed size fitted, frame
    // included, to the work area (shrunk with its aspect) and centred.
    Opal::RectD windowedRect(const KFrameExtents& frame) const;
    KFrameExtents frameExtents() const;
    // Places and sizes the windowed window by windowedRect with the frame it
    // has now, noting that frame; the one placement of every windowed
    // window (creation, the return from full screen, a new frame).
    void placeWindowed();
    void sendModeEvent(bool fullscreen, int32_t width, int32_t height);
    // The window's thread: the thread that made the window (any thread
    // before one is made). Written only while making it.
    bool onDeviceThread() const { return m_thread == std::thread::id() || m_thread == std::this_thread::get_id(); }

    std::thread::id m_thread;
    KRenderSystem* m_renderSystem;
    KPlatformWindow m_platform;
    KFrameTiming m_timing;
    KWindowMessageHook m_hook;
    KWindowEventHandler m_handler;
    bool m_videoStarted = false;
    // Written on the window's thread, read by any (isFullscreen).
    std::atomic<bool> m_fullscreen{false};
    bool m_restoreFullscreen = false;
    bool m_sizeChanged = false;  // a size message came; read at the next processMessages
    // The window manager's frame changed; the window is placed again at the
    // next processMessages when the frame is not the one it was placed with.
    bool m_frameChanged = false;
    KFrameExtents m_placedFrame;
    bool m_skipNextWait = false;
    // A focus or visibility message came: settleFullscreenFocus is due.
    bool m_focusSettleDue = false;
    KFullscreenFocus m_fullscreenFocus;
    std::atomic<bool> m_quit{false};
    // Written by the pump on the window's thread; read by isActive, which
    // the game thread's draw asks whether to draw the game's own cursor.
    std::atomic<bool> m_hasFocus{true};
    std::atomic<bool> m_exists{false};
    std::atomic<bool> m_cursorInFrame{false};
    std::atomic<int32_t> m_clientWidth{0};
    std::atomic<int32_t> m_clientHeight{0};
    std::atomic<bool> m_touchMode{false};
    int32_t m_requestedWidth = 0;
    int32_t m_requestedHeight = 0;
    int32_t m_windowedWidth = 0;
    int32_t m_windowedHeight = 0;
    int32_t m_refreshRate = 60;
    int64_t m_peakVideoMemory = 0;
    std::atomic<uint32_t> m_inactiveWaitsBegun{0};
    std::mutex m_handedOverLock;  // guards m_handedOver
    std::vector<std::function<void()>> m_handedOver;
};
