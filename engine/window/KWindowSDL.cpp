/*
 * Runs the game window: it creates and destroys the platform window together with the renderer's
 * back buffer, switches between windowed and full screen, and pumps messages to the hook and the
 * handler. Messages pass through handleMessage, which mostly records what changed in flags;
 * processMessages acts on the frame and size flags later, when the back buffer may be resized.
 * flipBackBuffer also pumps, but leaves those flags alone, and can block while the window has no
 * focus. The renderer's fields are the shared record of window handle, size and mode, so they are
 * kept in step with the platform window. Other threads hand work over through runOnWindowThread.
 */
#include "engine/window/KWindowSDL.h"

#include "engine/os/KStopSignals.h"
#include "engine/os/KSystem.h"
#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "engine/window/KKeyCodes.h"
#include "engine/window/KMessageBox.h"
#include "engine/window/KMonitorFit.h"
#include "engine/window/KSingleInstance.h"
#include "engine/window/KWindowProc.h"
#include "engine/window/KWindowServices.h"
#include "platform/window/KPlatformVideo.h"

#include <chrono>
#include <thread>

namespace {

// How long one wait for a message lasts while the window is inactive before
// it looks at the single-instance channel and the quit flag again.
constexpr int kInactiveWaitSliceMs = 100;
// Centres the window in the work area and shrinks it where it does not fit.
constexpr uint32_t kFitWindowed = K_FIT_CENTER | K_FIT_WORKAREA | K_FIT_SHRINK;
// Message of the thread assertions. setQuit, isForeground, isActive, getClientWidth,
// getClientHeight and runOnWindowThread carry no such check.
constexpr const char* kOnTheWindowsThread = "the window is called on the window's thread only";

}  // namespace

KWindowSDL::KWindowSDL(KRenderSystem* renderSystem) : m_renderSystem(renderSystem)
{
    KSystem::registerGameWindow(this);
}

KWindowSDL::~KWindowSDL()
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    // The handler and the hook go first, so that nothing during the teardown can call into them.
    // The window goes before the render system is deleted, because destroyGameWindow still needs
    // it for the cleanup, and the video system stops only after both.
    m_handler = nullptr;
    m_hook = nullptr;
    destroyGameWindow();
    delete m_renderSystem;
    m_renderSystem = nullptr;
    if (m_videoStarted)
        KPlatform::stopVideo();
    KSystem::unregisterGameWindow(this);
}

void KWindowSDL::setRenderHints(int32_t minTextureSize, uint32_t flags)
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    if (!m_renderSystem)
        return;
    m_renderSystem->fields().minTextureSize = minTextureSize;
    m_renderSystem->fields().requestFlags = flags;
}

int32_t KWindowSDL::getScreenWidth()
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    KPlatform::Rect r;
    // The window's own display is asked first, and display 0 when there is no window or that
    // display gives no usable width. During createGameWindow the old window is already gone, so
    // the size is that of display 0, where the full-screen window is placed.
    if ((m_platform.exists() && KPlatform::displayBounds(m_platform.displayIndex(), &r) && r.width > 0) ||
        KPlatform::displayBounds(0, &r))
        return r.width;
    return 0;
}

int32_t KWindowSDL::getScreenHeight()
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    KPlatform::Rect r;
    if ((m_platform.exists() && KPlatform::displayBounds(m_platform.displayIndex(), &r) && r.height > 0) ||
        KPlatform::displayBounds(0, &r))
        return r.height;
    return 0;
}

int32_t KWindowSDL::getRefreshRate()
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    // In full screen the rate noted at creation is returned. A windowed window may have moved to
    // another display, so its rate is asked anew, with the noted one as the fallback.
    if (m_fullscreen)
        return m_refreshRate;
    KPlatform::DisplayMode mode;
    if (KPlatform::desktopMode(m_platform.displayIndex(), &mode) && mode.frequency > 0)
        return mode.frequency;
    return m_refreshRate;
}

