#include "sources/opal/script/LuaVM.h"

#include <exception>

#include "engine/system/VeltraAssert.h"
#include "platform/lua/LuaBinding.h"
#include "sources/opal/shell/UpdateFrameScope.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace Opal {

namespace {

// Redefines print once per state: joins the arguments with tabs after
// tostring and hands the line to opal_print.
constexpr const char* kRedirection =
    "_print = print\n"
    "print = function(...)\n"
    "  local parts = {}\n"
    "  for i = 1, select('#', ...) do parts[i] = tostring((select(i, ...))) end\n"
    "  opal_print(table.concat(parts, '\\t'))\n"
    "end\n";

// opal_print's one upvalue: the VM it prints into.
struct PrintTarget {
    LuaVM* vm;
};

std::string TabsAsSpaces(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\t')
            out += "    ";
        else
            out += c;
    }
    return out;
}

// Called by scripts. luaL_checklstring may raise the standard script error:
// it runs before any object with a destructor exists in this frame.
int OpalPrint(lua_State* state)
{
    size_t length = 0;
    const char* text = luaL_checklstring(state, 1, &length);
    auto* target = static_cast<PrintTarget*>(lua_touserdata(state, lua_upvalueindex(1)));
    bool failed = false;
    try {
        target->vm->Print(std::string(text, length));
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed)
        return luaL_error(state, "opal_print: out of memory");
    return 0;
}

// "(N" and the rest of the notice of dropped lines or errors.
std::string DroppedNotice(std::size_t dropped, const char* rest)
{
    std::string notice(1, '(');
    notice += std::to_string(dropped);
    notice += rest;
    return notice;
}

}  // namespace

void LuaVM::AddError(const std::string& text)
{
    m_errors.push_front(text);
    while (m_errors.size() > kMaxLines) {
        m_errors.pop_back();
        ++m_droppedErrors;
    }
}

void LuaVM::InstallPrintCapture()
{
    auto* target = static_cast<PrintTarget*>(lua_newuserdata(m_state, sizeof(PrintTarget)));
    target->vm = this;
    lua_pushcclosure(m_state, OpalPrint, 1);
    std::string error;
    if (!LuaBinding::RawSetGlobal(m_state, "opal_print", &error)) {
        AddError(error);
        return;
    }
    // A raw look-up: a metatable on the globals must not run here, outside a
    // protected call.
    LuaBinding::PushGlobalTable(m_state);
    lua_pushliteral(m_state, "_print");
    lua_rawget(m_state, -2);
    const bool redirected = !lua_isnil(m_state, -1);
    lua_pop(m_state, 2);
    if (redirected)
        return;
    if (!LuaBinding::LoadString(m_state, kRedirection, &error) || !LuaBinding::ProtectedCall(m_state, 0, 0, &error))
        AddError(error);
}

bool LuaVM::RunString(const std::string& code)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "scripts run on the console's update thread only");
    if (m_state == nullptr)
        return true;
    try {
        const int top = lua_gettop(m_state);
        if (m_capturePrint)
            InstallPrintCapture();
        std::string error;
        const bool ran =
            LuaBinding::LoadString(m_state, code, &error) && LuaBinding::ProtectedCall(m_state, 0, LUA_MULTRET, &error);
        lua_settop(m_state, top);
        if (!ran)
            AddError(error);
        return ran;
    } catch (const std::exception& e) {
        AddError(e.what());
    } catch (...) {}
    return false;
}

std::string LuaVM::PopErrorText()
{
    if (m_droppedErrors > 0) {
        const std::size_t dropped = m_droppedErrors;
        m_droppedErrors = 0;
        return DroppedNotice(dropped, " older errors were dropped)");
    }
    if (m_errors.empty())
        return "(no errors)";
    std::string text = TabsAsSpaces(m_errors.back());
    m_errors.pop_back();
    return text;
}

void LuaVM::Print(const std::string& text)
{
    // The output is a stream of text: every line end inside the text starts
    // a line of its own, as the end added after it does.
    const std::string written = TabsAsSpaces(text);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = written.find('\n', start);
        m_output.push_back(written.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    while (m_output.size() > kMaxLines) {
        m_output.pop_front();
        ++m_droppedOutput;
    }
}

std::string LuaVM::PopOutputLine()
{
    if (m_droppedOutput > 0) {
        const std::size_t dropped = m_droppedOutput;
        m_droppedOutput = 0;
        return DroppedNotice(dropped, " older lines were dropped)");
    }
    if (m_output.empty())
        return std::string();
    std::string line = std::move(m_output.front());
    m_output.pop_front();
    return line;
}

}  // namespace Opal
