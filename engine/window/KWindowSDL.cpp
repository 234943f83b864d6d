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
constexpr uint32_t kFitWindowed = K_FIT_CENTER | K_FIT_WORKAREA | K_FIT_SHRINK;

}  // namespace

KWindowSDL::KWindowSDL(KRenderSystem* renderSystem) : m_renderSystem(renderSystem)
{
    KSystem::registerGameWindow(this);
}

KWindowSDL::~KWindowSDL()
{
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
    if (!m_renderSystem)
        return;
    m_renderSystem->fields().minTextureSize = minTextureSize;
    m_renderSystem->fields().requestFlags = flags;
}

int32_t KWindowSDL::getScreenWidth()
{
    KPlatform::Rect r;
    if ((m_platform.exists() && KPlatform::displayBounds(m_platform.displayIndex(), &r) && r.width > 0) ||
        KPlatform::displayBounds(0, &r))
        return r.width;
    return 0;
}

int32_t KWindowSDL::getScreenHeight()
{
    KPlatform::Rect r;
    if ((m_platform.exists() && KPlatform::displayBounds(m_platform.displayIndex(), &r) && r.height > 0) ||
        KPlatform::displayBounds(0, &r))
        return r.height;
    return 0;
}

int32_t KWindowSDL::getRefreshRate()
{
    if (m_fullscreen)
        return m_refreshRate;
    KPlatform::DisplayMode mode;
    if (KPlatform::desktopMode(m_platform.displayIndex(), &mode) && mode.frequency > 0)
        return mode.frequency;
    return m_refreshRate;
}

Opal::RectD KWindowSDL::windowedRect() const
{
    return KSystem::fitRectToMonitor(Opal::RectD(0, 0, m_windowedWidth, m_windowedHeight), kFitWindowed);
}

bool KWindowSDL::createGameWindow(int32_t width, int32_t height, int32_t depth, bool windowed, const char* title)
{
    KLog::print("KWindow32: creating %dx%d game window (%s mode)", width, height, windowed ? "windowed" : "fullscreen");
    destroyGameWindow();
    if (!m_renderSystem)
        return false;
    m_thread = std::this_thread::get_id();
    if (!m_videoStarted) {
        if (!KPlatform::startVideo()) {
            KLog::print("KWindow32: RegisterClassEx ERROR");
            KLog::print("KWindow32: the window system did not start: %s", KPlatform::lastError());
            return false;
        }
        m_videoStarted = true;
    }

    KRenderSystemFields& fields = m_renderSystem->fields();
    m_requestedWidth = m_windowedWidth = width;
    m_requestedHeight = m_windowedHeight = height;
    fields.fullscreen = !windowed;
    fields.requestedColorBits = depth;
    m_restoreFullscreen = false;
    m_hasFocus = true;
    m_skipNextWait = false;
    const int32_t screenWidth = getScreenWidth();
    const int32_t screenHeight = getScreenHeight();
    KPlatform::DisplayMode desktop;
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
            fields.fullscreen = false;
        }
    }
    if (!created) {
        const Opal::RectD r = windowedRect();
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
    m_platform.show();
    m_platform.raise();

    int32_t renderWidth = params.width;
    int32_t renderHeight = params.height;
    if (!m_fullscreen)
        m_platform.clientSize(&renderWidth, &renderHeight);
    noteClientSize();
    fields.window = m_platform.handle();
    fields.fullscreen = m_fullscreen;
    fields.backBufferWidth = renderWidth;
    fields.backBufferHeight = renderHeight;

    if (!m_renderSystem->createGameWindow()) {
        destroyGameWindow();
        return false;
    }

    KSystem::buildKeyMap();
    KLog::print("KWindow32: game window successfully created, actual size is %dx%d", renderWidth, renderHeight);
    resetFrameTiming();
    processMessages();
    return true;
}