Opal::RectD KWindowSDL::windowedRect(const KFrameExtents& frame) const
{
    // The result is the client area, not the outer frame. The frame only reserves room around it,
    // so callers must subtract the left and top extents before moving the frame.
    return KSystem::fitFramedRectToMonitor(Opal::RectD(0, 0, m_windowedWidth, m_windowedHeight), frame, kFitWindowed);
}

KFrameExtents KWindowSDL::frameExtents() const
{
    KFrameExtents frame;
    m_platform.frameSize(&frame.left, &frame.top, &frame.right, &frame.bottom);
    return frame;
}

void KWindowSDL::placeWindowed()
{
    // The frame used is remembered, so that processMessages can tell a new frame from one already
    // allowed for.
    m_placedFrame = frameExtents();
    const Opal::RectD r = windowedRect(m_placedFrame);
    m_platform.setSize(r.width, r.height);
    // moveFrameTo takes the frame's corner: with a client area at x 100 and a left border of 8,
    // the frame goes to 92.
    m_platform.moveFrameTo(r.x - m_placedFrame.left, r.y - m_placedFrame.top, m_placedFrame.left, m_placedFrame.top);
}

bool KWindowSDL::createGameWindow(int32_t width, int32_t height, int32_t depth, bool windowed, const char* title)
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    KLog::print("KWindow32: creating %dx%d game window (%s mode)", width, height, windowed ? "windowed" : "fullscreen");
    // A second call replaces the window: the old one and its renderer resources go before anything
    // new is set up, even if the creation then fails.
    destroyGameWindow();
    if (!m_renderSystem)
        return false;
    m_thread = std::this_thread::get_id();
    // The video system is started once and outlives each window; a later creation finds it
    // running, and the destructor stops it.
    if (!m_videoStarted) {
        if (!KPlatform::startVideo()) {
            KLog::print("KWindow32: RegisterClassEx ERROR");
            KLog::print("KWindow32: the window system did not start: %s", KPlatform::lastError());
            return false;
        }
        m_videoStarted = true;
    }

    KRenderSystemFields& fields = m_renderSystem->fields();
    // The windowed size is kept even when the window starts in full screen, since placeWindowed
    // needs it when full screen is left.
    m_requestedWidth = m_windowedWidth = width;
    m_requestedHeight = m_windowedHeight = height;
    fields.fullscreen = !windowed;
    // The depth is stored twice: as asked for here, where -1 may stand, and resolved in colorBits
    // below. On a 32-bit desktop a request of -1 leaves -1 here and 32 there.
    fields.requestedColorBits = depth;
    m_restoreFullscreen = false;
    m_hasFocus = true;
    m_skipNextWait = false;
    m_fullscreenFocus.reset(true);
    const int32_t screenWidth = getScreenWidth();
    const int32_t screenHeight = getScreenHeight();
    KPlatform::DisplayMode desktop;
    // Without a desktop mode the depth falls back to 32 bits, and the frequency of 0 leads to the
    // 60 below.
    if (!KPlatform::desktopMode(0, &desktop)) {
        desktop.bitsPerPixel = 32;
        desktop.frequency = 0;
    }
    if (depth == -1)
        depth = desktop.bitsPerPixel;
    fields.colorBits = depth;
    // The display reports 0 when it does not know its rate: keep the usual 60.
    m_refreshRate = desktop.frequency > 0 ? desktop.frequency : 60;
    fields.displayFrequency = m_refreshRate;

    const KRenderSystemType kind = m_renderSystem->getType();
    // The preparation registered for this kind of renderer, if there is one, must run before the
    // platform window is created, and it sees the fields filled in so far.
    if (KSystem::KWindowPreparation prepare = KSystem::getWindowPreparation(kind))
        prepare(fields);
    const bool opengl = kind == K_RENDER_OPENGL;
    KPlatformWindow::Params params;
    params.title = title;
    params.openGL = opengl;
    bool created = false;
    if (!windowed) {
        KPlatform::Rect screen;
        if (KPlatform::displayBounds(0, &screen)) {
            // The full-screen window starts at the corner of display 0, which need not be 0, 0 on
            // a desktop with several displays.
            params.x = screen.x;
            params.y = screen.y;
        }
        params.width = screenWidth;
        params.height = screenHeight;
        params.fullscreenDesktop = true;
        created = m_platform.create(params);
        if (created) {
            KLog::print("KWindow32: switched to fullscreen mode, %dx%dx%d", screenWidth, screenHeight, depth);
            m_fullscreen = true;
        } else {
            KLog::print("KWindow32: failed to switch to fullscreen, continuing in windowed mode");
            // A failed full-screen creation is not an error: created stays false and the windowed
            // path below runs instead.
            fields.fullscreen = false;
        }
    }
    if (!created) {
        // The frame is not known before the window manager frames the
        // window: the window is placed again once it is (placeWindowed).
        const Opal::RectD r = windowedRect(KFrameExtents());
        params.x = r.x;
        params.y = r.y;
        params.width = r.width;
        params.height = r.height;
        params.fullscreenDesktop = false;
        m_fullscreen = false;
        if (!m_platform.create(params)) {
            KLog::print("KWindow32: CreateWindowEx ERROR");
            KLog::print("KWindow32: %s", KPlatform::lastError());
            destroyGameWindow();
            return false;
        }
    }
    m_exists = true;
    m_platform.show();
    m_platform.raise();
    if (!m_fullscreen)
        placeWindowed();

    int32_t renderWidth = params.width;
    int32_t renderHeight = params.height;
    // A full-screen window uses the size asked for, while a windowed one is measured, because
    // placing it may have changed the size from the one in params.
    if (!m_fullscreen)
        m_platform.clientSize(&renderWidth, &renderHeight);
    noteClientSize();
    // The renderer's createGameWindow takes no arguments, so handle, mode and back buffer size
    // must be in the fields before the call.
    fields.window = m_platform.handle();
    fields.fullscreen = m_fullscreen;
    fields.backBufferWidth = renderWidth;
    fields.backBufferHeight = renderHeight;

    if (!m_renderSystem->createGameWindow()) {
        // The platform window already exists at this point, so a renderer failure has to take it
        // down again.
        destroyGameWindow();
        return false;
    }

    KSystem::buildKeyMap();
    KLog::print("KWindow32: game window successfully created, actual size is %dx%d", renderWidth, renderHeight);
    // Resetting the timing keeps the time spent on creation out of the first frame's duration.
    resetFrameTiming();
    // The first messages are handled before this method returns, so the handler can already be
    // called from inside it.
    processMessages();
    return true;
}

