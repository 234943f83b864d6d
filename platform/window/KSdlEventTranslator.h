#pragma once

// Turns SDL events into the window messages the game window's procedure reads
// (KWindowMessage). A pure translation: no SDL call is made, so it is tested
// with hand-made events and no display. The only state is the modifier state
// of the last key event (SDL's text events carry none).
//
// What it makes:
// - keys: KWM_KEYDOWN / KWM_KEYUP with the virtual key and set-1 scan code;
//   with Alt held (and no Ctrl), the Alt key itself and F10: KWM_SYSKEYDOWN /
//   KWM_SYSKEYUP. Alt+Enter and F10 presses (not their repeats) become
//   KWM_COMMAND 1024 instead. Shift+F10 and the release of the Menu key add
//   KWM_CONTEXTMENU.
// - control characters SDL's text input never delivers, right after their key
//   press: Ctrl+C/V/X/Z give 3, 22, 24, 26; Backspace, Tab, Enter, Escape
//   (without Ctrl) give 8, 9, 13, 27.
// - text: one KWM_CHAR per UTF-16 unit (a surrogate pair gives two); while the
//   left Alt is held without Ctrl, KWM_SYSCHAR.
// - mouse: moves; button presses (an even click count gives the double-click
//   message); releases (a right release adds KWM_CONTEXTMENU); the wheel as
//   precise y x 120.
// - window: focus gained -> KWM_ACTIVATEAPP 1, KWM_ACTIVATE active,
//   KWM_SETFOCUS; focus lost -> KWM_ACTIVATE inactive, KWM_ACTIVATEAPP 0,
//   KWM_KILLFOCUS; size and minimise -> KWM_SIZE; close and quit ->
//   KWM_CLOSE; display changes -> KWM_DISPLAYCHANGE; the pointer leaving the
//   window -> KWM_MOUSELEAVE; the window shown again after being covered
//   (exposed) -> KWM_PAINT.

#include "platform/window/KWindowMessage.h"

#include <SDL2/SDL_events.h>

#include <vector>

class KSdlEventTranslator {
public:
    // Window events of other windows are ignored; 0 accepts every window.
    void setWindowId(uint32_t windowId) { m_windowId = windowId; }
    // Forget the modifier state (a new window, lost focus).
    void reset() { m_modifiers = 0; }

    // Appends the messages of one event. cursorX and cursorY are the current
    // cursor position in client pixels, given to messages that carry none.
    void translate(const SDL_Event& event, int32_t cursorX, int32_t cursorY, std::vector<KWindowMessage>& out);

private:
    void translateKey(const SDL_KeyboardEvent& key, bool pressed, int32_t cx, int32_t cy,
                      std::vector<KWindowMessage>& out);
    void translateText(const SDL_TextInputEvent& text, int32_t cx, int32_t cy, std::vector<KWindowMessage>& out);
    void translateButton(const SDL_MouseButtonEvent& button, bool pressed, std::vector<KWindowMessage>& out);
    void translateWindow(const SDL_WindowEvent& window, int32_t cx, int32_t cy, std::vector<KWindowMessage>& out);
    bool isOurs(uint32_t windowId) const { return m_windowId == 0 || windowId == m_windowId; }

    uint32_t m_windowId = 0;
    uint16_t m_modifiers = 0;
};
