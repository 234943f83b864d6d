#include "game/devconsole/DeveloperConsole.h"

#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/script/LuaVM.h"
#include "sources/opal/scriptconsole/LuaConsoleWidget.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

// The libraries a console line may use; io, os, package and debug stay shut.
void OpenSafeLibraries(lua_State* state)
{
    static const luaL_Reg kLibraries[] = {
        {"_G", luaopen_base},
        {LUA_TABLIBNAME, luaopen_table},
        {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math},
    };
    for (const luaL_Reg& library : kLibraries) {
        luaL_requiref(state, library.name, library.func, 1);
        lua_pop(state, 1);
    }
    // The base library can still read files: dofile and loadfile go too.
    lua_pushnil(state);
    lua_setglobal(state, "dofile");
    lua_pushnil(state);
    lua_setglobal(state, "loadfile");
}

}  // namespace

DeveloperConsole::DeveloperConsole(Opal::WidgetManager& manager, const Opal::SharedItem<Opal::Font>& font)
    : m_manager(&manager)
{
    m_state = luaL_newstate();
    if (m_state != nullptr)
        OpenSafeLibraries(m_state);
    m_vm = std::make_unique<Opal::LuaVM>(m_state, true);
    auto console = std::make_unique<Opal::LuaConsoleWidget>(m_vm.get());
    m_console = console.get();
    // Above every screen, whenever it is added.
    m_console->SetZOrder(1000000);
    manager.AddChild(std::move(console));
    if (Opal::EditWidget* edit = m_console->GetEditBox())
        edit->SetFont(font);
    m_console->SetActive(true);
}

DeveloperConsole::~DeveloperConsole()
{
    // The manager hands the console back and it is deleted here, or by the
    // manager once a walk of its children ends: until then it runs nothing
    // in the state closed below.
    if (m_console != nullptr && m_manager != nullptr) {
        m_console->SetVM(nullptr);
        m_manager->TakeChild(m_console);
    }
    m_vm.reset();
    if (m_state != nullptr)
        lua_close(m_state);
}