void KWindowSDL::destroyGameWindow()
{
    // The renderer lets go of its resources while the window they belong to still exists. The
    // method may be called with no window, as createGameWindow does at its start: then only the
    // cleanup and the resets take effect.
    if (m_renderSystem)
        m_renderSystem->cleanup();
    if (m_platform.exists()) {
        m_platform.destroy();
        if (m_renderSystem)
            m_renderSystem->fields().window = nullptr;
        KLog::print("KWindows32: cleaned up");
    }
    m_exists = false;
    m_fullscreen = false;
    m_clientWidth.store(0);
    m_clientHeight.store(0);
}

void KWindowSDL::sendModeEvent(bool fullscreen, int32_t width, int32_t height)
{
    // Sent when the mode or the size has changed; x and y carry the new client size, not a cursor
    // position.
    if (!m_handler)
        return;
    KWindowEvent e;
    e.type = fullscreen ? K_EVENT_FULLSCREEN : K_EVENT_WINDOWED;
    e.x = width;
    e.y = height;
    e.keyCode = 0;
    m_handler(&e);
}

bool KWindowSDL::toggleFullscreen(bool fullscreen)
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    // Asking for the current mode succeeds at once, with no event and even without a window.
    if (fullscreen == m_fullscreen)
        return true;
    if (!m_platform.exists() || !m_renderSystem)
        return false;
    KRenderSystemFields& fields = m_renderSystem->fields();
    fields.fullscreen = fullscreen;

    if (fullscreen) {
        KLog::print("KWindow32: toggling display mode to fullscreen");
        if (!m_platform.setFullscreenDesktop(true)) {
            KLog::print("KWindow32: failed to switch to fullscreen, continuing in windowed mode");
            // The field was set ahead of the switch, so a refused switch puts it back;
            // m_fullscreen has not changed yet.
            fields.fullscreen = false;
            return false;
        }
        m_fullscreen = true;
        // The focus tracking starts over with the focus as it is now, so that nothing from an
        // earlier stay in full screen counts.
        m_fullscreenFocus.reset(m_hasFocus);
    } else {
        KLog::print("KWindow32: toggling to windowed mode");
        m_platform.setFullscreenDesktop(false);
        m_fullscreen = false;
        placeWindowed();
        m_platform.raise();
    }
    // The back buffer takes the size the window has, which the window
    // manager decides (without one, a switch to full screen leaves the
    // window as it was); a later change of it arrives as a size message.
    m_platform.refreshClientSize();
    // Published before the messages are pumped, so that handlers asking for the client size get
    // the new one.
    noteClientSize();
    int32_t width = 0;
    int32_t height = 0;
    if (!m_platform.clientSize(&width, &height))
        return false;
    if (m_fullscreen)
        KLog::print("KWindow32: toggled to fullscreen mode, %dx%dx%d", width, height, fields.colorBits);

    if (!m_renderSystem->setBackBuffer(m_fullscreen, width, height))
        return false;
    if (m_cursorInFrame && KSystem::isCursorHidden())
        KPlatform::showSystemCursor(false);
    m_cursorInFrame = false;
    resetFrameTiming();
    // Only pumpMessages is used here: processMessages could start another mode switch or back
    // buffer change from within this one.
    pumpMessages();

    if (!m_fullscreen) {
        // Give the window manager a moment to take the window back before
        // showing and focusing it.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        m_platform.restore();
        m_platform.show();
        m_platform.raise();
    }
    // The event comes last, when window, back buffer and fields already agree, so the handler may
    // draw or query sizes right away.
    sendModeEvent(m_fullscreen, width, height);
    return true;
}

