/*
 * Wraps one SDL window and, where SDL runs on X11, asks the X server itself about size, frame,
 * visibility and focus. x11() decides which way a query goes: on success the method uses Xlib,
 * otherwise it takes SDL's answer or a neutral one. Events run from pollMessages or waitMessages
 * into translate, where takeConfigureEvent claims raw X events before m_translator gets the rest.
 * refreshClientSize and takeConfigureEvent write the server size that clientSize reads, 0 x 0
 * meaning that SDL's size is used instead.
 */
#include "platform/window/KPlatformWindow.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// An X error in the questions below (a window that went away meanwhile) is
// an answer, never the end of the program.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// Runs `ask` with X errors ignored and waits for its replies.
template <typename Ask>
void askQuietly(Display* display, Ask ask)
{
    // X errors arrive later than the request that caused them. This first sync delivers errors of
    // earlier requests to the handler in place, and the second collects those of `ask` before that
    // handler returns. The handler is process-wide, so it is swapped for as short a time as
    // possible.
    XSync(display, False);
    XErrorHandler before = XSetErrorHandler(&ignoreXError);
    ask();
    XSync(display, False);
    XSetErrorHandler(before);
}

// The 32-bit items of a window's property; empty when it has none.
std::vector<long> longsOf(Display* display, Window window, const char* name, Atom type)
{
    std::vector<long> values;
    // True looks the name up without creating it: a name no client has ever interned cannot be on
    // a window, so None ends the search.
    Atom property = XInternAtom(display, name, True);
    if (property == None)
        return values;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Reads at most 64 items; longer properties are cut there. A property of another type than
    // `type` comes back with no items, so the result stays empty.
    if (XGetWindowProperty(display, window, property, 0, 64, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 32) {
        // Xlib hands out 32-bit items as an array of long, even where long has 64 bits, so they
        // must not be read as int32_t.
        const long* items = reinterpret_cast<const long*>(data);
        values.assign(items, items + count);
    }
    if (data != nullptr)
        XFree(data);
    return values;
}

bool viewable(Display* display, Window window)
{
    XWindowAttributes attributes;
    bool shown = false;
    askQuietly(display, [&] {
        // IsViewable needs every ancestor mapped too, not just the window. A failed query counts
        // as not viewable.
        shown = XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    });
    return shown;
}

// Whether `window` is `ancestor` or lies inside it.
bool inside(Display* display, Window window, Window ancestor)
{
    // Climbs one parent per round, since focus may sit on a child of our window. A child of
    // `ancestor` matches in the second round; a window directly under the root that did not match
    // ends the climb. The limit of 64 bounds the number of server round trips.
    for (int depth = 0; window != None && depth < 64; ++depth) {
        if (window == ancestor)
            return true;
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        bool asked = false;
        askQuietly(display, [&] { asked = XQueryTree(display, window, &root, &parent, &children, &count) != 0; });
        if (children != nullptr)
            XFree(children);
        if (!asked || parent == root)
            return false;
        window = parent;
    }
    return false;
}

// An event of our own that only wakes a waiting pump.
uint32_t wakeEventType()
{
    // Registered once, at the first call; later calls from any thread get the same number. The
    // translator has no case for it, so it yields no message.
    static const uint32_t type = SDL_RegisterEvents(1);
    return type;
}

}  // namespace

bool KPlatformWindow::create(const Params& params)
{
    // A second create replaces the old window instead of leaking it.
    destroy();
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (params.openGL)
        flags |= SDL_WINDOW_OPENGL;
    if (params.fullscreenDesktop)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    m_window =
        SDL_CreateWindow(params.title ? params.title : "", params.x, params.y, params.width, params.height, flags);
    if (!m_window)
        return false;
    // Modifiers of an earlier window must not colour the first text of this one, and the new id
    // makes the translator ignore events of other windows.
    m_translator.reset();
    m_translator.setWindowId(SDL_GetWindowID(m_window));
    // Without text input SDL sends no SDL_TEXTINPUT, and typed characters would never become
    // KWM_CHAR.
    SDL_StartTextInput();
    // The server's configure events tell the size the window really has.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    refreshClientSize();
    return true;
}

