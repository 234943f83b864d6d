#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/os/KSysClock.h"
#include "engine/os/KSystem.h"
#include "engine/render/KRenderer.h"
#include "engine/render/KVertexCache.h"
#include "engine/system/KLog.h"
#include "engine/threads/TaskQueues.h"
#include "engine/window/KMessageBox.h"
#include "engine/window/KTouchEmulation.h"
#include "engine/window/KWindow.h"
#include "sources/opal/app/AppGameThread.h"
#include "sources/opal/app/OpalAppBase.h"

#include "sources/opal/library/AppLibrary.h"
#include "sources/opal/library/store/LibraryFactory.h"
#include "sources/opal/app/ScreenFrame.h"
#include "sources/opal/app/TouchDispatcher.h"
#include "sources/opal/font/FontManager.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/Threads/UploadPacing.h"
#include "sources/opal/cursor/CursorManager.h"
#include "sources/opal/shell/EventListenerManager.h"
#include "sources/opal/shell/ShellClock.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "sources/opal/sound/SoundManager.h"

namespace Opal {

void OpalGameThread::run()
{
    OpalAppBase* app = m_app.load();
    FrameTimer* timer = m_timer.load();
    if (app == nullptr || timer == nullptr)
        return;
    KSystem::setMainThread();
    app->UpdateFrame(*timer);
}

namespace {

const char* ThreadingName(bool gameThread)
{
    return gameThread ? "MultiThreaded" : "SingleThreaded";
}

// Boxes asked for after the loop's last pass (by a worker the task queues
// have just finished, or late in the last frame) are shown at the end, while
// the window lives. A stuck game thread may be inside the objects whose
// listeners would hear the answers: the boxes are logged instead.
void ShowLateMessageBoxes(bool gameThreadStuck)
{
    KSystem::holdMessageBoxes(false);
    if (gameThreadStuck) {
        (void)KSystem::dropWaitingMessageBoxes("the game thread did not stop");
        return;
    }
    const int shown = KSystem::showWaitingMessageBoxes();
    if (shown > 0)
        KLog::print("OPAL: %d message box(es) asked for after the last frame shown at the end", shown);
}

}  // namespace

void OpalAppBase::MainLoop()
{
    if (IsShuttingDown())
        return;
    KRenderer* renderer = m_window ? dynamic_cast<KRenderer*>(m_window->getRenderSystem()) : nullptr;
    if (renderer == nullptr)
        m_shuttingDown = true;
    if (m_window)
        m_refreshRate = m_window->getRefreshRate() > 0 ? m_window->getRefreshRate() : 60;
    KLog::print("OPAL: START MAIN LOOP, SyncRefreshRate = %d [%s]\n", m_refreshRate, ThreadingName(m_useGameThread));
    FrameTimer timer(m_speed, ShellMilliseconds());
    m_gameThread->Bind(this, nullptr);
    (void)m_gameThread->start("GameThread");
    TimeStat loop("Loop Time  ");
    long passes = 0;
    while (!IsShuttingDown() && m_window && !m_window->isQuitRequested()) {
        const uint32_t start = ShellMilliseconds();
        RunPass(timer, renderer);
        loop.Add(static_cast<double>(ShellMilliseconds() - start));
        if (m_frameLimit > 0 && ++passes >= m_frameLimit) {
            KLog::print("%s: stopped after %ld frames", m_title.c_str(), passes);
            Shutdown();
        }
    }
    LogLoopEnd(timer, loop);
    TearDown();
}

void OpalAppBase::RunPass(FrameTimer& timer, KRenderer* renderer)
{
    m_window->processMessages();
    KSystem::setMainThread();
    while (ProcessEvents()) {
        if (IsShuttingDown())
            return;
    }
    if (IsShuttingDown())
        return;
    // Recording of this frame starts; the previous one is replayed below.
    renderer->flushDynamicGeometry();
    renderer->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    renderer->beginFrame(true);
    const bool threaded = m_useGameThread;
    PrepareDebugOverlays();
    m_gameThread->Bind(this, &timer);
    // A box asked for from here until the update pass is idle waits for the
    // end of the pass: showing one switches and pumps the window.
    KSystem::holdMessageBoxes(true);
    if (threaded)
        m_gameThread->wake();
    else
        UpdateFrame(timer);
    renderer->replay(false);
    // The back buffer now holds the whole frame the flip shows: screenshots
    // asked for by the hook (or by a key or the game before) are taken from
    // it here, never through the recording the update pass may still fill.
    FrameDrawnHook();
    SaveWantedScreenshots(*renderer);
    // A run with a frame limit is unattended: it never waits while inactive.
    m_window->flipBackBuffer(m_frameLimit <= 0);
    DrawFpsCounter().Tick();
    if (threaded && !m_gameThread->isIdle())
        m_gameThread->waitIdle();
    m_gameThread->Bind(this, nullptr);
    renderer->discardFrame();
    KSystem::setMainThread();
    KSystem::holdMessageBoxes(false);
    (void)KSystem::showWaitingMessageBoxes();
    HandleDamagedData();
    if (!m_deferred.empty())
        ProcessDeferredDeletes();
    // A use count reached 0 somewhere: fonts and images nobody holds any
    // more go, on this thread, between frames (fonts first: they hold their
    // page images).
    if (SharedPurgeWanted().exchange(false)) {
        if (m_fontManager)
            m_fontManager->PurgeFonts(false);
        if (m_images)
            m_images->PurgeUnused(false);
    }
    if (m_rebootRequested) {
        KSystem::finishTaskQueues();
        renderer->replay(true);
        if (Reboot()) {
            ProcessDeferredDeletes();
            // What the old screens held goes at the end of the next pass.
            SharedPurgeWanted().store(true);
        } else {
            Shutdown();
        }
        m_rebootRequested = false;
        KSystem::startTaskQueues();
    }
}

void OpalAppBase::UpdateFrame(FrameTimer& t)
{
    const UpdateFrameScope updating;
    // The pictures the loaders finish in this frame's steps are uploaded
    // when the frame is replayed: their allowance is per frame.
    const OpalThreads::UploadFrameScope uploads;
    const uint32_t start = ShellMilliseconds();
    const float s = m_speed;
    const float step = FrameTimer::kStep / s;
    if (t.speed != s) {
        t.fixedAccumulator = t.speed * t.fixedAccumulator / s;
        t.variableAccumulator = t.variableAccumulator * t.speed / s;
        t.speed = s;
    }
    const uint32_t now = ShellMilliseconds();
    const float frame = std::clamp(static_cast<float>(now - t.lastTime), 0.0f, FrameTimer::kMaxBacklog);
    t.lastTime = now;
    t.frameTimes[t.ringIndex] = frame;
    t.ringIndex = static_cast<int16_t>((t.ringIndex + 1) % FrameTimer::kRing);
    float sum = 0.0f;
    for (float f : t.frameTimes)
        sum += f;
    const float average = sum * 0.125f;
    t.fixedAccumulator = std::min(t.fixedAccumulator + average, FrameTimer::kMaxBacklog);
    t.variableAccumulator = s != 1.0f ? std::min(t.variableAccumulator + average, FrameTimer::kMaxBacklog) : 0.0f;
    if (IsShuttingDown())
        return;
    while (t.fixedAccumulator >= step && !IsShuttingDown()) {
        KSystem::pumpMainThreadTasks();
        if (m_listeners)
            m_listeners->Update();
        if (m_sound)
            m_sound->Update();
        if (m_music)
            m_music->Update();
        t.fixedAccumulator -= step;
    }
    if (IsShuttingDown())
        return;
    if (s == 1.0f) {
        if (m_listeners)
            m_listeners->UpdateF(average / 1000.0f);
        if (m_cursor)
            m_cursor->Update(average / 1000.0f);
    } else {
        while (t.variableAccumulator >= step && !IsShuttingDown()) {
            if (m_listeners)
                m_listeners->UpdateF(0.01f);
            if (m_cursor)
                m_cursor->Update(0.01f);
            t.variableAccumulator -= step;
        }
    }
    if (IsShuttingDown())
        return;
    const uint32_t drawStart = ShellMilliseconds();
    t.updateStat.Add(static_cast<double>(drawStart - start));
    DrawFrame(m_graphics.get());
    DrawMouseInfo();
    DrawDebugInfo();
    t.drawStat.Add(static_cast<double>(ShellMilliseconds() - drawStart));
}

void OpalAppBase::DrawFrame(Graphics* g)
{
    if (IsShuttingDown())
        return;
    if (g)
        g->PushState();
    if (m_listeners) {
        m_listeners->Draw(g);
        m_listeners->DrawOverlay(g);
    }
    const ScreenScale& s = GetScreenScale();
    if ((s.offsetX > 0.0f || s.offsetY > 0.0f) && m_screenFrame && m_screenFrame->IsVisible())
        m_screenFrame->Draw(g);
    if (m_cursor && m_window && m_window->isActive()) {
        const float x = (static_cast<float>(KSystem::getMouseX()) - s.offsetX) / s.scaleX;
        const float y = (static_cast<float>(KSystem::getMouseY()) - s.offsetY) / s.scaleY;
        m_cursor->Draw(g, static_cast<int>(x), static_cast<int>(y));
    }
    if (g)
        g->PopState();
}

void OpalAppBase::LogLoopEnd(const FrameTimer& timer, const TimeStat& loop)
{
    KLog::print("%s", timer.updateStat.ToString().c_str());
    KLog::print("%s", timer.drawStat.ToString().c_str());
    KLog::print("%s", loop.ToString().c_str());
    KLog::print("OPAL: STOP MAIN LOOP [%s]", ThreadingName(m_useGameThread));
    KLog::print("Seconds = %g\n", KSysClock::getTime() / 1000.0);
    LogVertexCacheUse(KVertexCache::peakVertexBytes());
}

void LogVertexCacheUse(int32_t peakBytes)
{
    constexpr int32_t capacityKB = KVertexCache::kFrameVertexBytes / 1024;
    KLog::print("Max used vertex cache = %i KB / [%iKB]", peakBytes / 1024, capacityKB);
    if (static_cast<double>(peakBytes) / KVertexCache::kFrameVertexBytes > 0.75)
        KLog::print("WARNING: Max used vertex cache > 75 percent of %i KB", capacityKB);
}

void OpalAppBase::TearDown()
{
    // Wait for the game thread with a limit. When it is still inside a
    // frame after that, everything that frame may touch (listeners,
    // managers, the drawing context, the window) is left alone rather than
    // freed under it.
    m_gameThread->stop(false);
    const uint32_t deadline = KSysClock::getTime() + m_teardownWaitMs;
    while (!m_gameThread->isIdle() && static_cast<int32_t>(deadline - KSysClock::getTime()) > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool stuck = !m_gameThread->isIdle();
    KSystem::setMainThread();
    if (KRenderer* renderer = m_window ? dynamic_cast<KRenderer*>(m_window->getRenderSystem()) : nullptr)
        renderer->discardRecorded();
    Shutdown();
    KSystem::finishTaskQueues();
    ShowLateMessageBoxes(stuck);
    ShutdownHook();
    if (stuck) {
        KLog::print(
            "ERROR: Opal::OpalAppBase::MainLoop: the game thread did not stop within %u ms; its objects "
            "are left in place",
            m_teardownWaitMs);
        (void)SaveSettings();
        return;
    }
    ProcessDeferredDeletes();
    (void)SaveSettings();
    ReleaseDebugOverlay();
    ReleaseManagers();
    if (m_window)
        m_window->setQuit(true);
    KSystem::cleanup();
}

void OpalAppBase::ReleaseLibrary()
{
    if (!m_library)
        return;
    // Loaders accept and start no more work before the library goes.
    BeginLibraryShutdown();
    if (GetAppObjectLibrary() == m_library.get())
        SetAppObjectLibrary(nullptr);
    m_library.reset();
}

void OpalAppBase::ReleaseImageRepository()
{
    if (!m_images)
        return;
    SetSharedImageRepository(nullptr);
    m_images.reset();
}

void OpalAppBase::ReleaseManagers()
{
    m_widgets.reset();
    m_cursor.reset();
    ReleaseLibrary();
    if (m_fontManager)
        m_fontManager->PurgeFonts(true);
    m_fontManager.reset();
    ReleaseImageRepository();
    if (m_sound)
        m_sound->ReleaseAllSamples();
    m_sound.reset();
    if (m_music)
        m_music->UnloadAll();
    m_music.reset();
    m_touch.reset();
    if (m_listeners)
        m_listeners->Update();
    if (GetEventListenerRegistry() == m_listeners.get())
        SetEventListenerRegistry(nullptr);
    m_listeners.reset();
    m_properties.reset();
    m_settings.reset();
}

}  // namespace Opal
