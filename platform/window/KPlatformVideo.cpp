#include "platform/window/KPlatformVideo.h"

#include "platform/window/KKeyboardTables.h"
#include "platform/window/KMessageBoxCopy.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/system/KLog.h"

namespace KPlatform {

namespace {
int g_videoStarts = 0;
int g_videoBringUps = 0;

Rect toRect(const SDL_Rect& r)
{
    Rect out;
    out.x = r.x;
    out.y = r.y;
    out.width = r.w;
    out.height = r.h;
    return out;
}

// Xlib's handler of a broken display connection, as a pointer to a function
// taking the connection (the program does not link Xlib: SDL loads it).
using DisplayLostHandler = int (*)(void*);
using SetDisplayLostHandler = DisplayLostHandler (*)(DisplayLostHandler);

std::mutex g_displayLossLock;         // guards the installation
std::atomic<pid_t> g_displayUser{0};  // the process that installed onDisplayLost

// Xlib calls this when a display connection breaks and ends the process when
// it returns. Its own handler calls exit(), which runs the exit handlers and
// static destructors while the program's threads still run, from inside
// whatever drew or polled: the audio library's clean-up then aborts on a
// lock, and other destructors wait for threads that will not stop.
// - SDL shows a message box on X11 from a copy of the process made by
//   fork(), which has the memory but none of the other threads: there the
//   destructors would wait for ever, and so would the program waiting for
//   the copy. The copy leaves at once; the box counts as not shown.
// - The program itself can show nothing more: it says why, closes its log
//   and ends with 1.
int onDisplayLost(void*)
{
    if (getpid() != g_displayUser.load())
        _exit(1);
    const char* display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    KLog::print("ERROR: the connection to the display (DISPLAY is '%s') was lost: the program ends", display);
    std::fprintf(stderr, "the connection to the display (DISPLAY is '%s') was lost: the program ends\n", display);
    std::fflush(stderr);
    KLog::close();
    _exit(1);
}

// Puts onDisplayLost in place once Xlib is loaded (by the X11 video driver,
// or by a box shown without it); on Wayland nothing is done.
void watchDisplayLoss()
{
    std::lock_guard<std::mutex> guard(g_displayLossLock);
    if (g_displayUser.load() == getpid())
        return;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr)
        return;
    auto set = reinterpret_cast<SetDisplayLostHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    dlclose(xlib);  // whoever loaded it keeps it loaded
    if (set == nullptr)
        return;
    g_displayUser.store(getpid());
    set(&onDisplayLost);
}

}  // namespace

bool startVideo()
{
    const bool wasRunning = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    const char* display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    // Without a Wayland session only X11 is tried (unless a driver was asked
    // for): the Wayland library would otherwise print its own complaints on
    // standard error before the real cause is known.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool onlyX11 = (wayland == nullptr || *wayland == '\0') && (asked == nullptr || *asked == '\0');
    if (onlyX11)
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    const int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (onlyX11)
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (started != 0) {
        const std::string reason = SDL_GetError();
        SDL_SetError("no display could be opened (DISPLAY is '%s'): %s", display, reason.c_str());
        return false;
    }
    // When no display can be reached, SDL falls back to drawing off-screen:
    // the game would run in a window nobody sees. That is a failed start
    // unless the off-screen driver was asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* wanted = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (driver && std::strcmp(driver, "offscreen") == 0 && !(wanted && std::strstr(wanted, "offscreen"))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("no display could be opened (DISPLAY is '%s')", display);
        return false;
    }
    watchDisplayLoss();
    ++g_videoStarts;
    if (!wasRunning)
        ++g_videoBringUps;
    return true;
}

