/*
 * Turns one SDL event at a time into zero or more KWindowMessage values appended to the caller's
 * vector. translate() picks the branch by event type, drops input and window events that isOurs
 * refuses, and hands keys, text, buttons and window events to a helper each. The helpers share
 * only m_modifiers: translateKey stores it and translateText reads it to choose between KWM_CHAR
 * and KWM_SYSCHAR, so events must be passed in the order SDL delivered them.
 */
#include "platform/window/KSdlEventTranslator.h"

#include "engine/system/KString.h"
#include "platform/window/KKeyboardTables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Button-state bits of the mouse-move message.
enum : uint64_t { MK_LBUTTON = 1, MK_RBUTTON = 2, MK_MBUTTON = 0x10 };

KWindowMessage make(uint32_t message, uint64_t wParam, int64_t lParam, int32_t x, int32_t y)
{
    KWindowMessage m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.x = x;
    m.y = y;
    return m;
}

bool altOnly(uint16_t mod)
{
    // Ctrl rules it out because AltGr can show up as Ctrl+Alt; such keys stay ordinary key
    // messages. Either Alt counts here, while translateText looks at the left one only.
    return (mod & KMOD_ALT) != 0 && (mod & KMOD_CTRL) == 0;
}

// The control character a key press stands for, 0 for none.
uint16_t controlCharacter(uint32_t virtualKey, uint16_t mod)
{
    // The code is the letter's place in the alphabet: 'Z' gives 90 - 65 + 1 = 26. With Ctrl held
    // the function ends in this switch, so Ctrl+Enter or Ctrl+Backspace gives none.
    if ((mod & KMOD_CTRL) != 0) {
        switch (virtualKey) {
        case 'C':
        case 'V':
        case 'X':
        case 'Z': return static_cast<uint16_t>(virtualKey - 'A' + 1);
        default: return 0;
        }
    }
    switch (virtualKey) {
    case KVK_BACK: return 8;
    case KVK_TAB: return 9;
    case KVK_RETURN: return 13;
    case KVK_ESCAPE: return 27;
    default: return 0;
    }
}

}  // namespace

void KSdlEventTranslator::translate(const SDL_Event& event, int32_t cursorX, int32_t cursorY,
                                    std::vector<KWindowMessage>& out)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (isOurs(event.key.windowID))
            translateKey(event.key, event.type == SDL_KEYDOWN, cursorX, cursorY, out);
        break;
    case SDL_TEXTINPUT:
        if (isOurs(event.text.windowID))
            translateText(event.text, cursorX, cursorY, out);
        break;
    case SDL_MOUSEMOTION: {
        const SDL_MouseMotionEvent& m = event.motion;
        if (!isOurs(m.windowID))
            break;
        uint64_t state = 0;
        if (m.state & SDL_BUTTON_LMASK)
            state |= MK_LBUTTON;
        if (m.state & SDL_BUTTON_RMASK)
            state |= MK_RBUTTON;
        if (m.state & SDL_BUTTON_MMASK)
            state |= MK_MBUTTON;
        // lParam keeps 16 bits of each coordinate: x = -5, from a drag past the left edge, is
        // stored as 0xFFFB and must be sign-extended by the reader. The x and y fields hold the
        // full values.
        out.push_back(make(KWM_MOUSEMOVE, state, packPoint(m.x, m.y), m.x, m.y));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (isOurs(event.button.windowID))
            translateButton(event.button, event.type == SDL_MOUSEBUTTONDOWN, out);
        break;
    case SDL_MOUSEWHEEL: {
        const SDL_MouseWheelEvent& w = event.wheel;
        if (!isOurs(w.windowID))
            break;
        float notches = w.preciseY;
        // A flipped wheel reports its values with the opposite sign; negating them gives both
        // settings the same meaning.
        if (w.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        long delta = std::lround(notches * 120.0f);
        // Tiny movements are dropped, not summed up: 0.25 notches give 30, but 0.004 give 0.48,
        // which rounds to 0.
        if (delta == 0)
            break;
        // Keeps the 16-bit cast from wrapping: 300 notches would be 36000 and read back as
        // negative. A single notch down, -120, becomes 0xFF88 and wParam 0xFF880000.
        delta = std::clamp(delta, -32768L, 32767L);
        uint64_t wParam = static_cast<uint64_t>(static_cast<uint16_t>(delta)) << 16;
        out.push_back(make(KWM_MOUSEWHEEL, wParam, packPoint(w.mouseX, w.mouseY), w.mouseX, w.mouseY));
        break;
    }
    case SDL_WINDOWEVENT:
        if (isOurs(event.window.windowID))
            translateWindow(event.window, cursorX, cursorY, out);
        break;
    // Quit and display events carry no window id, so they pass without the isOurs test.
    case SDL_QUIT: out.push_back(make(KWM_CLOSE, 0, 0, cursorX, cursorY)); break;
    case SDL_DISPLAYEVENT: out.push_back(make(KWM_DISPLAYCHANGE, 0, 0, cursorX, cursorY)); break;
    default: break;
    }
}

