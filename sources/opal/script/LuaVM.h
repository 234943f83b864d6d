#pragma once

// The bridge between the engine and one Lua 5.2 script state: runs chunks of
// script text, catches what scripts print, and keeps the texts of failed
// runs until somebody reads them. The engine itself opens no state and binds
// nothing to scripts: a host that wants scripting creates the state, opens
// the libraries it wants (print capture needs `select`, `tostring`, `print`
// and `table.concat`) and hands it to a LuaVM, which only borrows it. A VM
// without a state accepts every chunk and does nothing.
//
// With print capture on, each run defines the global C function
// `opal_print(text)` bound to this VM, and once per state redefines `print`
// to join its arguments (tostring, tab-separated) and pass the line to it;
// the earlier `print` is kept as `_print`.
//
// The error queue and the output are each capped at kMaxLines entries: past
// that the oldest are dropped and one note says how many were lost.
//
// One thread: the one that runs the console's update and input.

#include <cstddef>
#include <deque>
#include <string>

struct lua_State;

namespace Opal {

class LuaVM {
public:
    static constexpr std::size_t kMaxLines = 10000;

    LuaVM(lua_State* state, bool capturePrint) : m_state(state), m_capturePrint(capturePrint) {}
    LuaVM(const LuaVM&) = delete;
    LuaVM& operator=(const LuaVM&) = delete;

    // Runs one chunk; true when it ran without error or when there is no
    // state. A failure's text goes to the error queue (nothing is logged).
    bool RunString(const std::string& code);
    bool HasErrors() const { return !m_errors.empty() || m_droppedErrors > 0; }
    // The oldest waiting error text, removed, tabs as four spaces; "(no
    // errors)" when none waits.
    std::string PopErrorText();
    // The next printed line (without its line end); empty when none waits.
    std::string PopOutputLine();
    // The sink behind `opal_print`: writes the text and a line end to the
    // output, tabs as four spaces; a line end inside the text makes two lines.
    void Print(const std::string& text);

    lua_State* GetState() const { return m_state; }

private:
    void AddError(const std::string& text);
    void InstallPrintCapture();

    lua_State* m_state;
    bool m_capturePrint;
    // Newest first: readers take from the back, so the oldest is read first.
    std::deque<std::string> m_errors;
    std::size_t m_droppedErrors = 0;
    std::deque<std::string> m_output;
    std::size_t m_droppedOutput = 0;
};

}  // namespace Opal
