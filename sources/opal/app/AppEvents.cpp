#include <utility>

#include "engine/system/KLog.h"
#include "engine/threads/TaskQueues.h"
#include "engine/window/KKeyCodes.h"
#include "engine/window/KWindow.h"
#include "platform/window/KWindowMessage.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/app/AppGameThread.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/app/TouchDispatcher.h"
#include "sources/opal/sound/SoundManager.h"
#include "sources/opal/shell/EventListenerManager.h"
#include "sources/opal/shell/PerfMonitor.h"

namespace Opal {

namespace {

// Mouse buttons 1, 2, 3 as listener click codes; 0 for any other.
int ClickCode(int button)
{
    switch (button) {
    case 1: return 1;
    case 2: return -1;
    case 3: return 3;
    default: return 0;
    }
}

// Record modifier bits (the window never sets them): 2 carries a wanted mode
// (SetWindowed) in reserved0, 4 marks a position already in game coordinates
// (a button-up made by the shell).
constexpr int kWantedModeRequest = 2;
constexpr int kGamePosition = 4;

}  // namespace

bool OpalAppBase::IsKeyHeld(KKeyCode key)
{
    return KSystem::isKeyDown(key);
}

void OpalAppBase::WaitForGameThreadFrame()
{
    // Once the teardown has asked the thread to stop, it waits for it with a
    // limit of its own and leaves a stuck frame alone; so does a handler.
    if (!m_gameThread || !m_gameThread->isStarted() || m_gameThread->isStopRequested() || m_gameThread->isIdle())
        return;
    m_gameThread->waitIdle();
    KSystem::setMainThread();
}

bool OpalAppBase::OnWindowEvent(KWindowEvent* event)
{
    if (event == nullptr || event->type == K_EVENT_NONE)
        return true;
    WaitForGameThreadFrame();
    // A focus loss is handled at once, before the window waits for the focus
    // to come back: the game saves what it must while it can.
    if (event->type == K_EVENT_DEACTIVATED || event->type == K_EVENT_LOST_FOCUS) {
        LostFocus();
        return true;
    }
    // Ctrl+Enter is a toggle, taken as it comes like Alt+Enter: it asks for
    // the opposite of what the presses before it asked for, whether or not
    // their switches have been made.
    if (event->type == K_EVENT_KEYDOWN && event->keyCode == K_VK_RETURN &&
        (IsKeyHeld(K_VK_L_CONTROL) || IsKeyHeld(K_VK_R_CONTROL))) {
        ToggleWindowed();
        return true;
    }
    m_events.push_back(*event);
    return true;
}

bool OpalAppBase::OnWindowMessage(void*, uint32_t message, uint64_t first, int64_t)
{
    // The window calls this hook before its own handling of every message,
    // which may touch what the update pass uses (a device loss is recorded
    // into the frame being recorded).
    WaitForGameThreadFrame();
    // Alt+Enter and F10 arrive as this command only (never also as an Enter
    // key), so the mode toggles once; the window does nothing more with it.
    if (message == KWM_COMMAND && first == kFullscreenCommand) {
        ToggleWindowed();
        return false;
    }
    if (message == KWM_MOUSELEAVE) {
        QueueButtonUpsOnLeave();
        return true;
    }
    // The window presents its last frame again itself while the loop waits;
    // a running loop presents every frame anyway.
    if (message == KWM_PAINT)
        return false;
    // The maximise box of the window asks for full screen: a toggle unless
    // full screen is asked for already.
    if (message == KWM_SIZE && first == KSIZE_MAXIMIZED && m_windowed) {
        if (m_window)
            m_window->restore();
        if (IsWindowedWanted())
            ToggleWindowed();
        return false;
    }
    return true;
}

void OpalAppBase::QueueButtonUpsOnLeave()
{
    if (!m_widgets)
        return;
    // A press whose release happens outside the window would stay held:
    // each held button gets its button-up at the last position in the game.
    const int held = m_widgets->GetPressedButtons();
    const std::pair<int, int> order[] = {{kButtonRight, 2}, {kButtonMiddle, 3}, {kButtonLeft, 1}};
    for (const auto& [bit, button] : order) {
        if ((held & bit) == 0)
            continue;
        KWindowEvent up;
        up.type = K_EVENT_MOUSEUP;
        up.button = button;
        up.x = m_widgets->GetLastMouseX();
        up.y = m_widgets->GetLastMouseY();
        up.modifiers = kGamePosition;
        m_events.push_back(up);
    }
}

bool OpalAppBase::ProcessEvents()
{
    if (m_events.empty())
        return false;
    // Handlers may queue more records (SetWindowed); those wait for the next call.
    std::vector<KWindowEvent> events;
    events.swap(m_events);
    for (const KWindowEvent& event : events) {
        DispatchEvent(event);
        if (IsShuttingDown())
            break;
    }
    return true;
}

void OpalAppBase::DispatchEvent(const KWindowEvent& event)
{
    const ScreenScale& s = GetScreenScale();
    const bool inGame = (event.modifiers & kGamePosition) != 0;
    const int x = inGame ? event.x : static_cast<int>((static_cast<float>(event.x) - s.offsetX) / s.scaleX);
    const int y = inGame ? event.y : static_cast<int>((static_cast<float>(event.y) - s.offsetY) / s.scaleY);
    EventListenerManager* l = m_listeners.get();
    switch (event.type) {
    case K_EVENT_MOUSEMOVE:
        if (l)
            l->MouseMove(x, y);
        break;
    case K_EVENT_MOUSEUP:
        if (l && ClickCode(event.button) != 0)
            l->MouseUp(x, y, ClickCode(event.button));
        break;
    case K_EVENT_MOUSEDOWN:
        if (l && ClickCode(event.button) != 0)
            l->MouseDown(x, y, ClickCode(event.button));
        break;
    case K_EVENT_DBLCLICK:
        if (l && (event.button == 1 || event.button == 2))
            l->MouseDown(x, y, event.button == 1 ? 2 : -2);
        break;
    case K_EVENT_WHEEL:
        if (l && !IsTouchMode())
            l->MouseWheel(event.wheelDelta / 120);
        break;
    case K_EVENT_KEYDOWN: HandleKeyDown(event); break;
    case K_EVENT_KEYUP:
        if (l)
            l->KeyUp(event.keyCode);
        break;
    case K_EVENT_UNICHAR:
        if (l)
            l->KeyChar(static_cast<uint32_t>(event.character));
        break;
    case K_EVENT_CONTEXTMENU:
        if (event.keyCode == K_VK_ESCAPE) {
            // While an edit box has the keyboard, escape ends the typing only.
            if (!m_textInputActive.exchange(false) && l)
                l->SystemEvent(1);
        }
        break;
    case K_EVENT_ACTIVATED: GotFocus(); break;
    case K_EVENT_DEACTIVATED: LostFocus(); break;
    case K_EVENT_TOUCH:
        if (m_touch) {
            KWindowEvent touch = event;
            touch.x = x;
            touch.y = y;
            m_touch->Dispatch(touch);
        }
        break;
    case K_EVENT_LOW_MEMORY:
        if (l)
            l->LowMemory();
        KLog::print("WARNING: LOW MEMORY");
        break;
    case K_EVENT_BACK_REQUEST:
        if (l)
            l->SystemEvent(2);
        break;
    case K_EVENT_FULLSCREEN: WindowModeChanged(false); break;
    case K_EVENT_WINDOWED:
    case K_EVENT_SWITCHED_WINDOWED: WindowModeChanged(true); break;
    default: break;
    }
}

void OpalAppBase::HandleKeyDown(const KWindowEvent& event)
{
    // The request counts as waiting until its switch is made: a press the
    // window takes while it switches asks for the opposite of this one.
    if (event.keyCode == K_VK_RETURN && (event.modifiers & kWantedModeRequest) != 0) {
        SwitchScreenMode(event.reserved0 != 0);
        if (m_modeRequests > 0)
            --m_modeRequests;
        return;
    }
    if (HandleDebugKey(event.keyCode))
        return;
    const bool control = IsKeyHeld(K_VK_L_CONTROL) || IsKeyHeld(K_VK_R_CONTROL);
    if (control && event.keyCode == K_VK_A + ('D' - 'A')) {
        m_debugInfoShown = !m_debugInfoShown;
        return;
    }
    if (control && event.keyCode == K_VK_A + ('R' - 'A')) {
        RequestReboot();
        return;
    }
    if (m_listeners)
        m_listeners->KeyDown(event.keyCode);
}

bool OpalAppBase::HandleDebugKey(int keyCode)
{
    if (!m_debugMode || !m_debugInfoShown)
        return false;
    EnsureDebugOverlay();
    switch (keyCode - K_VK_F1 + 1) {
    case 1: m_debugPage = (m_debugPage + 1) % 3; return true;
    case 2:
        if (Profiler::IsRunning()) {
            Profiler::Stop();
            ShowMessageBox(Profiler::Report(), "Perf Results");
        } else {
            Profiler::Start();
        }
        return true;
    case 3: m_mouseInfoShown = !m_mouseInfoShown; return true;
    case 4: m_speed = m_speed == 1.0f ? 0.25f : (m_speed == 0.25f ? 0.05f : 1.0f); return true;
    case 11: (void)TakeScreenshot(); return true;
    case 12: m_useGameThread = !m_useGameThread; return true;
    default: return false;
    }
}

void OpalAppBase::GotFocus()
{
    KLog::print("Opal: GotFocus");
    if (m_listeners)
        m_listeners->GotFocus();
    if (m_sound)
        m_sound->ResumeAll();
    if (m_music)
        m_music->ResumeAll();
}

void OpalAppBase::LostFocus()
{
    KLog::print("Opal: LostFocus");
    if (m_listeners)
        m_listeners->LostFocus();
    if (m_sound)
        m_sound->PauseAll();
    if (m_music)
        m_music->PauseAll();
}

}  // namespace Opal
