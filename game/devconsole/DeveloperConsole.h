#pragma once

// The script console of a developer build: a Lua state with the base, table,
// string and math libraries (no file, operating-system or module access), a
// script host capturing print, and an active "LuaConsole" on top of the
// widget tree, opened and closed with F6. Only lines typed into it run:
// nothing loads script text from a data pack or the network. The game makes
// one in developer mode only (config.xml: developer="true").

#include <memory>

struct lua_State;

namespace Opal {
class Font;
class LuaConsoleWidget;
class LuaVM;
class WidgetManager;
template <class T>
class SharedItem;
}  // namespace Opal

class DeveloperConsole {
public:
    // Adds the console to the manager (which owns it from then on) with the
    // font for its lines; none gives a console without text.
    DeveloperConsole(Opal::WidgetManager& manager, const Opal::SharedItem<Opal::Font>& font);
    DeveloperConsole(const DeveloperConsole&) = delete;
    DeveloperConsole& operator=(const DeveloperConsole&) = delete;
    // Takes the console back from the manager and deletes it, then closes the
    // state.
    ~DeveloperConsole();

    Opal::LuaConsoleWidget* GetConsole() const { return m_console; }
    Opal::LuaVM* GetVM() const { return m_vm.get(); }

private:
    lua_State* m_state = nullptr;
    std::unique_ptr<Opal::LuaVM> m_vm;
    Opal::WidgetManager* m_manager;
    Opal::LuaConsoleWidget* m_console = nullptr;  // owned by the manager until the destructor takes it back
};
