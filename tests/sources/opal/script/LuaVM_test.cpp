/*
 * Runs small chunks through Opal::LuaVM and reads back what it gathered, printed lines through
 * PopOutputLine and failures through PopErrorText, both oldest first. RunString returns false when
 * a chunk does not compile or raises an error, and the text then waits in the error queue. The Lua
 * state belongs to the test, and one state can serve two VMs.
 */
#include "sources/opal/script/LuaVM.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

// Declared ahead of any VM that uses it, so it is destroyed last and the state is still open while
// the VM goes away.
struct State {
    State() : L(luaL_newstate()) { luaL_openlibs(L); }
    ~State() { lua_close(L); }
    lua_State* L;
};

TEST(LuaVM, PrintJoinsItsArgumentsOnOneLineWithTabsAsSpaces)
{
    State s;
    Opal::LuaVM vm(s.L, true);
    EXPECT_TRUE(vm.RunString("print('a', 1, nil)"));
    EXPECT_TRUE(vm.RunString("print()"));
    EXPECT_TRUE(vm.RunString("print('after')"));
    EXPECT_EQ(vm.PopOutputLine(), "a    1    nil");
    EXPECT_EQ(vm.PopOutputLine(), "");  // the empty line reads as nothing waiting
    EXPECT_EQ(vm.PopOutputLine(), "after");
    EXPECT_EQ(vm.PopOutputLine(), "");
    EXPECT_FALSE(vm.HasErrors());
    // Running chunks and popping their lines leaves nothing behind on the Lua stack.
    EXPECT_EQ(lua_gettop(s.L), 0);
}

TEST(LuaVM, PrintedLineEndsSplitTheOutputIntoLines)
{
    State s;
    Opal::LuaVM vm(s.L, true);
    EXPECT_TRUE(vm.RunString("print('a\\nb')"));
    EXPECT_TRUE(vm.RunString("print('c\\n')"));
    EXPECT_TRUE(vm.RunString("print('d')"));
    EXPECT_EQ(vm.PopOutputLine(), "a");
    EXPECT_EQ(vm.PopOutputLine(), "b");
    EXPECT_EQ(vm.PopOutputLine(), "c");
    EXPECT_EQ(vm.PopOutputLine(), "");  // the text's own line end ends an empty line
    EXPECT_EQ(vm.PopOutputLine(), "d");
    EXPECT_EQ(vm.PopOutputLine(), "");
}

TEST(LuaVM, ErrorsAreReadOldestFirst)
{
    State s;
    Opal::LuaVM vm(s.L, false);
    EXPECT_EQ(vm.PopErrorText(), "(no errors)");
    EXPECT_FALSE(vm.RunString("x = = 1"));
    // Level 0 keeps Lua from putting the chunk name and line number before the message, so the
    // whole text can be compared. The tab comes back as four spaces.
    EXPECT_FALSE(vm.RunString("error('second\\tpart', 0)"));
    EXPECT_FALSE(vm.RunString("error({})"));
    ASSERT_TRUE(vm.HasErrors());
    EXPECT_NE(vm.PopErrorText().find("unexpected symbol"), std::string::npos);
    EXPECT_EQ(vm.PopErrorText(), "second    part");
    EXPECT_EQ(vm.PopErrorText(), "(error value of type table)");
    EXPECT_FALSE(vm.HasErrors());
    // A bad argument to opal_print is an ordinary error of the chunk.
    Opal::LuaVM capture(s.L, true);
    EXPECT_FALSE(capture.RunString("opal_print({})"));
    EXPECT_NE(capture.PopErrorText().find("string expected"), std::string::npos);
}

TEST(LuaVM, WithoutAStateEveryChunkRunsAndNothingHappens)
{
    Opal::LuaVM vm(nullptr, true);
    EXPECT_TRUE(vm.RunString("this is not lua"));
    EXPECT_FALSE(vm.HasErrors());
    EXPECT_EQ(vm.PopOutputLine(), "");
}

TEST(LuaVM, ASecondVmTakesOverPrintWithoutRedirectingAgain)
{
    State s;
    Opal::LuaVM first(s.L, true);
    Opal::LuaVM second(s.L, true);
    // Output goes to the VM that runs the chunk, even though the second VM was made later on the
    // same state.
    EXPECT_TRUE(first.RunString("print('one')"));
    EXPECT_TRUE(second.RunString("redirections = (_print ~= nil) and 1 or 0; print('two')"));
    EXPECT_EQ(first.PopOutputLine(), "one");
    EXPECT_EQ(first.PopOutputLine(), "");
    EXPECT_EQ(second.PopOutputLine(), "two");
    // _print still holds the original print, not the redirected one.
    EXPECT_TRUE(second.RunString("assert(_print ~= print)"));
}

TEST(LuaVM, OutputAndErrorsAreCappedWithANote)
{
    State s;
    Opal::LuaVM vm(s.L, true);
    const std::size_t extra = 5;
    // With kMaxLines + 5 numbers printed, 1 to 5 fall out, so after the note the first line left
    // is 6.
    EXPECT_TRUE(vm.RunString("for i = 1, " + std::to_string(Opal::LuaVM::kMaxLines + extra) + " do print(i) end"));
    EXPECT_EQ(vm.PopOutputLine(), "(5 older lines were dropped)");
    EXPECT_EQ(vm.PopOutputLine(), "6");
    // Errors are numbered from 0, so two too many push out e0 and e1 and leave e2 as the oldest.
    for (std::size_t i = 0; i < Opal::LuaVM::kMaxLines + 2; ++i)
        EXPECT_FALSE(vm.RunString("error('e" + std::to_string(i) + "', 0)"));
    EXPECT_EQ(vm.PopErrorText(), "(2 older errors were dropped)");
    EXPECT_EQ(vm.PopErrorText(), "e2");
}

}  // namespace
