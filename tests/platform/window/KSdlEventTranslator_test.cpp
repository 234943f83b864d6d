/*
 * Feeds hand-built SDL events through KSdlEventTranslator and compares the window messages that
 * come out. Small builders fill a zeroed SDL_Event, run() passes a list of them through one
 * translator, so a held Alt carries from event to event, and describe() flattens the result to
 * text that a table row can spell out. That text leaves out lParam and the position, so a separate
 * test reads those from the raw messages. The last test calls keyIdentity() directly to see how
 * Num Lock changes the virtual key of the number pad.
 */
#include "platform/window/KKeyboardTables.h"
#include "platform/window/KSdlEventTranslator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Window id stamped on the built events and handed to the translator in run(). An event with
// another id, such as 99 in the table, must give no message there.
constexpr uint32_t kWindow = 7;

// The scan code and the key symbol are passed apart so that a case can model a layout where they
// disagree: SDL_SCANCODE_Q with SDLK_a must come out as 65, not 81. Nothing derives mod from
// earlier presses, so every event of an Alt sequence has to pass KMOD_LALT itself.
SDL_Event key(bool down, SDL_Scancode sc, SDL_Keycode sym, uint16_t mod = KMOD_NONE, bool repeat = false)
{
    SDL_Event e;
    // SDL_Event is a union, so it is zeroed whole before one variant is filled in; fields that a
    // builder leaves alone then read as 0 instead of stack contents.
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = kWindow;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event text(const char* utf8)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_TEXTINPUT;
    e.text.windowID = kWindow;
    // The copy stops one byte short of the array and the event was zeroed, so the text stays
    // terminated even when utf8 is too long. Longer input is cut, possibly inside a character.
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

// Buttons use SDL's numbers: 1 left, 2 middle, 3 right. clicks is SDL's running count of quick
// presses; 2 must give the double-click message, while 3 counts as a plain press again.
SDL_Event button(bool down, uint8_t which, uint8_t clicks, int x = 10, int y = 20)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = kWindow;
    e.button.button = which;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// Sets preciseY and leaves the whole-number y at 0, so the expected distances hold only if the
// translator reads the precise field. One notch is 120, hence 0.25 gives 30, and a flipped
// direction turns the sign.
SDL_Event wheel(float y, bool flipped = false)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = kWindow;
    e.wheel.preciseY = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = 3;
    e.wheel.mouseY = 4;
    return e;
}

// d1 and d2 are the new width and height for a size change; the other window events built here
// leave them at 0.
SDL_Event windowEvent(uint8_t what, uint32_t id = kWindow, int d1 = 0, int d2 = 0)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = what;
    e.window.data1 = d1;
    e.window.data2 = d2;
    return e;
}

// A compact form of the messages: "name:wParam" each.
std::string describe(const std::vector<KWindowMessage>& messages)
{
    std::string s;
    for (const KWindowMessage& m : messages) {
        // A message the switch does not list keeps the "?", so an unexpected one still shows up in
        // the comparison instead of vanishing.
        const char* name = "?";
        switch (m.message) {
        case KWM_KEYDOWN: name = "down"; break;
        case KWM_KEYUP: name = "up"; break;
        case KWM_SYSKEYDOWN: name = "sysdown"; break;
        case KWM_SYSKEYUP: name = "sysup"; break;
        case KWM_CHAR: name = "char"; break;
        case KWM_SYSCHAR: name = "syschar"; break;
        case KWM_COMMAND: name = "command"; break;
        case KWM_CONTEXTMENU: name = "menu"; break;
        case KWM_LBUTTONDOWN: name = "ldown"; break;
        case KWM_LBUTTONUP: name = "lup"; break;
        case KWM_LBUTTONDBLCLK: name = "ldbl"; break;
        case KWM_RBUTTONDOWN: name = "rdown"; break;
        case KWM_RBUTTONUP: name = "rup"; break;
        case KWM_MBUTTONDOWN: name = "mdown"; break;
        case KWM_MOUSEWHEEL: name = "wheel"; break;
        case KWM_ACTIVATE: name = "activate"; break;
        case KWM_ACTIVATEAPP: name = "app"; break;
        case KWM_SETFOCUS: name = "setfocus"; break;
        case KWM_KILLFOCUS: name = "killfocus"; break;
        case KWM_CLOSE: name = "close"; break;
        case KWM_SIZE: name = "size"; break;
        case KWM_DISPLAYCHANGE: name = "display"; break;
        case KWM_MOUSELEAVE: name = "leave"; break;
        case KWM_PAINT: name = "paint"; break;
        case KWM_SHOWWINDOW: name = "show"; break;
        }
        // The space goes in front of later entries only, so an empty list gives "", which is how a
        // table row says that nothing may be sent.
        if (!s.empty())
            s += ' ';
        s += name;
        // The wheel distance sits in the upper 16 bits of wParam as a signed number. Without the
        // cast to int16_t, -240 would print as 65296 (0xFF10).
        s += ':' + std::to_string(m.message == KWM_MOUSEWHEEL ? static_cast<int16_t>(m.wParam >> 16)
                                                              : static_cast<long long>(m.wParam));
    }
    return s;
}