void KWindowSDL::setTitle(const char* title)
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    m_platform.setTitle(title);
}

void KWindowSDL::setQuit(bool quit)
{
    m_quit = quit;
    // The flag is written before the wake, so that a wait ended by it finds the flag set. Clearing
    // the flag needs no wake.
    if (quit)
        KPlatformWindow::wake();
}

bool KWindowSDL::isForeground()
{
    return m_exists && m_hasFocus;
}

KWindowHandle KWindowSDL::getHwnd()
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    // The handle comes from the renderer's fields, and destroyGameWindow clears it there, so it is
    // null once the window has been destroyed.
    return m_renderSystem ? m_renderSystem->fields().window : nullptr;
}

void KWindowSDL::minimize()
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    m_platform.minimize();
}

void KWindowSDL::restore()
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    m_platform.restore();
}

int32_t KWindowSDL::getClientWidth()
{
    // Reads the value that noteClientSize published, without touching the platform window; this is
    // why it needs no thread check. It is 0 after destroyGameWindow.
    return m_clientWidth.load(std::memory_order_acquire);
}

int32_t KWindowSDL::getClientHeight()
{
    return m_clientHeight.load(std::memory_order_acquire);
}

void KWindowSDL::noteClientSize()
{
    int32_t w = 0, h = 0;
    // When the platform window cannot tell its size, the back buffer's size stands in for it.
    if (!m_platform.clientSize(&w, &h) && m_renderSystem) {
        w = m_renderSystem->fields().backBufferWidth;
        h = m_renderSystem->fields().backBufferHeight;
    }
    // The release stores pair with the acquire loads in getClientWidth and getClientHeight, which
    // may run on other threads.
    m_clientWidth.store(w, std::memory_order_release);
    m_clientHeight.store(h, std::memory_order_release);
}