void KWindowSDL::destroyGameWindow()
{
    if (m_renderSystem)
        m_renderSystem->cleanup();
    if (m_platform.exists()) {
        m_platform.destroy();
        if (m_renderSystem)
            m_renderSystem->fields().window = nullptr;
        KLog::print("KWindows32: cleaned up");
    }
    m_fullscreen = false;
    m_clientWidth.store(0);
    m_clientHeight.store(0);
}

void KWindowSDL::sendModeEvent(bool fullscreen, int32_t width, int32_t height)
{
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
    VELTRA_ASSERT(onDeviceThread(), "the window is switched only by the thread that made it");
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
            fields.fullscreen = false;
            return false;
        }
        m_fullscreen = true;
    } else {
        KLog::print("KWindow32: toggling to windowed mode");
        m_platform.setFullscreenDesktop(false);
        m_fullscreen = false;
        const Opal::RectD r = windowedRect();
        m_platform.setSize(r.width, r.height);
        m_platform.setPosition(r.x, r.y);
        m_platform.raise();
    }
    // The back buffer takes the size the window has, which the window
    // manager decides (without one, a switch to full screen leaves the
    // window as it was); a later change of it arrives as a size message.
    m_platform.refreshClientSize();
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
    pumpMessages();

    if (!m_fullscreen) {
        // Give the window manager a moment to take the window back before
        // showing and focusing it.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        m_platform.restore();
        m_platform.show();
        m_platform.raise();
    }
    sendModeEvent(m_fullscreen, width, height);
    return true;
}

void KWindowSDL::setTitle(const char* title)
{
    m_platform.setTitle(title);
}

void KWindowSDL::setQuit(bool quit)
{
    m_quit = quit;
    if (quit)
        KPlatformWindow::wake();
}

bool KWindowSDL::isForeground()
{
    return m_platform.exists() && m_hasFocus;
}

KWindowHandle KWindowSDL::getHwnd()
{
    return m_renderSystem ? m_renderSystem->fields().window : nullptr;
}

void KWindowSDL::minimize()
{
    m_platform.minimize();
}

void KWindowSDL::restore()
{
    m_platform.restore();
}

int32_t KWindowSDL::getClientWidth()
{
    return m_clientWidth.load(std::memory_order_acquire);
}

int32_t KWindowSDL::getClientHeight()
{
    return m_clientHeight.load(std::memory_order_acquire);
}

void KWindowSDL::noteClientSize()
{
    int32_t w = 0, h = 0;
    if (!m_platform.clientSize(&w, &h) && m_renderSystem) {
        w = m_renderSystem->fields().backBufferWidth;
        h = m_renderSystem->fields().backBufferHeight;
    }
    m_clientWidth.store(w, std::memory_order_release);
    m_clientHeight.store(h, std::memory_order_release);
}

int32_t KWindowSDL::getBitDepth()
{
    return m_renderSystem ? m_renderSystem->fields().colorBits : 0;
}

int32_t KWindowSDL::getPeakVideoMemory()
{
    const int64_t available = getAvailableVideoMemory();
    const int64_t bytes = available * 1024 - 1023;
    if (bytes > m_peakVideoMemory)
        m_peakVideoMemory = bytes;
    return static_cast<int32_t>((m_peakVideoMemory + 1023) / 1024);
}

int32_t KWindowSDL::getAvailableVideoMemory()
{
    return m_renderSystem ? m_renderSystem->getAvailableVideoMemory() : 0;
}

KString KWindowSDL::getRendererName()
{
    return m_renderSystem ? m_renderSystem->fields().rendererName : KString();
}

bool KWindowSDL::getMaxTextureSize(int32_t* width, int32_t* height)
{
    const int32_t size = m_renderSystem ? m_renderSystem->fields().maxTextureSize : 0;
    if (width)
        *width = size;
    if (height)
        *height = size;
    return true;
}