void KPlatformWindow::refreshClientSize()
{
    // Cleared first, so that each early return below leaves 0 x 0 and clientSize falls back to
    // SDL.
    m_serverWidth = m_serverHeight = 0;
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo checks the version in the struct, so it has to be filled in before the
    // call.
    SDL_VERSION(&info.version);
    if (!m_window || !SDL_GetWindowWMInfo(m_window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    // Requests sent earlier, such as a resize, reach the server before the size is read. A window
    // manager may still act on them later; the configure event then brings the new size.
    XSync(info.info.x11.display, False);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0)
        return;
    m_serverWidth = attributes.width;
    m_serverHeight = attributes.height;
}

// Writes the outputs only when it returns true.
bool KPlatformWindow::x11(Display** display, unsigned long* window) const
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!m_window || !SDL_GetWindowWMInfo(m_window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    *display = info.info.x11.display;
    *window = info.info.x11.window;
    return true;
}

bool KPlatformWindow::takeConfigureEvent(const SDL_Event& event, std::vector<KWindowMessage>& out)
{
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    Display* display = nullptr;
    Window own = None;
    // True means taken, not used: with no window left the event is dropped here and does not reach
    // the translator.
    if (!x11(&display, &own))
        return true;
    if (x.type == PropertyNotify && x.xproperty.window == own &&
        x.xproperty.atom == XInternAtom(display, "_NET_FRAME_EXTENTS", True)) {
        KWindowMessage frame;
        frame.message = KWM_NCCALCSIZE;
        out.push_back(frame);
        return true;
    }
    if (x.type != ConfigureNotify || x.xconfigure.window != own)
        return true;
    // Configure events also report plain moves, and a size refreshClientSize has already read;
    // neither gives a message. Growing from 1280 x 720 to 1920 x 1080 does, with lParam
    // 0x04380780.
    if (x.xconfigure.width == m_serverWidth && x.xconfigure.height == m_serverHeight)
        return true;
    m_serverWidth = x.xconfigure.width;
    m_serverHeight = x.xconfigure.height;
    KWindowMessage size;
    size.message = KWM_SIZE;
    size.wParam = KSIZE_RESTORED;
    size.lParam = packPoint(m_serverWidth, m_serverHeight);
    out.push_back(size);
    return true;
}

// May be called repeatedly. The server size keeps its old value, but clientSize checks m_window
// first and create reads it anew.
void KPlatformWindow::destroy()
{
    if (!m_window)
        return;
    SDL_DestroyWindow(m_window);
    m_window = nullptr;
    m_translator.setWindowId(0);
}

void KPlatformWindow::setTitle(const char* title)
{
    if (m_window)
        SDL_SetWindowTitle(m_window, title ? title : "");
}

void KPlatformWindow::show()
{
    if (m_window)
        SDL_ShowWindow(m_window);
}

void KPlatformWindow::minimize()
{
    if (m_window)
        SDL_MinimizeWindow(m_window);
}

void KPlatformWindow::restore()
{
    if (m_window)
        SDL_RestoreWindow(m_window);
}

void KPlatformWindow::raise()
{
    if (m_window)
        SDL_RaiseWindow(m_window);
}

bool KPlatformWindow::setFullscreenDesktop(bool fullscreen)
{
    if (!m_window)
        return false;
    // True says that SDL accepted the switch; the client size may follow later, through a
    // configure event.
    return SDL_SetWindowFullscreen(m_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

bool KPlatformWindow::isFullscreen() const
{
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this test catches
    // both kinds.
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void KPlatformWindow::setSize(int32_t width, int32_t height)
{
    if (m_window)
        SDL_SetWindowSize(m_window, width, height);
}

void KPlatformWindow::setPosition(int32_t x, int32_t y)
{
    if (m_window)
        SDL_SetWindowPosition(m_window, x, y);
}

void KPlatformWindow::moveFrameTo(int32_t x, int32_t y, int32_t left, int32_t top)
{
    Display* display = nullptr;
    Window own = None;
    if (!x11(&display, &own)) {
        // SDL places the client area, so the frame is added: a frame corner at 100, 50 with left 4
        // and top 30 puts the client at 104, 80.
        setPosition(x + left, y + top);
        return;
    }
    // The window keeps X's default gravity (north-west): the window manager
    // puts the frame's corner where the window is asked to go.
    XMoveWindow(display, own, x, y);
    // Xlib buffers requests; without the flush the move could wait for some later call.
    XFlush(display);
}

void KPlatformWindow::position(int32_t* x, int32_t* y) const
{
    int px = 0;
    int py = 0;
    if (m_window)
        SDL_GetWindowPosition(m_window, &px, &py);
    *x = px;
    *y = py;
}

bool KPlatformWindow::clientSize(int32_t* width, int32_t* height) const
{
    if (!m_window)
        return false;
    int w = m_serverWidth;
    int h = m_serverHeight;
    if (w <= 0 || h <= 0)
        SDL_GetWindowSize(m_window, &w, &h);
    *width = w;
    *height = h;
    return w > 0 && h > 0;
}

int KPlatformWindow::displayIndex() const
{
    int index = m_window ? SDL_GetWindowDisplayIndex(m_window) : 0;
    return index < 0 ? 0 : index;
}

void KPlatformWindow::frameSize(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const
{
    int t = 0, l = 0, b = 0, r = 0;
    Display* display = nullptr;
    Window own = None;
    if (x11(&display, &own)) {
        std::vector<long> extents;
        askQuietly(display, [&] { extents = longsOf(display, own, "_NET_FRAME_EXTENTS", XA_CARDINAL); });
        // The property lists left, right, top, bottom, an order unlike that of
        // SDL_GetWindowBordersSize. Any other number of items leaves the frame at 0.
        if (extents.size() == 4) {
            l = static_cast<int>(extents[0]);
            r = static_cast<int>(extents[1]);
            t = static_cast<int>(extents[2]);
            b = static_cast<int>(extents[3]);
        }
    } else if (!m_window || SDL_GetWindowBordersSize(m_window, &t, &l, &b, &r) != 0) {
        t = l = b = r = 0;
    }
    *left = l;
    *top = t;
    *right = r;
    *bottom = b;
}

bool KPlatformWindow::isHidden() const
{
    Display* display = nullptr;
    Window own = None;
    if (!x11(&display, &own))
        return m_window && (SDL_GetWindowFlags(m_window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
    // Being mapped is not enough: a window manager can keep a minimised window mapped and only
    // mark it hidden, hence the look at its state below. A failed query counts as hidden.
    if (!viewable(display, own))
        return true;
    std::vector<long> states;
    askQuietly(display, [&] { states = longsOf(display, own, "_NET_WM_STATE", XA_ATOM); });
    // The atom is None when nobody has interned it; the test in the loop keeps a zero item from
    // matching it.
    const Atom hidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", True);
    for (long state : states)
        if (hidden != None && static_cast<Atom>(state) == hidden)
            return true;
    return false;
}

bool KPlatformWindow::focusElsewhere() const
{
    Display* display = nullptr;
    Window own = None;
    if (!x11(&display, &own))
        return false;
    const Window root = DefaultRootWindow(display);
    Window focus = None;
    std::vector<long> active;
    askQuietly(display, [&] { active = longsOf(display, root, "_NET_ACTIVE_WINDOW", XA_WINDOW); });
    // A property that is there but names None ends below as false; the server's focus is asked
    // only when the property gives no items.
    if (!active.empty()) {
        focus = static_cast<Window>(active[0]);
    } else {
        int revert = 0;
        askQuietly(display, [&] { XGetInputFocus(display, &focus, &revert); });
    }
    if (focus == None || focus == PointerRoot || focus == root)
        return false;
    // The viewable test drops a stale name: a window destroyed meanwhile fails the query and does
    // not count as holding the focus.
    return !inside(display, focus, own) && viewable(display, focus);
}

void KPlatformWindow::showAgain()
{
    Display* display = nullptr;
    Window own = None;
    if (!x11(&display, &own)) {
        restore();
        show();
        raise();
        return;
    }
    // Mapping a minimised window asks the window manager to bring it back.
    XMapRaised(display, own);
    // Activation is a request to the window manager, so the message names our window but is sent
    // to the root, where the manager listens with these substructure masks. The atom is created if
    // need be, since it has to be sent.
    XEvent active{};
    active.xclient.type = ClientMessage;
    active.xclient.window = own;
    active.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    active.xclient.format = 32;
    active.xclient.data.l[0] = 1;  // asked for by an application
    active.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &active);
    XFlush(display);
}

void KPlatformWindow::translate(const SDL_Event& event, std::vector<KWindowMessage>& out)
{
    int x = 0;
    int y = 0;
    if (takeConfigureEvent(event, out))
        return;
    // SDL gives the cursor relative to the window under it, so it is read only when that is ours;
    // otherwise 0, 0 is passed on.
    if (m_window && SDL_GetMouseFocus() == m_window)
        SDL_GetMouseState(&x, &y);
    m_translator.translate(event, x, y, out);
}

void KPlatformWindow::pollMessages(std::vector<KWindowMessage>& out)
{
    SDL_Event event;
    // Empties the queue of the whole process: events of other windows are taken out as well, and
    // those the translator ignores are gone.
    while (SDL_PollEvent(&event))
        translate(event, out);
}

bool KPlatformWindow::waitMessages(int timeoutMs, std::vector<KWindowMessage>& out)
{
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, timeoutMs))
        return false;
    translate(event, out);
    pollMessages(out);
    // True can come with nothing added to `out`, as after wake() or an event of another window.
    return true;
}

void KPlatformWindow::wake()
{
    SDL_Event event;
    SDL_zero(event);
    event.type = wakeEventType();
    SDL_PushEvent(&event);
}
