/*
 * Turns one window message into the event records that follow from it and passes them to the
 * handler one at a time. makeWindowEvent builds the base record from the message alone, and
 * dispatchWindowMessage then sends that record along with altered copies of it. The order of the
 * sends matters, since the receiver relies on what comes before and after the main record. Nothing
 * is kept here between messages: state that spans several lives in the touch emulator that the
 * context points to.
 */
#include "engine/window/KWindowProc.h"

#include "engine/window/KKeyCodes.h"

namespace {

int32_t buttonOf(uint32_t message)
{
    switch (message) {
    case KWM_LBUTTONDOWN:
    case KWM_LBUTTONUP:
    case KWM_LBUTTONDBLCLK: return 1;
    case KWM_RBUTTONDOWN:
    case KWM_RBUTTONUP:
    case KWM_RBUTTONDBLCLK: return 2;
    case KWM_MBUTTONDOWN:
    case KWM_MBUTTONUP:
    case KWM_MBUTTONDBLCLK: return 3;
    default: return 0;
    }
}

// The desktop's back key is Escape: its press, not the repeats of a held key
// (bit 30 of the key message: the key was down already), so that holding it
// goes back one screen only.
bool isBackKeyPress(const KWindowMessage& m, const KWindowEvent& e)
{
    return e.type == K_EVENT_KEYDOWN && e.keyCode == K_VK_ESCAPE && (m.lParam & (int64_t{1} << 30)) == 0;
}

}  // namespace

KWindowEvent makeWindowEvent(const KWindowMessage& m)
{
    KWindowEvent e;
    e.keyCode = K_VK_NONE;
    // The cast to 16 bits restores the sign of positions left of or above the client area: 65535
    // becomes -1.
    e.x = static_cast<int16_t>(m.x);
    e.y = static_cast<int16_t>(m.y);
    e.messageParam = m.lParam;
    switch (m.message) {
    case KWM_MOUSEMOVE: e.type = K_EVENT_MOUSEMOVE; break;
    case KWM_LBUTTONDOWN:
    case KWM_RBUTTONDOWN:
    case KWM_MBUTTONDOWN:
        e.type = K_EVENT_MOUSEDOWN;
        e.button = buttonOf(m.message);
        break;
    case KWM_LBUTTONUP:
    case KWM_RBUTTONUP:
    case KWM_MBUTTONUP:
        e.type = K_EVENT_MOUSEUP;
        e.button = buttonOf(m.message);
        break;
    case KWM_LBUTTONDBLCLK:
    case KWM_RBUTTONDBLCLK:
    case KWM_MBUTTONDBLCLK:
        e.type = K_EVENT_DBLCLICK;
        e.button = buttonOf(m.message);
        break;
    case KWM_MOUSEWHEEL:
        e.type = K_EVENT_WHEEL;
        // The notch count is the signed high word: 0xFF880000 shifted gives 0xFF88, which reads as
        // -120, one notch back.
        e.wheelDelta = static_cast<int16_t>(static_cast<uint16_t>(m.wParam >> 16));
        break;
    case KWM_CONTEXTMENU: e.type = K_EVENT_CONTEXTMENU; break;
    case KWM_ACTIVATE: e.type = (m.wParam & 0xFFFF) != KWA_INACTIVE ? K_EVENT_ACTIVATED : K_EVENT_DEACTIVATED; break;
    case KWM_ACTIVATEAPP: e.type = m.wParam != 0 ? K_EVENT_ACTIVATED : K_EVENT_DEACTIVATED; break;
    case KWM_KEYDOWN:
        e.type = K_EVENT_KEYDOWN;
        e.virtualKey = static_cast<int32_t>(m.wParam);
        e.keyCode = KSystem::virtualKeyToKeyCode(static_cast<uint32_t>(m.wParam));
        // Bits 16 to 23 of the parameter hold the scan code; the cast drops the flag bits above
        // them.
        e.keyByte = static_cast<uint8_t>(m.lParam >> 16);
        break;
    case KWM_KEYUP:
        e.type = K_EVENT_KEYUP;
        e.virtualKey = static_cast<int32_t>(m.wParam);
        e.keyCode = KSystem::virtualKeyToKeyCode(static_cast<uint32_t>(m.wParam));
        e.keyByte = static_cast<uint8_t>(m.wParam);
        break;
    case KWM_CHAR:
        e.type = K_EVENT_UNICHAR;
        e.character = static_cast<int32_t>(m.wParam & 0xFFFF);
        break;
    default: e.type = K_EVENT_NONE; break;
    }
    return e;
}

bool dispatchWindowMessage(const KWindowMessage& message, const KWindowEventHandler& handler,
                           const KWindowProcContext& context)
{
    KWindowEvent e = makeWindowEvent(message);
    if (!handler)
        return true;

    // The copy's result is ignored, so a refused type 5 record does not stop the type 50 record.
    if (e.type == K_EVENT_UNICHAR && e.character < 256) {
        KWindowEvent ascii = e;
        ascii.type = K_EVENT_CHAR;
        ascii.keyByte = static_cast<uint8_t>(e.character);
        handler(&ascii);
    }
    if (context.touchMode && context.touch) {
        context.touch->translate(&e, context.now, context.clientWidth, context.clientHeight, handler);
        if (e.type == K_EVENT_TOUCH)
            KSystem::setTouchMouse(e.touchX, e.touchY, e.touchPhase);
    }
    if (e.type == K_EVENT_DBLCLICK) {
        KWindowEvent down = e;
        down.type = K_EVENT_MOUSEDOWN;
        handler(&down);
    }
    // Checked after the touch translation, which may change the type of the record.
    if (e.type == K_EVENT_NONE)
        return true;
    // A refusal ends the message here: neither the synthetic mouse events nor the back record
    // follow.
    if (!handler(&e))
        return false;
    if (context.touchMode && context.touch)
        context.touch->emitMouse(e, handler);
    if (isBackKeyPress(message, e)) {
        KWindowEvent back = e;
        back.type = K_EVENT_CONTEXTMENU;
        back.keyCode = K_VK_ESCAPE;
        (void)handler(&back);
    }
    return true;
}
