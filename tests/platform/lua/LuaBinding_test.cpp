/*
 * Checks the Lua binding helpers against real Lua states, a fresh one for each test. Values are
 * made with the plain Lua API or a short script, go through the helpers and are read back, while
 * lua_gettop shows whether a helper left anything behind. Negative indexes count from the last
 * push, so the order of the calls matters.
 */
#include "platform/lua/LuaBinding.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

// Owns the Lua state. Declared first in a test, it is closed only after the references made later
// there are destroyed.
struct State {
    State() : L(luaL_newstate()) { luaL_openlibs(L); }
    ~State() { lua_close(L); }
    lua_State* L;
};

TEST(LuaBinding, ScriptErrorsComeBackAsTextOrExceptionWithoutLeavingTheStack)
{
    State s;
    std::string error;
    // Level 0 keeps Lua from putting the chunk name and line before the message, so the text is
    // exactly boom.
    ASSERT_TRUE(LuaBinding::LoadString(s.L, "error('boom', 0)", &error));
    EXPECT_FALSE(LuaBinding::ProtectedCall(s.L, 0, 0, &error));
    EXPECT_EQ(error, "boom");
    EXPECT_EQ(lua_gettop(s.L), 0);

    EXPECT_FALSE(LuaBinding::LoadString(s.L, "x = = 1", &error));
    EXPECT_NE(error.find("unexpected symbol"), std::string::npos) << error;
    EXPECT_EQ(lua_gettop(s.L), 0);

    ASSERT_TRUE(LuaBinding::LoadString(s.L, "error({})", &error));
    EXPECT_THROW(LuaBinding::CallOrThrow(s.L, 0, 0), LuaBinding::LuaException);
    EXPECT_EQ(lua_gettop(s.L), 0);
    // The stack is empty here, so there is no error value to turn into text.
    EXPECT_EQ(LuaBinding::ErrorText(s.L), "missing error");
}

TEST(LuaBinding, ReferencesCopyAndReleaseTheirValue)
{
    State s;
    ASSERT_EQ(luaL_dostring(s.L, "function f() return 7 end"), LUA_OK);
    lua_getglobal(s.L, "f");
    LuaBinding::LuaRef ref = LuaBinding::LuaRef::FromTop(s.L);
    EXPECT_TRUE(ref.IsFunction());
    LuaBinding::LuaRef copy = ref.Copy();
    // The copy must hold a reference of its own: releasing the original may not take the function
    // from it.
    ref.Reset();
    EXPECT_TRUE(ref.IsNil());
    ASSERT_TRUE(copy.IsFunction());
    copy.Push();
    ASSERT_TRUE(LuaBinding::ProtectedCall(s.L, 0, 1, nullptr));
    long long v = 0;
    EXPECT_TRUE(LuaBinding::ToInteger(s.L, -1, &v));
    EXPECT_EQ(v, 7);
    lua_pop(s.L, 1);

    lua_pushnil(s.L);
    LuaBinding::LuaRef nil = LuaBinding::LuaRef::FromTop(s.L);
    EXPECT_TRUE(nil.IsNil());
    EXPECT_TRUE(nil.Copy().IsNil());
    EXPECT_EQ(lua_gettop(s.L), 0);
}

TEST(LuaBinding, GlobalsPointersAndIntegers)
{
    State s;
    lua_pushinteger(s.L, 5);
    std::string error;
    ASSERT_TRUE(LuaBinding::RawSetGlobal(s.L, "five", &error));
    EXPECT_EQ(luaL_dostring(s.L, "assert(five == 5)"), LUA_OK);

    int object = 0;
    LuaBinding::PushPointer(s.L, &object, nullptr);
    EXPECT_EQ(LuaBinding::ToPointer(s.L, -1), &object);
    EXPECT_EQ(LuaBinding::ToPointer(s.L, -2), nullptr);
    lua_pushstring(s.L, "x");
    long long v = 0;
    EXPECT_FALSE(LuaBinding::ToInteger(s.L, -1, &v));
    lua_pushstring(s.L, "12");
    EXPECT_TRUE(LuaBinding::ToInteger(s.L, -1, &v));
    EXPECT_EQ(v, 12);
    lua_settop(s.L, 0);

    // A metatable registered under the class key is given to the userdata.
    static const char key = 0;
    lua_newtable(s.L);
    lua_pushliteral(s.L, "Thing");
    lua_setfield(s.L, -2, "__name");
    // The address of key, not its value, identifies the metatable; this call also pops the table.
    lua_rawsetp(s.L, LUA_REGISTRYINDEX, &key);
    LuaBinding::PushPointer(s.L, &object, &key);
    ASSERT_TRUE(lua_getmetatable(s.L, -1));
    lua_getfield(s.L, -1, "__name");
    EXPECT_STREQ(lua_tostring(s.L, -1), "Thing");
}

}  // namespace