void KSdlEventTranslator::translateKey(const SDL_KeyboardEvent& key, bool pressed, int32_t cx, int32_t cy,
                                       std::vector<KWindowMessage>& out)
{
    const uint16_t mod = key.keysym.mod;
    // Stored before the return below and on releases too, so that a key without a virtual key
    // still updates what translateText sees.
    m_modifiers = mod;
    const KKeyIdentity id = keyIdentity(key.keysym.scancode, key.keysym.sym, (mod & KMOD_NUM) != 0);
    if (id.virtualKey == 0)
        return;

    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const bool f10 = id.virtualKey == KVK_F10 && !ctrl;
    // Alt is tested by key as well, because its own release may arrive with the modifier already
    // cleared. Ctrl+F10 is an ordinary key.
    const bool system = altOnly(mod) || id.virtualKey == KVK_MENU || f10;
    const bool repeat = key.repeat != 0;

    // Scan code 0x1C without flags gives 0x001C0001 on the first press, 0x401C0001 on a repeat and
    // 0xC01C0001 on release. In 64 bits the release flag does not make the value negative.
    int64_t lParam = 1 | (static_cast<int64_t>(id.scanCode) << 16);
    if (id.extended)
        lParam |= int64_t{1} << 24;
    if (altOnly(mod))
        lParam |= int64_t{1} << 29;
    if (!pressed || repeat)
        lParam |= int64_t{1} << 30;
    if (!pressed)
        lParam |= int64_t{1} << 31;

    if (pressed) {
        // Only the press is taken: the release still goes out below as a key-up message, so the
        // procedure can see one without its key-down.
        const bool altEnter = id.virtualKey == KVK_RETURN && altOnly(mod) && !shift;
        const bool plainF10 = f10 && !shift && (mod & KMOD_ALT) == 0;
        if (altEnter || plainF10) {
            // The accelerator takes the press: one command, no key message.
            if (!repeat)
                out.push_back(make(KWM_COMMAND, kFullscreenCommand, 0, cx, cy));
            return;
        }
        out.push_back(make(system ? KWM_SYSKEYDOWN : KWM_KEYDOWN, id.virtualKey, lParam, cx, cy));
        // An lParam of -1 marks a menu asked for by keyboard. It cannot be mistaken for a mouse
        // position, since packPoint(-1, -1) gives 0xFFFFFFFF, a positive 64-bit value.
        if (f10 && shift && !repeat) {
            out.push_back(make(KWM_CONTEXTMENU, 0, -1, cx, cy));
            return;
        }
        // The character follows its key-down, on repeats too, so a held Backspace keeps deleting.
        // System keys give none.
        if (!system) {
            if (uint16_t c = controlCharacter(id.virtualKey, mod))
                out.push_back(make(KWM_CHAR, c, lParam, cx, cy));
        }
        return;
    }
    out.push_back(make(system ? KWM_SYSKEYUP : KWM_KEYUP, id.virtualKey, lParam, cx, cy));
    // The Menu key acts on release, unlike Shift+F10, which acts on the press.
    if (id.virtualKey == KVK_APPS && !system)
        out.push_back(make(KWM_CONTEXTMENU, 0, -1, cx, cy));
}