int32_t KWindowSDL::getBitDepth()
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    return m_renderSystem ? m_renderSystem->fields().colorBits : 0;
}

int32_t KWindowSDL::getPeakVideoMemory()
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    const int64_t available = getAvailableVideoMemory();
    // The peak is kept in bytes, as the smallest count that rounds up to the reported kilobytes.
    // For 10 that is 10 * 1024 - 1023 = 9217, and the return line gives (9217 + 1023) / 1024 = 10
    // again. The 64-bit type keeps the multiplication from overflowing.
    const int64_t bytes = available * 1024 - 1023;
    if (bytes > m_peakVideoMemory)
        m_peakVideoMemory = bytes;
    return static_cast<int32_t>((m_peakVideoMemory + 1023) / 1024);
}

int32_t KWindowSDL::getAvailableVideoMemory()
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    return m_renderSystem ? m_renderSystem->getAvailableVideoMemory() : 0;
}

KString KWindowSDL::getRendererName()
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    return m_renderSystem ? m_renderSystem->fields().rendererName : KString();
}

bool KWindowSDL::getMaxTextureSize(int32_t* width, int32_t* height)
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    // One limit serves both sides. It is 0 without a render system, and the method still returns
    // true, so callers have to look at the size. Either pointer may be null.
    const int32_t size = m_renderSystem ? m_renderSystem->fields().maxTextureSize : 0;
    if (width)
        *width = size;
    if (height)
        *height = size;
    return true;
}

bool KWindowSDL::supportsNonSquareTextures()
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    return m_renderSystem && m_renderSystem->isCapable(K_CAPS_NPOT_TEXTURES);
}

void KWindowSDL::raiseOnRequest()
{
    if (KSystem::pollActivationRequest() && m_platform.exists()) {
        KLog::print("Window: brought to the front at another start's request");
        m_platform.restore();
        m_platform.show();
        m_platform.raise();
    }
}

void KWindowSDL::processMessages()
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    runHandedOverCalls();
    // Full screen left for a message box comes back here, where the shell
    // pumps with no update pass running; never in a flip, which runs beside
    // the update pass that reads the back buffer's size. The messages that
    // came while the box was up are handled first, as the windowed window's
    // (the box took the focus from a window, not from the full screen).
    if (m_restoreFullscreen) {
        // The flag is cleared before the calls below, because they run handlers that may suspend
        // full screen again and set it anew.
        m_restoreFullscreen = false;
        pumpMessages();
        toggleFullscreen(true);
    }
    // A windowed window whose frame is new is placed again with it, so that
    // the whole window, frame included, stays in the work area.
    if (m_frameChanged) {
        m_frameChanged = false;
        // The comparison lets a frame message that brings no new extents pass, so the window is
        // not moved back to its place for nothing.
        if (!m_fullscreen && m_platform.exists() && frameExtents() != m_placedFrame) {
            const KFrameExtents before = m_placedFrame;
            placeWindowed();
            KLog::print("KWindow32: the window's frame is now %d, %d, %d, %d (was %d, %d, %d, %d): placed again",
                        m_placedFrame.left, m_placedFrame.top, m_placedFrame.right, m_placedFrame.bottom, before.left,
                        before.top, before.right, before.bottom);
        }
    }
    // So does a new size of the window.
    if (m_sizeChanged) {
        // Cleared first, so that a size message handled during followClientSize is kept for the
        // next call.
        m_sizeChanged = false;
        followClientSize();
    }
    pumpMessages();
}