bool KWindowSDL::supportsNonSquareTextures()
{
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
    VELTRA_ASSERT(onDeviceThread(), "the window's messages are pumped only by the thread that made it");
    // Full screen left for a message box comes back here, where the shell
    // pumps with no update pass running; never in a flip, which runs beside
    // the update pass that reads the back buffer's size.
    if (m_restoreFullscreen) {
        m_restoreFullscreen = false;
        toggleFullscreen(true);
    }
    // So does a new size of the window.
    if (m_sizeChanged) {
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
    takeStopRequest();
    if (!m_platform.exists())
        return;
    raiseOnRequest();
    // A local list: a handler or hook may pump again (a full-screen switch).
    std::vector<KWindowMessage> messages;
    m_platform.pollMessages(messages);
    noteClientSize();
    handleMessages(messages);
}

bool KWindowSDL::takeStopRequest()
{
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
        if ((m.wParam & 0xFFFF) != KWA_INACTIVE) {
            if (m_fullscreen) {
                m_platform.restore();
                m_platform.raise();
            } else if (KSystem::isCursorHidden()) {
                KPlatform::showSystemCursor(false);
            }
        } else {
            if (!m_fullscreen) {
                if (KSystem::isCursorHidden())
                    KPlatform::showSystemCursor(true);
                m_skipNextWait = true;
            } else if (m_renderSystem && m_renderSystem->getType() == K_RENDER_OPENGL) {
                m_platform.minimize();
            }
        }
    } else if (m.message == KWM_ACTIVATEAPP && m.wParam != 0 && m_renderSystem) {
        m_renderSystem->markDeviceLost();
    }
}

void KWindowSDL::handleMessage(const KWindowMessage& m)
{
    // Focus is the system's fact, whatever the hook decides.
    if (m.message == KWM_ACTIVATE)
        m_hasFocus = (m.wParam & 0xFFFF) != KWA_INACTIVE;
    // The back buffer follows a new size at the next processMessages, where
    // no update pass runs.
    if (m.message == KWM_SIZE && m.wParam == KSIZE_RESTORED)
        m_sizeChanged = true;

    bool translate = true;
    if (m_hook)
        translate = m_hook(getHwnd(), m.message, m.wParam, m.lParam);
    if (translate) {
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
    if (event && event->type != K_EVENT_NONE && m_handler)
        m_handler(event);
}

void KWindowSDL::flipBackBuffer(bool waitWhileInactive)
{
    VELTRA_ASSERT(onDeviceThread(), "a frame is presented only by the thread that made the window");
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
                    m_inactiveWaitsBegun.fetch_add(1, std::memory_order_release);
                }
                std::vector<KWindowMessage> messages;
                if (m_platform.waitMessages(kInactiveWaitSliceMs, messages)) {
                    noteClientSize();
                    for (const KWindowMessage& m : messages) {
                        handleMessage(m);
                        // No frame comes while waiting: a window shown again
                        // after being covered gets the last frame once more.
                        if (m.message == KWM_PAINT && m_renderSystem)
                            m_renderSystem->flipBackBuffer();
                        resetFrameTiming();
                    }
                }
                raiseOnRequest();
            }
        }
    }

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
    if (!callback)
        return;
    for (const KPlatform::DisplayMode& mode : KPlatform::displayModes(0)) {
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
    m_touchMode = touchMode;
    KSystem::setTouchMode(touchMode);
}

void KWindowSDL::suspendFullscreen()
{
    if (!m_fullscreen)
        return;
    if (toggleFullscreen(false))
        m_restoreFullscreen = true;
}

bool KWindowSDL::fitToMonitor(uint32_t flags)
{
    if (!m_platform.exists())
        return false;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    m_platform.frameSize(&left, &top, &right, &bottom);
    int32_t x = 0, y = 0, w = 0, h = 0;
    m_platform.position(&x, &y);
    m_platform.clientSize(&w, &h);
    const Opal::RectD outer(x - left, y - top, w + left + right, h + top + bottom);
    const Opal::RectD fitted = KSystem::fitRectToMonitor(outer, flags);
    if (flags & K_FIT_SHRINK)
        m_platform.setSize(fitted.width - left - right, fitted.height - top - bottom);
    m_platform.setPosition(fitted.x + left, fitted.y + top);
    return true;
}