void KSdlEventTranslator::translateText(const SDL_TextInputEvent& text, int32_t cx, int32_t cy,
                                        std::vector<KWindowMessage>& out)
{
    // Bounded by the event's own buffer: a text without its terminator never
    // reads past it. Malformed UTF-8 gives no characters.
    const long length = static_cast<long>(strnlen(text.text, sizeof text.text));
    long units = 0;
    char16_t* wide = KString::utf8ToUtf16(text.text, length, &units);
    if (!wide)
        return;
    // AltGr (Ctrl+Alt, or the right Alt on many layouts) still types text.
    const bool system = (m_modifiers & KMOD_LALT) != 0 && (m_modifiers & KMOD_CTRL) == 0;
    // lParam is just a repeat count of 1: a text event names no key, so there is no scan code to
    // give.
    for (long i = 0; i < units; ++i)
        out.push_back(make(system ? KWM_SYSCHAR : KWM_CHAR, wide[i], 1, cx, cy));
    std::free(wide);
}

void KSdlEventTranslator::translateButton(const SDL_MouseButtonEvent& button, bool pressed,
                                          std::vector<KWindowMessage>& out)
{
    // Relies on the order of the message numbers: for each button, up is down + 1 and double-click
    // is down + 2, as in 0x0204, 0x0205, 0x0206 for the right one. Other buttons give no message.
    uint32_t base = 0;
    switch (button.button) {
    case SDL_BUTTON_LEFT: base = KWM_LBUTTONDOWN; break;
    case SDL_BUTTON_RIGHT: base = KWM_RBUTTONDOWN; break;
    case SDL_BUTTON_MIDDLE: base = KWM_MBUTTONDOWN; break;
    default: return;
    }
    const int64_t point = packPoint(button.x, button.y);
    if (!pressed) {
        out.push_back(make(base + 1, 0, point, button.x, button.y));
        if (base == KWM_RBUTTONDOWN)
            out.push_back(make(KWM_CONTEXTMENU, 0, point, button.x, button.y));
        return;
    }
    // Clicks 1, 2, 3, 4 in quick succession give down, double, down, double; the double-click
    // message replaces the down. The lower bound excludes a count of 0, which is even too.
    const bool doubleClick = button.clicks >= 2 && button.clicks % 2 == 0;
    out.push_back(make(doubleClick ? base + 2 : base, 0, point, button.x, button.y));
}

void KSdlEventTranslator::translateWindow(const SDL_WindowEvent& window, int32_t cx, int32_t cy,
                                          std::vector<KWindowMessage>& out)
{
    switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // A modifier released while another window has the focus is not reported here; after
        // Alt+Tab a remembered Alt would turn typed text into KWM_SYSCHAR.
        m_modifiers = 0;
        out.push_back(make(KWM_ACTIVATEAPP, 1, 0, cx, cy));
        out.push_back(make(KWM_ACTIVATE, KWA_ACTIVE, 0, cx, cy));
        out.push_back(make(KWM_SETFOCUS, 0, 0, cx, cy));
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        m_modifiers = 0;
        out.push_back(make(KWM_ACTIVATE, KWA_INACTIVE, 0, cx, cy));
        out.push_back(make(KWM_ACTIVATEAPP, 0, 0, cx, cy));
        out.push_back(make(KWM_KILLFOCUS, 0, 0, cx, cy));
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        out.push_back(make(KWM_SIZE, KSIZE_RESTORED, packPoint(window.data1, window.data2), cx, cy));
        break;
    // The size is 0 here, so a reader has to look at wParam before using lParam as a new client
    // size.
    case SDL_WINDOWEVENT_MINIMIZED: out.push_back(make(KWM_SIZE, KSIZE_MINIMIZED, 0, cx, cy)); break;
    case SDL_WINDOWEVENT_SHOWN: out.push_back(make(KWM_SHOWWINDOW, 1, 0, cx, cy)); break;
    case SDL_WINDOWEVENT_HIDDEN: out.push_back(make(KWM_SHOWWINDOW, 0, 0, cx, cy)); break;
    case SDL_WINDOWEVENT_CLOSE: out.push_back(make(KWM_CLOSE, 0, 0, cx, cy)); break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: out.push_back(make(KWM_DISPLAYCHANGE, 0, 0, cx, cy)); break;
    case SDL_WINDOWEVENT_LEAVE: out.push_back(make(KWM_MOUSELEAVE, 0, 0, cx, cy)); break;
    case SDL_WINDOWEVENT_EXPOSED: out.push_back(make(KWM_PAINT, 0, 0, cx, cy)); break;
    default: break;
    }
}