void KWindowSDL::followClientSize()
{
    int32_t width = 0;
    int32_t height = 0;
    if (!m_renderSystem || !m_platform.clientSize(&width, &height))
        return;
    const KRenderSystemFields& fields = m_renderSystem->fields();
    // After toggleFullscreen the back buffer already has the new size, so the size message that
    // follows the switch ends here without a second reset or a second event.
    if (width == fields.backBufferWidth && height == fields.backBufferHeight)
        return;
    KLog::print("KWindow32: the window is now %dx%d", width, height);
    if (!m_renderSystem->setBackBuffer(m_fullscreen, width, height))
        return;
    resetFrameTiming();
    sendModeEvent(m_fullscreen, width, height);
}

void KWindowSDL::pumpMessages()
{
    // The answer is not needed here: a stop request only sets the quit flag, and the waiting
    // messages are still handled.
    takeStopRequest();
    if (!m_platform.exists())
        return;
    raiseOnRequest();
    // A local list: a handler or hook may pump again (a full-screen switch).
    std::vector<KWindowMessage> messages;
    m_platform.pollMessages(messages);
    // The size is published before the batch is handled, so that handlers and the touch context
    // see the current one.
    noteClientSize();
    handleMessages(messages);
    // Runs once after the whole batch, because hide, show and focus messages can come together and
    // only their final state counts.
    settleFullscreenFocus();
}

void KWindowSDL::runOnWindowThread(std::function<void()> call)
{
    if (!call)
        return;
    {
        std::lock_guard<std::mutex> guard(m_handedOverLock);
        // From another thread the call waits in the queue until the window's thread next runs
        // processMessages or hands over a call itself. On the window's thread it runs before this
        // method returns, after those queued earlier.
        m_handedOver.push_back(std::move(call));
    }
    if (onDeviceThread())
        runHandedOverCalls();
}

void KWindowSDL::runHandedOverCalls()
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> guard(m_handedOverLock);
        // The queue is swapped out so that the calls run without the lock held; a call may then
        // hand over another one without a deadlock.
        calls.swap(m_handedOver);
    }
    for (const std::function<void()>& call : calls)
        call();
}

bool KWindowSDL::takeStopRequest()
{
    // Both checks are skipped once the flag is set, so a reason is logged only when it is what
    // closes the window.
    if (!m_quit && KStopSignals::requested()) {
        KLog::print("KWindows32: signal %d asks the program to stop: the window closes", KStopSignals::signalNumber());
        setQuit(true);
    }
    if (!m_quit && KSystem::unansweredMessageBoxes() > 0) {
        KLog::print("KWindows32: a message box was due in a run that nobody watches: the window closes");
        setQuit(true);
    }
    return m_quit;
}

void KWindowSDL::handleMessages(const std::vector<KWindowMessage>& messages)
{
    for (const KWindowMessage& m : messages)
        handleMessage(m);
}

void KWindowSDL::applyActivation(const KWindowMessage& m)
{
    if (m.message == KWM_ACTIVATE) {
        // Only the low word tells the activation state; the high word of this message says whether
        // the window is minimised and must not affect the test.
        if ((m.wParam & 0xFFFF) != KWA_INACTIVE) {
            if (m_fullscreen) {
                m_fullscreenFocus.focusGained();
                m_platform.restore();
                m_platform.raise();
            } else if (KSystem::isCursorHidden()) {
                KPlatform::showSystemCursor(false);
            }
        } else {
            if (!m_fullscreen) {
                if (KSystem::isCursorHidden())
                    KPlatform::showSystemCursor(true);
                // Makes the next flip that would wait skip its wait once, so one more frame can
                // run after a windowed window loses the focus.
                m_skipNextWait = true;
            } else if (m_renderSystem && m_renderSystem->getType() == K_RENDER_OPENGL) {
                // Only another window's taking the focus gives the screen
                // back: the game's own switches and boxes leave the focus
                // nowhere for a moment, or with the game.
                const bool elsewhere = m_platform.focusElsewhere();
                if (m_fullscreenFocus.focusLost(elsewhere) == KFullscreenFocus::Action::Minimize) {
                    KLog::print("Window: another window took the focus: the full-screen window is minimised");
                    m_platform.minimize();
                }
            }
        }
    } else if (m.message == KWM_ACTIVATEAPP && m.wParam != 0 && m_renderSystem) {
        m_renderSystem->markDeviceLost();
    }
}