// A new translator for each call keeps a key held in one case from leaking into the next. The 1
// and 2 are the fallback position for messages that have none of their own; describe() does not
// print it.
std::string run(const std::vector<SDL_Event>& events)
{
    KSdlEventTranslator t;
    t.setWindowId(kWindow);
    std::vector<KWindowMessage> out;
    for (const SDL_Event& e : events)
        t.translate(e, 1, 2, out);
    return describe(out);
}

// One table row: expected is the exact text of describe(), and name is printed when the row fails.
struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    const char* expected;
};

// The numbers after down and up are virtual key codes; those after char are UTF-16 units. U+1F600
// therefore needs two messages, 55357 (0xD83D) and 56832 (0xDE00). With Ctrl, the character is the
// letter's place in the alphabet: C gives 3, V gives 22.
TEST(SdlEventTranslator, MakesTheMessagesTheWindowExpects)
{
    const auto a = SDL_SCANCODE_A;
    // Letters get their character from the separate text event, so a press without one ends at
    // "down:65". Backspace, Tab, Enter, Escape and some Ctrl combinations get theirs from the
    // press itself. The command replaces the press of Alt+Enter and is not repeated, but the
    // release still follows. The context menu comes after the release for the menu key and the
    // right button, but at the press for Shift+F10.
    const Case cases[] = {
        {"letter", {key(true, a, SDLK_a), text("a"), key(false, a, SDLK_a)}, "down:65 char:97 up:65"},
        {"cyrillic letter keeps its position's key",
         {key(true, a, 0x0444), text("\xD1\x84"), key(false, a, 0x0444)},
         "down:65 char:1092 up:65"},
        {"layout decides the letter", {key(true, SDL_SCANCODE_Q, SDLK_a)}, "down:65"},
        {"surrogate pair gives two characters", {text("\xF0\x9F\x98\x80")}, "char:55357 char:56832"},
        {"ctrl+c", {key(true, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL)}, "down:67 char:3"},
        {"ctrl+v", {key(true, SDL_SCANCODE_V, SDLK_v, KMOD_RCTRL)}, "down:86 char:22"},
        {"ctrl+x", {key(true, SDL_SCANCODE_X, SDLK_x, KMOD_LCTRL | KMOD_LSHIFT)}, "down:88 char:24"},
        {"ctrl+z", {key(true, SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL)}, "down:90 char:26"},
        {"ctrl+a has no character", {key(true, a, SDLK_a, KMOD_LCTRL)}, "down:65"},
        {"backspace", {key(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE)}, "down:8 char:8"},
        {"tab", {key(true, SDL_SCANCODE_TAB, SDLK_TAB)}, "down:9 char:9"},
        {"enter", {key(true, SDL_SCANCODE_RETURN, SDLK_RETURN)}, "down:13 char:13"},
        {"pad enter", {key(true, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER)}, "down:13 char:13"},
        {"escape", {key(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)}, "down:27 char:27"},
        {"repeated backspace repeats its character",
         {key(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE),
          key(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, true)},
         "down:8 char:8 down:8 char:8"},
        {"ctrl+enter has no character", {key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL)}, "down:13"},
        {"alt+enter sends the command once",
         {key(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT), key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT),
          key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, true),
          key(false, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), key(false, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NONE)},
         "sysdown:18 command:1024 sysup:13 sysup:18"},
        {"f10 sends the command",
         {key(true, SDL_SCANCODE_F10, SDLK_F10), key(false, SDL_SCANCODE_F10, SDLK_F10)},
         "command:1024 sysup:121"},
        {"shift+f10 opens the context menu",
         {key(true, SDL_SCANCODE_F10, SDLK_F10, KMOD_LSHIFT)},
         "sysdown:121 menu:0"},
        {"ctrl+f10 is a plain key", {key(true, SDL_SCANCODE_F10, SDLK_F10, KMOD_LCTRL)}, "down:121"},
        {"alt+key and its text are system messages",
         {key(true, a, SDLK_a, KMOD_LALT), text("a"), key(false, a, SDLK_a, KMOD_LALT)},
         "sysdown:65 syschar:97 sysup:65"},
        {"altgr types text", {key(true, SDL_SCANCODE_Q, SDLK_q, KMOD_RALT | KMOD_LCTRL), text("@")}, "down:81 char:64"},
        {"menu key",
         {key(true, SDL_SCANCODE_APPLICATION, SDLK_APPLICATION),
          key(false, SDL_SCANCODE_APPLICATION, SDLK_APPLICATION)},
         "down:93 up:93 menu:0"},
        {"shift keys",
         {key(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT),
          key(true, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT)},
         "down:16 down:16"},
        {"unknown keys give nothing", {key(true, SDL_SCANCODE_AC_BACK, SDLK_AC_BACK)}, ""},
        {"click", {button(true, 1, 1), button(false, 1, 1)}, "ldown:0 lup:0"},
        {"double click",
         {button(true, 1, 1), button(false, 1, 1), button(true, 1, 2), button(false, 1, 2)},
         "ldown:0 lup:0 ldbl:0 lup:0"},
        {"third click is a press again", {button(true, 1, 3)}, "ldown:0"},
        {"right release opens the context menu", {button(true, 3, 1), button(false, 3, 1)}, "rdown:0 rup:0 menu:0"},
        {"middle button", {button(true, 2, 1)}, "mdown:0"},
        {"extra buttons give nothing", {button(true, 4, 1)}, ""},
        {"wheel notch", {wheel(1.0f)}, "wheel:120"},
        {"wheel toward the user", {wheel(-2.0f)}, "wheel:-240"},
        {"flipped wheel", {wheel(1.0f, true)}, "wheel:-120"},
        {"fine wheel", {wheel(0.25f)}, "wheel:30"},
        {"focus gained", {windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)}, "app:1 activate:1 setfocus:0"},
        {"focus lost", {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}, "activate:0 app:0 killfocus:0"},
        {"close", {windowEvent(SDL_WINDOWEVENT_CLOSE)}, "close:0"},
        {"size", {windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, kWindow, 640, 480)}, "size:0"},
        {"minimised", {windowEvent(SDL_WINDOWEVENT_MINIMIZED)}, "size:1"},
        {"hidden and shown again",
         {windowEvent(SDL_WINDOWEVENT_HIDDEN), windowEvent(SDL_WINDOWEVENT_SHOWN)},
         "show:0 show:1"},
        {"pointer leaves", {windowEvent(SDL_WINDOWEVENT_LEAVE)}, "leave:0"},
        {"exposed", {windowEvent(SDL_WINDOWEVENT_EXPOSED)}, "paint:0"},
        {"other windows are ignored", {windowEvent(SDL_WINDOWEVENT_CLOSE, 99)}, ""},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after one has failed.
    for (const Case& c : cases)
        EXPECT_EQ(run(c.events), c.expected) << c.name;
}

