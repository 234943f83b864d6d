// SDL events through both translations (SDL event -> window message ->
// KWindowEvent), as the window's pump runs them, without a display.

#include "engine/window/KKeyCodes.h"
#include "engine/window/KWindowProc.h"
#include "platform/window/KSdlEventTranslator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Builds a key event as SDL would report it. The scan code and the key symbol are given apart,
// because a layout can put another letter on the same key: the Cyrillic case uses the A key with
// symbol 0x0444.
SDL_Event key(bool down, SDL_Scancode sc, SDL_Keycode sym, uint16_t mod = KMOD_NONE)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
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
    // The event was zeroed and the copy stops one byte short, so the text stays terminated.
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

// SDL counts quick presses itself, so clicks = 2 on a press is what makes a double click. The
// fixed position 40, 50 differs from the cursor 11, 12 that pump passes, which shows where an
// event took its position from.
SDL_Event button(bool down, uint8_t which, uint8_t clicks)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = which;
    e.button.clicks = clicks;
    e.button.x = 40;
    e.button.y = 50;
    return e;
}

SDL_Event windowEvent(uint8_t what)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// Keeps a copy of every event delivered, and answers with accept, so a test can play a handler
// that swallows events.
struct Recorder {
    std::vector<KWindowEvent> events;
    bool accept = true;
    // The handler points back to this Recorder, which must outlive it.
    KWindowEventHandler handler()
    {
        return [this](KWindowEvent* e) {
            events.push_back(*e);
            return accept;
        };
    }
    std::vector<int> types() const
    {
        std::vector<int> t;
        for (const KWindowEvent& e : events)
            t.push_back(e.type);
        return t;
    }
};

// Runs the two translations one after the other: all SDL events first become window messages, with
// the cursor at 11, 12, and then the messages are dispatched in order. One translator serves the
// whole list, while the context is a default one, without touch mode.
void pump(const std::vector<SDL_Event>& sdl, Recorder& recorder)
{
    KSdlEventTranslator translator;
    std::vector<KWindowMessage> messages;
    for (const SDL_Event& e : sdl)
        translator.translate(e, 11, 12, messages);
    KWindowEventHandler handler = recorder.handler();
    for (const KWindowMessage& m : messages)
        dispatchWindowMessage(m, handler, KWindowProcContext());
}

TEST(WindowProc, EventSequences)
{
    struct Case {
        const char* name;
        std::vector<SDL_Event> sdl;
        std::vector<int> types;
    };
    // The numbers are event types: 3 and 2 are a button down and up, 8 a double click, 6 and 7 a
    // key down and up, 5 a character as one byte, 50 a character as a code point, 12 a context
    // menu, 13 and 14 the focus gained and lost. The Cyrillic letter has no 5, as 0x0444 does not
    // fit a byte. Ctrl+C gets its character without a text event, and a change of focus is
    // reported twice.
    const Case cases[] = {
        {"double click", {button(true, 1, 1), button(false, 1, 1), button(true, 1, 2)}, {3, 2, 3, 8}},
        {"letter", {key(true, SDL_SCANCODE_A, SDLK_a), text("a"), key(false, SDL_SCANCODE_A, SDLK_a)}, {6, 5, 50, 7}},
        {"cyrillic letter",
         {key(true, SDL_SCANCODE_A, 0x0444), text("\xD1\x84"), key(false, SDL_SCANCODE_A, 0x0444)},
         {6, 50, 7}},
        {"ctrl+c", {key(true, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL)}, {6, 5, 50}},
        {"alt+enter gives no event", {key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)}, {}},
        {"alt alone gives no event",
         {key(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT), key(false, SDL_SCANCODE_LALT, SDLK_LALT)},
         {}},
        {"right click", {button(true, 3, 1), button(false, 3, 1)}, {3, 2, 12}},
        {"activation",
         {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)},
         {14, 14, 13, 13}},
        {"close makes no event", {windowEvent(SDL_WINDOWEVENT_CLOSE)}, {}},
    };
    for (const Case& c : cases) {
        Recorder r;
        pump(c.sdl, r);
        EXPECT_EQ(r.types(), c.types) << c.name;
    }
}

