/*
 * Holds the process-wide window pointer and two tables, keyed by render system kind, of back end
 * factories and window preparations. The factories must be registered before openGameWindow, which
 * tries two kinds in turn: each attempt looks up a factory, wraps the back end it makes and gives
 * it to a new window. Pictures, shader programs, cursor changes and the pumping wait go through
 * the registered window and cope with its absence. A mutex guards the tables and the window
 * pointer is atomic; the two multisample numbers have neither.
 */
#include "engine/window/KWindowServices.h"

#include "engine/os/KSystem.h"
#include "engine/render/KDeferredRenderer.h"
#include "engine/window/KWindow.h"
#include "engine/window/KWindowSDL.h"
#include "platform/window/KPlatformVideo.h"

#include <atomic>
#include <map>
#include <mutex>

namespace {

std::atomic<KWindow*> g_window{nullptr};
std::mutex g_factoryLock;
int32_t g_knownSamples = -1;
int32_t g_chosenSamples = -1;

// Built on the first call, so a registration made during static initialisation finds the map
// ready. Callers hold g_factoryLock for as long as they use the reference.
std::map<KRenderSystemType, KSystem::KRenderSystemFactory>& factories()
{
    static std::map<KRenderSystemType, KSystem::KRenderSystemFactory> map;
    return map;
}

std::map<KRenderSystemType, KSystem::KWindowPreparation>& preparations()
{
    static std::map<KRenderSystemType, KSystem::KWindowPreparation> map;
    return map;
}

}  // namespace

namespace KSystem {

KWindow* getGameWindow()
{
    return g_window;
}

void registerGameWindow(KWindow* window)
{
    g_window = window;
}

void unregisterGameWindow(KWindow* window)
{
    KWindow* expected = window;
    // Clears the pointer only while it still names this window: if B was registered after A,
    // unregistering A leaves B in place.
    g_window.compare_exchange_strong(expected, nullptr);
}

void setRenderSystemFactory(KRenderSystemType kind, KRenderSystemFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    factories()[kind] = factory;
}

void setWindowPreparation(KRenderSystemType kind, KWindowPreparation prepare)
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    preparations()[kind] = prepare;
}

void setKnownMultisampleSamples(int32_t samples)
{
    g_knownSamples = samples;
}

int32_t takeKnownMultisampleSamples()
{
    const int32_t known = g_knownSamples;
    g_knownSamples = -1;
    return known;
}

void setChosenMultisampleSamples(int32_t samples)
{
    g_chosenSamples = samples;
}

int32_t getChosenMultisampleSamples()
{
    return g_chosenSamples;
}

KWindowPreparation getWindowPreparation(KRenderSystemType kind)
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    auto it = preparations().find(kind);
    return it != preparations().end() ? it->second : nullptr;
}

KWindow* createGameWindow(KRenderSystemType kind)
{
    if (kind != K_RENDER_OPENGL && kind != K_RENDER_DIRECT3D9)
        return nullptr;
    KRenderSystemFactory factory = nullptr;
    {
        // The lock covers the lookup alone. The factory runs after its release, so it may call the
        // registration functions without deadlocking on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(g_factoryLock);
        auto it = factories().find(kind);
        if (it != factories().end())
            factory = it->second;
    }
    KRenderSystem* backEnd = factory ? factory() : nullptr;
    if (!backEnd)
        return nullptr;
    return new KWindowSDL(new KDeferredRenderer(backEnd));
}

WindowSystemScope::WindowSystemScope() : m_started(KPlatform::startVideo()) {}

WindowSystemScope::~WindowSystemScope()
{
    if (m_started)
        KPlatform::stopVideo();
}

KWindow* openGameWindow(KRenderSystemType first, int32_t width, int32_t height, bool windowed, const char* title)
{
    // OpenGL first gives OpenGL, then Direct3D 9; a first kind that createGameWindow rejects still
    // leaves OpenGL as the second attempt.
    const KRenderSystemType kinds[2] = {first, first == K_RENDER_OPENGL ? K_RENDER_DIRECT3D9 : K_RENDER_OPENGL};
    WindowSystemScope windowSystem;
    for (KRenderSystemType kind : kinds) {
        KWindow* window = createGameWindow(kind);
        if (window && window->createGameWindow(width, height, -1, windowed, title))
            return window;
        // The failed window goes before the next kind is tried. It is null when no back end was
        // made, which delete accepts.
        delete window;
    }
    return nullptr;
}

KGraphic* createGraphic()
{
    KWindow* window = getGameWindow();
    KRenderSystem* rs = window ? window->getRenderSystem() : nullptr;
    return rs ? rs->createGraphic() : nullptr;
}

KShaderProgram* createShaderProgram()
{
    KWindow* window = getGameWindow();
    KRenderSystem* rs = window ? window->getRenderSystem() : nullptr;
    return rs ? rs->createShaderProgram() : nullptr;
}

KString getClipboardText()
{
    return KPlatform::getClipboardText();
}

bool setClipboardText(const char* text)
{
    return KPlatform::setClipboardText(text);
}

namespace {

// The system cursor is the window system's: changed on the window's thread.
void showSystemCursorOnWindowThread(bool show)
{
    KWindow* window = getGameWindow();
    // The lambda copies show, because it may run after this function has returned.
    if (window != nullptr && !window->isWindowThread())
        window->runOnWindowThread([show] { KPlatform::showSystemCursor(show); });
    else
        KPlatform::showSystemCursor(show);
}

}  // namespace

void hideCursor()
{
    setCursorHiddenFlag(true);
    showSystemCursorOnWindowThread(false);
}

void showCursor()
{
    setCursorHiddenFlag(false);
    showSystemCursorOnWindowThread(true);
}

void busyWait(uint32_t milliseconds, bool pump)
{
    const uint32_t start = getMilliseconds();
    for (;;) {
        // The unsigned difference survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 it is 32.
        // Read as signed, a clock that stepped back gives a negative number and ends the wait; so
        // does a wait longer than 2147483647 ms once it gets that far.
        const auto elapsed = static_cast<int32_t>(getMilliseconds() - start);
        if (elapsed < 0 || static_cast<uint32_t>(elapsed) >= milliseconds)
            return;
        if (pump) {
            if (KWindow* window = getGameWindow())
                window->processMessages();
        }
    }
}

}  // namespace KSystem
