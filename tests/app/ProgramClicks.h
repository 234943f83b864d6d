#pragma once

// Clicks and key presses for the program tests, as a player makes them, and
// the waits on the program's log around them. A press that lands while a
// screen's enter transition or a window's show still runs is dropped by the
// game, so a test first waits for the line that says the target takes input
// (ScreenReady, WindowReady, or a line of the game's own), presses once and
// then waits for the press's result. Every wait is for a state, bounded by
// the suite's generous deadline (kStateWait), never a fixed time.
//
// The presses are xdotool's, on the window titled "Veltra"; its 1024 x 768
// client area makes a point of the design the same point of the window.

#include <stdlib.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>

#include "tests/app/ProgramRun.h"
#include "tests/support/wait/StateWait.h"

namespace apptest {

struct Point {
    int x, y;
};

// True when xdotool can be run.
inline bool HasXdotool()
{
    return system("command -v xdotool > /dev/null 2>&1") == 0;
}

// Runs xdotool's `actions` on the game's window ("%1"). A search that finds
// no window (the program has gone) gives up after the state deadline.
inline bool Xdotool(const std::string& actions)
{
    const std::string command = "timeout " + std::to_string(testsupport::kStateWait.count()) +
                                " xdotool search --sync --name '^Veltra$' " + actions + " > /dev/null 2>&1";
    return system(command.c_str()) == 0;
}

// The actions of one press of the left button at `p`.
inline std::string ClickActions(Point p)
{
    return "mousemove --window %1 " + std::to_string(p.x) + " " + std::to_string(p.y) +
           " mousedown 1 sleep 0.1 mouseup 1";
}

inline bool ClickAt(Point p)
{
    return Xdotool(ClickActions(p));
}

// A key goes to the window under the pointer (the test display has no
// window manager to give the focus), so the pointer goes to the middle first.
inline bool PressKey(const std::string& key)
{
    return Xdotool("mousemove --window %1 512 384 key " + key);
}

// The lines the game logs when a screen or a window takes input, and when a
// window's close has ended.
inline std::string ScreenReady(const std::string& screen)
{
    return "Opal::GameScreenManager: Screen ready: " + screen;
}
inline std::string WindowReady(const std::string& dialog)
{
    return "GAME: window ready: " + dialog;
}
inline std::string WindowClosed(const std::string& dialog)
{
    return "GAME: window closed: " + dialog;
}

// The program's log file as a test reads it. A mark is the length of the
// log at some moment: a wait from a mark is met only by a line written
// after it, so an earlier visit of the same screen cannot meet it.
class ProgramLog {
public:
    explicit ProgramLog(std::string path) : m_path(std::move(path)) {}

    std::string Text() const { return readFile(m_path); }
    std::size_t Mark() const { return Text().size(); }

    // Waits until the log holds `text` at or after `from`.
    bool WaitFor(const std::string& text, std::size_t from = 0,
                 std::chrono::milliseconds timeout = testsupport::kStateWait) const
    {
        return waitForText(m_path, text, timeout, from);
    }
    // Clicks once at `p` and waits for `result` logged after the click.
    bool Click(Point p, const std::string& result) const
    {
        const std::size_t from = Mark();
        return ClickAt(p) && WaitFor(result, from);
    }
    // Presses the key once and waits for `result` logged after the press.
    bool Press(const std::string& key, const std::string& result) const
    {
        const std::size_t from = Mark();
        return PressKey(key) && WaitFor(result, from);
    }

private:
    std::string m_path;
};

}  // namespace apptest