void stopVideo()
{
    if (g_videoStarts == 0)
        return;
    --g_videoStarts;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int videoBringUps()
{
    return g_videoBringUps;
}

bool isVideoStarted()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

const char* lastError()
{
    return SDL_GetError();
}

int displayCount()
{
    int n = isVideoStarted() ? SDL_GetNumVideoDisplays() : 0;
    return n < 0 ? 0 : n;
}

bool displayBounds(int display, Rect* out)
{
    SDL_Rect r;
    if (!isVideoStarted() || SDL_GetDisplayBounds(display, &r) != 0)
        return false;
    *out = toRect(r);
    return true;
}

bool displayUsableBounds(int display, Rect* out)
{
    SDL_Rect r;
    if (!isVideoStarted() || SDL_GetDisplayUsableBounds(display, &r) != 0)
        return false;
    *out = toRect(r);
    return true;
}

bool desktopMode(int display, DisplayMode* out)
{
    SDL_DisplayMode mode;
    if (!isVideoStarted() || SDL_GetDesktopDisplayMode(display, &mode) != 0)
        return false;
    out->width = mode.w;
    out->height = mode.h;
    out->bitsPerPixel = static_cast<int32_t>(SDL_BITSPERPIXEL(mode.format));
    out->frequency = mode.refresh_rate;
    return true;
}

std::vector<DisplayMode> displayModes(int display)
{
    std::vector<DisplayMode> modes;
    if (!isVideoStarted())
        return modes;
    int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) != 0)
            continue;
        DisplayMode m;
        m.width = mode.w;
        m.height = mode.h;
        m.bitsPerPixel = static_cast<int32_t>(SDL_BITSPERPIXEL(mode.format));
        m.frequency = mode.refresh_rate;
        modes.push_back(m);
    }
    return modes;
}

bool setClipboardText(const char* text)
{
    return isVideoStarted() && SDL_SetClipboardText(text ? text : "") == 0;
}

KString getClipboardText()
{
    if (!isVideoStarted())
        return KString();
    char* text = SDL_GetClipboardText();
    if (!text)
        return KString();
    KString result(text);
    SDL_free(text);
    return result;
}

void showSystemCursor(bool show)
{
    if (isVideoStarted())
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool isVirtualKeyDown(uint32_t virtualKey)
{
    if (virtualKey == 0 || !isVideoStarted())
        return false;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    const bool numLock = (SDL_GetModState() & KMOD_NUM) != 0;
    for (int sc = 0; sc < count; ++sc) {
        if (!state[sc])
            continue;
        auto scancode = static_cast<SDL_Scancode>(sc);
        if (keyIdentity(scancode, SDL_GetKeyFromScancode(scancode), numLock).virtualKey == virtualKey)
            return true;
    }
    return false;
}

bool mousePosition(int32_t* x, int32_t* y)
{
    if (!isVideoStarted() || !SDL_GetMouseFocus())
        return false;
    int mx = 0;
    int my = 0;
    SDL_GetMouseState(&mx, &my);
    *x = mx;
    *y = my;
    return true;
}

int showMessageBox(const char* title, const char* text, const char* const* labels, int count)
{
    if (count < 1 || count > 3)
        return -2;
    SDL_MessageBoxButtonData buttons[3] = {};
    for (int i = 0; i < count; ++i) {
        buttons[i].buttonid = i;
        buttons[i].text = labels[i] ? labels[i] : "";
    }
    buttons[0].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    buttons[count > 1 ? 1 : 0].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;

    SDL_MessageBoxData data = {};
    data.flags = SDL_MESSAGEBOX_WARNING | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = nullptr;
    data.title = title ? title : "";
    data.message = text ? text : "";
    data.numbuttons = count;
    data.buttons = buttons;
    int pressed = -1;
    watchDisplayLoss();  // also when the box is shown without the video
    if (!beginShowingMessageBox()) {
        SDL_SetError("a stop signal arrived: no message box is shown");
        return -2;
    }
    const int shown = SDL_ShowMessageBox(&data, &pressed);
    endShowingMessageBox();
    if (shown != 0)
        return -2;
    return pressed < 0 ? -1 : pressed;
}

}  // namespace KPlatform