void KWindowSDL::settleFullscreenFocus()
{
    if (!m_focusSettleDue)
        return;
    // Cleared before the checks, so a request raised in windowed mode is dropped and does not
    // linger until the next full screen.
    m_focusSettleDue = false;
    if (!m_fullscreen || !m_platform.exists())
        return;
    if (m_fullscreenFocus.settle(m_platform.isHidden()) == KFullscreenFocus::Action::ShowAgain) {
        KLog::print("Window: the full-screen window was hidden with the focus back: shown again");
        m_platform.showAgain();
    }
}

void KWindowSDL::handleMessage(const KWindowMessage& m)
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    // Focus is the system's fact, whatever the hook decides.
    if (m.message == KWM_ACTIVATE)
        m_hasFocus = (m.wParam & 0xFFFF) != KWA_INACTIVE;
    // The back buffer follows a new size at the next processMessages, where
    // no update pass runs.
    if (m.message == KWM_SIZE && m.wParam == KSIZE_RESTORED)
        m_sizeChanged = true;
    if (m.message == KWM_NCCALCSIZE)
        m_frameChanged = true;
    // These messages can leave a full-screen window hidden or with a new focus state, which
    // pumpMessages looks at after the batch.
    if (m.message == KWM_ACTIVATE || m.message == KWM_SHOWWINDOW ||
        (m.message == KWM_SIZE && m.wParam == KSIZE_MINIMIZED))
        m_focusSettleDue = true;

    bool translate = true;
    // The hook sees the message first. When it returns false, neither the activation handling nor
    // the handler gets the message, but a close or destroy still sets the quit flag below.
    if (m_hook)
        translate = m_hook(getHwnd(), m.message, m.wParam, m.lParam);
    if (translate) {
        // Activation is applied before the handler hears of it, so the handler finds the window
        // already restored or the cursor already switched.
        applyActivation(m);
        KWindowProcContext context;
        context.touchMode = m_touchMode;
        context.touch = &KSystem::touchEmulator();
        context.now = KSystem::getMilliseconds();
        context.clientWidth = getClientWidth();
        context.clientHeight = getClientHeight();
        if (!dispatchWindowMessage(m, m_handler, context))
            return;
    }
    if (m.message == KWM_CLOSE || m.message == KWM_DESTROY)
        setQuit(true);
}

void KWindowSDL::postEvent(KWindowEvent* event)
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    // The event goes straight to the handler, past the hook and the touch translation, and its
    // result is ignored. Null and untyped events are dropped.
    if (event && event->type != K_EVENT_NONE && m_handler)
        m_handler(event);
}