TEST(WindowProc, EventFields)
{
    Recorder r;
    pump({button(true, 1, 1), button(false, 1, 1), button(true, 1, 2), key(true, SDL_SCANCODE_A, SDLK_a), text("a"),
          key(false, SDL_SCANCODE_A, SDLK_a), key(true, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL), text("\xD1\x84")},
         r);
    // Four events from the mouse (0 to 3), four from the letter (4 to 7), three from Ctrl+C (8 to
    // 10) and one from the Cyrillic text (11); the indexes below rest on this order.
    ASSERT_EQ(r.events.size(), 12u);
    // The double click is among these four and carries the same button and position as the press
    // it follows.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.events[i].button, 1);
        EXPECT_EQ(r.events[i].x, 40);
        EXPECT_EQ(r.events[i].y, 50);
        EXPECT_EQ(r.events[i].keyCode, K_VK_NONE);
    }
    const KWindowEvent& down = r.events[4];
    EXPECT_EQ(down.keyCode, K_VK_A);
    EXPECT_EQ(down.virtualKey, 'A');
    EXPECT_EQ(down.keyByte, 0x1E);  // the scan code
    EXPECT_EQ(down.x, 11);          // the cursor at translation time
    EXPECT_EQ(r.events[5].keyByte, 'a');
    EXPECT_EQ(r.events[5].keyCode, K_VK_NONE);
    EXPECT_EQ(r.events[6].character, 'a');
    EXPECT_EQ(r.events[7].keyByte, 'A');  // the virtual key's low byte
    EXPECT_EQ(r.events[8].type, K_EVENT_KEYDOWN);
    EXPECT_EQ(r.events[9].type, K_EVENT_CHAR);
    // Ctrl with a letter gives the letter's place in the alphabet: C is 3, both as the byte here
    // and as the character in the next event.
    EXPECT_EQ(r.events[9].keyByte, 3);
    EXPECT_EQ(r.events[10].character, 3);
    // The UTF-8 bytes D1 84 decoded: 0x11 * 64 + 4 is 0x0444.
    EXPECT_EQ(r.events[11].character, 0x0444);
    EXPECT_EQ(r.events[11].modifiers, 0);
}