// If the held Alt survived the loss of focus, the last entry would be syschar:98, as in the
// table's row for text typed with Alt.
TEST(SdlEventTranslator, FocusLossForgetsAHeldAlt)
{
    // Alt+Tab away: the Alt release never arrives, text typed after coming back is plain.
    EXPECT_EQ(run({key(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT), windowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
                   windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), text("b")}),
              "sysdown:18 activate:0 app:0 killfocus:0 app:1 activate:1 setfocus:0 char:98");
}

// setWindowId() is not called here, and events with window id 7 and id 0 must both get through: a
// translator without an id does not filter by window.
TEST(SdlEventTranslator, PacksParametersAndPositions)
{
    KSdlEventTranslator t;
    std::vector<KWindowMessage> out;
    t.translate(key(true, SDL_SCANCODE_RIGHT, SDLK_RIGHT), 5, 6, out);
    t.translate(key(false, SDL_SCANCODE_A, SDLK_a, KMOD_LALT), 5, 6, out);
    t.translate(button(true, 1, 1, -3, 700), 5, 6, out);
    t.translate(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 0, 640, 480), 5, 6, out);
    // Has to stop the test on failure, because the checks below index out[0] to out[3].
    ASSERT_EQ(out.size(), 4u);
    // Right arrow: scan code 0x4D, extended, repeat count 1.
    EXPECT_EQ(out[0].lParam, 1 | (0x4D << 16) | (1 << 24));
    // A key event has no position, so the message takes the 5 and 6 passed to translate().
    EXPECT_EQ(out[0].x, 5);
    EXPECT_EQ(out[0].y, 6);
    // Release with Alt: scan 0x1E, Alt bit, previous state, transition.
    EXPECT_EQ(static_cast<uint64_t>(out[1].lParam), 1u | (0x1Eu << 16) | (1u << 29) | (1u << 30) | (1u << 31));
    // A button carries its own position.
    EXPECT_EQ(out[2].x, -3);
    EXPECT_EQ(out[2].y, 700);
    EXPECT_EQ(out[2].lParam, packPoint(-3, 700));
    // Width in the low 16 bits, height in the high ones: 640 + 480 * 65536 = 31457920.
    EXPECT_EQ(out[3].lParam, 640 | (480 << 16));
}