void KWindowSDL::flipBackBuffer(bool waitWhileInactive)
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    if (m_renderSystem)
        m_renderSystem->flipBackBuffer();
    pumpMessages();

    if (waitWhileInactive) {
        if (m_skipNextWait) {
            m_skipNextWait = false;
        } else {
            // Blocks only between focus lost and focus gained; a close request
            // ends the wait too, so a window closed while inactive never hangs.
            bool waiting = false;
            while (m_platform.exists() && !m_hasFocus && !takeStopRequest()) {
                if (!waiting) {
                    waiting = true;
                    // Counted once per wait, not per slice; the release order lets another thread
                    // watch for the wait to begin.
                    m_inactiveWaitsBegun.fetch_add(1, std::memory_order_release);
                }
                std::vector<KWindowMessage> messages;
                // The slice bounds how late a stop request or another start's request is noticed
                // when no message arrives.
                if (m_platform.waitMessages(kInactiveWaitSliceMs, messages)) {
                    noteClientSize();
                    for (const KWindowMessage& m : messages) {
                        handleMessage(m);
                        // No frame comes while waiting: a window shown again
                        // after being covered gets the last frame once more.
                        if (m.message == KWM_PAINT && m_renderSystem)
                            m_renderSystem->flipBackBuffer();
                        // The focus message that ends the wait gets this reset too, so the time
                        // spent inactive does not count as one long frame.
                        resetFrameTiming();
                    }
                    settleFullscreenFocus();
                }
                raiseOnRequest();
            }
        }
    }

    // Read after the wait, so that the flip is stamped with the time the game really goes on.
    const uint32_t now = KSystem::getMilliseconds();
    if (m_touchMode && m_handler)
        KSystem::flushDelayedTouchUp(m_timing.elapsedSinceLastFlip(now), m_handler);
    m_timing.recordFlip(now);
}

bool KWindowSDL::isActive()
{
    return isForeground() && !m_cursorInFrame;
}

void KWindowSDL::enumDisplayModes(const KDisplayModeCallback& callback)
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    if (!callback)
        return;
    for (const KPlatform::DisplayMode& mode : KPlatform::displayModes(0)) {
        // Modes below 15 bits are left out: an 8-bit mode is skipped, a 16-bit one is offered. The
        // callback ends the listing by returning false.
        if (mode.bitsPerPixel < 15)
            continue;
        KDisplayMode m;
        m.width = mode.width;
        m.height = mode.height;
        m.bitsPerPixel = mode.bitsPerPixel;
        m.frequency = mode.frequency;
        if (!callback(m))
            break;
    }
}

void KWindowSDL::setTouchMode(bool touchMode)
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    // The mode is kept in two places, here for the message context and in KSystem, so it has to be
    // changed through this method.
    m_touchMode = touchMode;
    KSystem::setTouchMode(touchMode);
}

void KWindowSDL::suspendFullscreen()
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    if (!m_fullscreen)
        return;
    // The flag is set only after a successful switch. Set earlier, it could make a processMessages
    // call from a handler return to full screen in the middle of the switch.
    if (toggleFullscreen(false))
        m_restoreFullscreen = true;
}

bool KWindowSDL::fitToMonitor(uint32_t flags)
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    if (!m_platform.exists())
        return false;
    int32_t x = 0, y = 0, w = 0, h = 0;
    m_platform.position(&x, &y);
    m_platform.clientSize(&w, &h);
    const KFrameExtents frame = frameExtents();
    const Opal::RectD fitted = KSystem::fitFramedRectToMonitor(Opal::RectD(x, y, w, h), frame, flags);
    // Without the shrink flag the fitted rectangle only moves the window and its size stays
    // untouched.
    if (flags & K_FIT_SHRINK)
        m_platform.setSize(fitted.width, fitted.height);
    // The fitted position is the client area's, so the frame extents are taken off, as in
    // placeWindowed.
    m_platform.moveFrameTo(fitted.x - frame.left, fitted.y - frame.top, frame.left, frame.top);
    return true;
}

void KWindowSDL::resetFrameTiming()
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    m_timing.reset();
}

double KWindowSDL::getFrameDuration()
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    return m_timing.getFrameDuration();
}

void KWindowSDL::setMessageHook(KWindowMessageHook hook)
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    m_hook = std::move(hook);
}

void KWindowSDL::setEventHandler(KWindowEventHandler handler)
{
    VELTRA_ASSERT(onDeviceThread(), kOnTheWindowsThread);
    m_handler = std::move(handler);
}
