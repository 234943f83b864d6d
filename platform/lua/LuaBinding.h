#pragma once

// Our small binding over the Lua 5.2 C API: what the script host and the
// script mutators need, and nothing more. Lua reports errors by a long jump;
// every call here that can raise one runs inside a protected call, so a
// script error never jumps across a C++ frame: it comes back as a false
// result with the error's text, or as a LuaException for callers that prefer
// one. The state is never touched from two threads at once (the caller's
// rule: scripts run on the thread that updates the display objects).

#include <stdexcept>
#include <string>

struct lua_State;

namespace LuaBinding {

// A script error as an exception.
class LuaException : public std::runtime_error {
public:
    explicit LuaException(const std::string& text) : std::runtime_error(text) {}
};

// The text of the error value on top of the stack (left there): a string or
// a number as text; "missing error" on an empty stack; a fixed text for any
// other value (a table given to error() has no text).
std::string ErrorText(lua_State* state);

// A counted reference to one script value in the state's registry
// (luaL_ref). Nil is held as LUA_REFNIL. Moving hands the reference over;
// the destructor releases it. The state must outlive the reference.
class LuaRef {
public:
    LuaRef() = default;
    // Takes the value on top of the stack (and pops it).
    static LuaRef FromTop(lua_State* state);
    // A new reference to the same value (nil stays nil).
    LuaRef Copy() const;
    LuaRef(LuaRef&& other) noexcept;
    LuaRef& operator=(LuaRef&& other) noexcept;
    LuaRef(const LuaRef&) = delete;
    LuaRef& operator=(const LuaRef&) = delete;
    ~LuaRef();

    lua_State* GetState() const { return m_state; }
    bool IsNil() const;
    bool IsFunction() const;
    // Pushes the referenced value (nil for an empty reference).
    void Push() const;
    void Reset();

private:
    lua_State* m_state = nullptr;
    int m_ref = -1;  // LUA_REFNIL
};

// Pushes the global table ("_G").
void PushGlobalTable(lua_State* state);
// Pops the value on top and stores it in the global table under the name with
// a raw set. False, with the error text, when the state runs out of memory.
[[nodiscard]] bool RawSetGlobal(lua_State* state, const char* name, std::string* error);
// Pushes a full userdata of two words: the pointer and the class key. When
// the registry holds a metatable under the class key (a light userdata key),
// the userdata gets it; none is ever registered by the engine itself.
void PushPointer(lua_State* state, void* pointer, const void* classKey);
// The pointer a PushPointer userdata at the index holds; none for other values.
void* ToPointer(lua_State* state, int index);

// Calls the function below its nargs arguments on the stack in protected
// mode. True: its nresults results are on the stack. False: the error value
// was popped and its text is in *error (when given).
[[nodiscard]] bool ProtectedCall(lua_State* state, int nargs, int nresults, std::string* error);
// The same, with a LuaException for an error.
void CallOrThrow(lua_State* state, int nargs, int nresults);
// Loads a chunk of script text; false with the parser's message.
[[nodiscard]] bool LoadString(lua_State* state, const std::string& code, std::string* error);

// Reads the value at the index as an integer without raising: false for a
// value that is not a number (nor a string that reads as one).
bool ToInteger(lua_State* state, int index, long long* value);

}  // namespace LuaBinding