// Escape is the desktop's back key: its press is followed by the back record
// (type 12 with the escape code), before its control character; a held key's
// repeats and its release are plain keys, and Shift+F10 stays a context menu
// without a key code.
TEST(WindowProc, EscapePressIsAlsoTheBackKey)
{
    SDL_Event repeat = key(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    // SDL marks the presses of a held key this way; without the mark each would count as a new
    // press and bring its own back record.
    repeat.key.repeat = 1;
    struct Case {
        const char* name;
        std::vector<SDL_Event> sdl;
        std::vector<int> types;
        // Runs parallel to types, one code for each event; the character events have none.
        std::vector<KKeyCode> codes;
    };
    const Case cases[] = {
        {"press and release",
         {key(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), key(false, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)},
         {6, 12, 5, 50, 7},
         {K_VK_ESCAPE, K_VK_ESCAPE, K_VK_NONE, K_VK_NONE, K_VK_ESCAPE}},
        {"held",
         {key(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), repeat, repeat},
         {6, 12, 5, 50, 6, 5, 50, 6, 5, 50},
         {K_VK_ESCAPE, K_VK_ESCAPE, K_VK_NONE, K_VK_NONE, K_VK_ESCAPE, K_VK_NONE, K_VK_NONE, K_VK_ESCAPE, K_VK_NONE,
          K_VK_NONE}},
        {"shift+f10", {key(true, SDL_SCANCODE_F10, SDLK_F10, KMOD_LSHIFT)}, {12}, {K_VK_NONE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        pump(c.sdl, r);
        EXPECT_EQ(r.types(), c.types);
        std::vector<KKeyCode> codes;
        for (const KWindowEvent& e : r.events)
            codes.push_back(e.keyCode);
        EXPECT_EQ(codes, c.codes);
    }
}

TEST(WindowProc, WheelAndPositionsAreSignedShorts)
{
    KWindowMessage m;
    m.message = KWM_MOUSEWHEEL;
    // The wheel's turn sits in the upper 16 bits of wParam. -240 is stored there as 65296 and must
    // come back with its sign.
    m.wParam = static_cast<uint64_t>(static_cast<uint16_t>(-240)) << 16;
    m.x = 70000;  // cut to a signed 16-bit value
    m.y = -5;
    KWindowEvent e = makeWindowEvent(m);
    EXPECT_EQ(e.type, K_EVENT_WHEEL);
    EXPECT_EQ(e.wheelDelta, -240);
    // 70000 - 65536 is 4464, the value left after the cut.
    EXPECT_EQ(e.x, static_cast<int16_t>(70000));
    EXPECT_EQ(e.y, -5);
}

TEST(WindowProc, EitherShiftGivesCodeSix)
{
    Recorder r;
    pump({key(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT),
          key(true, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT),
          key(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL)},
         r);
    // A modifier pressed alone gives its key down and no character. The left keys come out with
    // the codes of the right ones, so a caller cannot tell the sides apart by keyCode.
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[0].keyCode, K_VK_R_SHIFT);
    EXPECT_EQ(r.events[1].keyCode, K_VK_R_SHIFT);
    EXPECT_EQ(r.events[2].keyCode, K_VK_R_CONTROL);
}

TEST(WindowProc, SwallowingHandlerAndNoHandler)
{
    KWindowMessage m;
    m.message = KWM_LBUTTONDOWN;
    Recorder r;
    r.accept = false;
    // The handler's false is passed on to the caller as the result of the dispatch.
    EXPECT_FALSE(dispatchWindowMessage(m, r.handler(), KWindowProcContext()));
    EXPECT_EQ(r.events.size(), 1u);
    // With no handler set the message counts as not swallowed.
    EXPECT_TRUE(dispatchWindowMessage(m, KWindowEventHandler(), KWindowProcContext()));
    m.message = KWM_CLOSE;  // type 0 never reaches the handler
    // The handler would still answer false here, so the true shows that it was not asked, and the
    // count of events stays at 1.
    EXPECT_TRUE(dispatchWindowMessage(m, r.handler(), KWindowProcContext()));
    EXPECT_EQ(r.events.size(), 1u);
}

TEST(KeyCodes, ReverseMap)
{
    // Fills the table that virtualKeyToKeyCode reads, so it comes before the lookups.
    KSystem::buildKeyMap();
    struct Case {
        uint32_t vk;
        KKeyCode code;
    };
    // Letters and function keys lie in unbroken runs: A to Z are 25 to 50, and 112 to 123 are 10
    // to 21. 100 is the answer for a key without a code, which also covers values beyond the table
    // such as 256 and 0xFFFFFFFF.
    const Case cases[] = {{16, 6},   {17, 9},    {'A', 25},  {'Z', 50},        {'0', 51}, {96, 61},
                          {112, 10}, {123, 21},  {18, 77},   {222, 92},        {34, 99},  {93, 100},
                          {0, 100},  {255, 100}, {256, 100}, {0xFFFFFFFF, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(KSystem::virtualKeyToKeyCode(c.vk), c.code) << c.vk;
    // The way there and back need not meet: code 5 gives virtual key 16, but 16 gives code 6, as
    // in the first row above.
    EXPECT_EQ(KSystem::keyCodeToVirtualKey(5), 16);
    EXPECT_EQ(KSystem::keyCodeToVirtualKey(100), -1);
    // 101 lies past the last code and gets the same -1 as 100, the code for no key.
    EXPECT_EQ(KSystem::keyCodeToVirtualKey(101), -1);
    EXPECT_FALSE(KSystem::isKeyDown(100));
    EXPECT_FALSE(KSystem::isKeyDown(250));
    // Without a running window system no key is down.
    EXPECT_FALSE(KSystem::isKeyDown(K_VK_A));
}

}  // namespace