// The translator must stop at the end of SDL's fixed array even if no zero byte is found. Each 'x'
// is one character, so the number of messages equals the size of the array.
TEST(SdlEventTranslator, TextIsBoundedByItsBuffer)
{
    SDL_Event e = text("");
    std::memset(e.text.text, 'x', sizeof e.text.text);  // no terminator
    KSdlEventTranslator t;
    std::vector<KWindowMessage> out;
    t.translate(e, 0, 0, out);
    EXPECT_EQ(out.size(), sizeof e.text.text);
    // translate() appends to the vector, so the earlier messages have to go before the next check
    // for emptiness.
    out.clear();
    // Neither byte can occur in UTF-8, and no replacement character may be sent in their place.
    t.translate(text("\xFF\xFE"), 0, 0, out);  // malformed: nothing
    EXPECT_TRUE(out.empty());
}

// With Num Lock on, pad digit n gives 96 + n, so 1 becomes 97. With it off the same key is a
// navigation key: 1 is End (35), 8 is Up (38) and the period is Delete (46). The digits of the
// main row give their ASCII code in either state.
TEST(KeyboardTables, PadKeysFollowNumLock)
{
    struct PadCase {
        SDL_Scancode sc;
        bool numLock;
        uint32_t vk;
    };
    const PadCase cases[] = {
        {SDL_SCANCODE_KP_1, true, 97},  {SDL_SCANCODE_KP_0, true, 96},  {SDL_SCANCODE_KP_PERIOD, true, 110},
        {SDL_SCANCODE_KP_1, false, 35}, {SDL_SCANCODE_KP_8, false, 38}, {SDL_SCANCODE_KP_PERIOD, false, 46},
        {SDL_SCANCODE_1, false, '1'},   {SDL_SCANCODE_0, true, '0'},    {SDL_SCANCODE_F13, false, 124},
    };
    // The key symbol is passed as unknown, so the scan code and Num Lock alone have to settle the
    // result.
    for (const PadCase& c : cases)
        EXPECT_EQ(keyIdentity(c.sc, SDLK_UNKNOWN, c.numLock).virtualKey, c.vk) << c.sc << " " << c.numLock;
}

}  // namespace
