/*
 * Moves values, pointers and errors between C++ and a Lua state through its stack and registry.
 * Script code runs through ProtectedCall, which RawSetGlobal and CallOrThrow build on; on failure
 * it turns the error value into text and pops it. LuaRef keeps a value alive in a registry slot
 * that it gives back once, on Reset or destruction.
 */
#include "platform/lua/LuaBinding.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace LuaBinding {

namespace {

// Lua owns this block and frees it without running a C++ destructor, so the fields must stay plain
// data.
struct PointerBox {
    void* pointer;
    const void* classKey;
};

// The values a protected helper needs; trivially destructible, since the
// helper may leave by a long jump.
struct RawSetArgs {
    const char* name;
};

// Runs with the value to store at index 1 (moved there by the caller).
int RawSetInGlobals(lua_State* state)
{
    // Points at a struct on RawSetGlobal's C++ stack; it is still alive because the closure runs
    // before that function returns.
    const auto* args = static_cast<const RawSetArgs*>(lua_touserdata(state, lua_upvalueindex(1)));
    lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushstring(state, args->name);
    lua_pushvalue(state, 1);
    // The stack is now value, globals, name, value, so -3 is the globals table. A raw set bypasses
    // any __newindex metamethod.
    lua_rawset(state, -3);
    return 0;
}

}  // namespace

std::string ErrorText(lua_State* state)
{
    if (lua_gettop(state) == 0)
        return "missing error";
    const int type = lua_type(state, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        // Passing the length keeps text that contains zero bytes whole.
        return std::string(text, length);
    }
    return std::string("(error value of type ") + lua_typename(state, type) + ")";
}

LuaRef LuaRef::FromTop(lua_State* state)
{
    LuaRef ref;
    ref.m_state = state;
    // luaL_ref pops the value; for nil it takes no slot and returns LUA_REFNIL.
    ref.m_ref = luaL_ref(state, LUA_REGISTRYINDEX);
    return ref;
}

LuaRef LuaRef::Copy() const
{
    if (m_state == nullptr)
        return LuaRef();
    // Registering the value again gives the copy its own slot, so either reference can be released
    // first.
    Push();
    return FromTop(m_state);
}

LuaRef::LuaRef(LuaRef&& other) noexcept : m_state(other.m_state), m_ref(other.m_ref)
{
    // Without this the source's destructor would release the slot a second time.
    other.m_state = nullptr;
    other.m_ref = LUA_REFNIL;
}

LuaRef& LuaRef::operator=(LuaRef&& other) noexcept
{
    if (this != &other) {
        Reset();
        m_state = other.m_state;
        m_ref = other.m_ref;
        other.m_state = nullptr;
        other.m_ref = LUA_REFNIL;
    }
    return *this;
}

LuaRef::~LuaRef()
{
    Reset();
}

void LuaRef::Reset()
{
    // luaL_unref ignores negative references, so a held nil needs no special case.
    if (m_state != nullptr)
        luaL_unref(m_state, LUA_REGISTRYINDEX, m_ref);
    m_state = nullptr;
    m_ref = LUA_REFNIL;
}

bool LuaRef::IsNil() const
{
    return m_state == nullptr || m_ref == LUA_REFNIL;
}

bool LuaRef::IsFunction() const
{
    if (IsNil())
        return false;
    Push();
    const bool function = lua_type(m_state, -1) == LUA_TFUNCTION;
    lua_pop(m_state, 1);
    return function;
}

void LuaRef::Push() const
{
    // A nil held with a state pushes nil, but a reference without a state pushes nothing.
    if (m_state != nullptr)
        lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_ref);
}

void PushGlobalTable(lua_State* state)
{
    lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
}

bool RawSetGlobal(lua_State* state, const char* name, std::string* error)
{
    RawSetArgs args{name};
    // The value goes below the helper: helper, then value as its argument.
    lua_pushlightuserdata(state, &args);
    lua_pushcclosure(state, RawSetInGlobals, 1);
    // Turns value, helper into helper, value: the order a call expects.
    lua_insert(state, -2);
    return ProtectedCall(state, 1, 0, error);
}

void PushPointer(lua_State* state, void* pointer, const void* classKey)
{
    auto* box = static_cast<PointerBox*>(lua_newuserdata(state, sizeof(PointerBox)));
    box->pointer = pointer;
    box->classKey = classKey;
    if (classKey == nullptr)
        return;
    lua_rawgetp(state, LUA_REGISTRYINDEX, classKey);
    if (lua_istable(state, -1))
        lua_setmetatable(state, -2);
    else
        lua_pop(state, 1);
}

void* ToPointer(lua_State* state, int index)
{
    // A full userdata is accepted only if its byte size matches a PointerBox; light userdata has
    // another type and gives null.
    if (lua_type(state, index) != LUA_TUSERDATA || lua_rawlen(state, index) != sizeof(PointerBox))
        return nullptr;
    return static_cast<PointerBox*>(lua_touserdata(state, index))->pointer;
}

bool ProtectedCall(lua_State* state, int nargs, int nresults, std::string* error)
{
    if (lua_pcall(state, nargs, nresults, 0) == LUA_OK)
        return true;
    // The text is copied before the pop, after which Lua may collect the string.
    if (error != nullptr)
        *error = ErrorText(state);
    lua_pop(state, 1);
    return false;
}

void CallOrThrow(lua_State* state, int nargs, int nresults)
{
    std::string error;
    if (!ProtectedCall(state, nargs, nresults, &error))
        throw LuaException(error);
}

bool LoadString(lua_State* state, const std::string& code, std::string* error)
{
    // The script text doubles as the chunk name shown in error messages. On success the compiled
    // function stays on the stack, not yet run.
    if (luaL_loadbuffer(state, code.data(), code.size(), code.c_str()) == LUA_OK)
        return true;
    if (error != nullptr)
        *error = ErrorText(state);
    lua_pop(state, 1);
    return false;
}

bool ToInteger(lua_State* state, int index, long long* value)
{
    int isNumber = 0;
    // Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2.
    const lua_Number number = lua_tonumberx(state, index, &isNumber);
    if (!isNumber)
        return false;
    *value = static_cast<long long>(number);
    return true;
}

}  // namespace LuaBinding
