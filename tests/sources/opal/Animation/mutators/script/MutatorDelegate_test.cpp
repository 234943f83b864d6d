/*
 * Drives mutators whose steps are Lua functions. A test defines its functions and counters as Lua
 * globals, builds a delegate from XML, attaches the functions, adds it to the object and steps
 * time, then reads the counters back from Lua. The number the update function returns steers the
 * list: 0 keeps the mutator going, 1 ends it, and 2 keeps it while holding back those after it.
 */
#include "sources/opal/Animation/mutators/script/MutatorDelegate.h"

#include <gtest/gtest.h>

#include "tests/sources/opal/Animation/mutators/framework/MutatorTimeline.h"
#include "tests/support/log/LogCapture.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

using namespace OpalAnimation;

namespace {

class DelegateTest : public mutator_test::MutatorTimeline {
protected:
    void SetUp() override
    {
        MutatorTimeline::SetUp();
        L = luaL_newstate();
        luaL_openlibs(L);
    }
    void TearDown() override
    {
        // The delegates hold references into this Lua state, so they have to go before lua_close;
        // the object itself is destroyed only later, with the fixture.
        object.GetMutatorManager()->Clear();
        lua_close(L);
    }
    // A failed ASSERT leaves only this helper, so the calling test goes on. The error text is on
    // top of the Lua stack, where the message picks it up.
    void Run(const char* code) { ASSERT_EQ(luaL_dostring(L, code), LUA_OK) << lua_tostring(L, -1); }
    LuaBinding::LuaRef Global(const char* name)
    {
        lua_getglobal(L, name);
        return LuaBinding::LuaRef::FromTop(L);
    }
    long long Number(const char* name)
    {
        lua_getglobal(L, name);
        // A missing global also reads as 0, so a mistyped name looks like a counter that did not
        // move.
        const long long v = lua_tointeger(L, -1);
        lua_pop(L, 1);
        return v;
    }
    // A delegate of the type read from `xml` with the named global functions.
    std::unique_ptr<Mutator> Delegate(const std::string& xml, const char* update, const char* finish = nullptr,
                                      const char* start = nullptr)
    {
        std::unique_ptr<Mutator> m = Parse(xml);
        // The cast is unchecked, so the XML must name a type derived from MutatorDelegate.
        auto* d = static_cast<MutatorDelegate*>(m.get());
        d->SetUpdateFunction(Global(update));
        if (finish)
            d->SetFinishFunction(Global(finish));
        if (start)
            d->SetStartFunction(Global(start));
        return m;
    }

    lua_State* L = nullptr;
};

TEST_F(DelegateTest, UpdateResultsDriveTheListAndFinishRunsOnce)
{
    // upd answers 2, 2 and then 1. The first two steps do not reach other; the third ends upd,
    // runs fin and lets other run in the same step, and the fourth finds upd gone.
    Run("n = 0; finished = 0; after = 0\n"
        "function upd(o, dt) n = n + 1; if n < 3 then return 2 end return 1 end\n"
        "function fin(o) finished = finished + 1 end\n"
        "function other(o, dt) after = after + 1; return 0 end");
    object.AddMutator(Delegate("<mutDelegate/>", "upd", "fin"), false);
    object.AddMutator(Delegate("<mutDelegate/>", "other"), false);
    object.Update(kStep);
    object.Update(kStep);
    EXPECT_EQ(Number("after"), 0);  // 2 blocks the rest of the list
    object.Update(kStep);
    EXPECT_EQ(Number("finished"), 1);
    EXPECT_EQ(Number("after"), 1);
    object.Update(kStep);
    EXPECT_EQ(Number("n"), 3);
    EXPECT_EQ(Number("finished"), 1);
}

TEST_F(DelegateTest, BadResultsAndErrorsEndTheMutatorWithOneLogLine)
{
    struct Case {
        const char* body;
        const char* logged;
    };
    const Case cases[] = {
        {"return", "answered nil instead of a number"},
        {"return 'x'", "answered string instead of a number"},
        {"error('kaput')", "kaput"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        testsupport::LogCapture log;
        // All cases share one Lua state and object, so each defines the functions anew and sets
        // finished back to 0.
        Run((std::string("finished = 0; function upd(o, dt) ") + c.body +
             " end; function fin(o) finished = finished + 1 end")
                .c_str());
        object.AddMutator(Delegate("<mutDelegate/>", "upd", "fin"), false);
        object.Update(kStep);
        // A second step would double the log line or the finish call if the failed mutator were
        // still in the list.
        object.Update(kStep);
        EXPECT_EQ(object.GetMutatorManager()->GetCount(), 0);
        EXPECT_EQ(Number("finished"), 1);
        EXPECT_EQ(log.count(c.logged), 1);
    }
}

TEST_F(DelegateTest, ADelegateReadFromADocumentIsDroppedAtStart)
{
    Add("<mutDelegate/>");
    Add("<tweenDelegate time='1'/>");
    EXPECT_EQ(object.GetMutatorManager()->GetCount(), 0);
}

TEST_F(DelegateTest, AStartFunctionAnsweringFalseDropsTheMutator)
{
    Run("calls = 0; function upd(o, dt) calls = calls + 1; return 0 end; function no(o) return false end");
    object.AddMutator(Delegate("<mutDelegate/>", "upd", nullptr, "no"), false);
    object.Update(kStep);
    EXPECT_EQ(Number("calls"), 0);
    EXPECT_EQ(object.GetMutatorManager()->GetCount(), 0);
}

TEST_F(DelegateTest, TweenHandsTheEasedFractionAndFinishesAtItsEnd)
{
    Run("values = {}; finished = 0\n"
        "function upd(o, v) values[#values + 1] = v; return 0 end\n"
        "function fin(o) finished = finished + 1 end");
    object.AddMutator(Delegate("<tweenDelegate time='1'/>", "upd", "fin"), false);
    for (int i = 0; i < 6; ++i)
        object.Update(kStep);
    Run("joined = table.concat(values, ',')");
    lua_getglobal(L, "joined");
    // The text belongs to Lua and is sure to stay valid only while its value is on the stack, so
    // the pop comes after the comparison.
    EXPECT_STREQ(lua_tostring(L, -1), "0.25,0.5,0.75,1");
    lua_pop(L, 1);
    EXPECT_EQ(Number("finished"), 1);
}

TEST_F(DelegateTest, TweenOfTimeZeroCallsOnceWithOneOnItsOwnObject)
{
    Run("seen = 0; value = 0; finished = 0\n"
        "function upd(o, v) seen = (o ~= nil) and 1 or 0; value = v; return 0 end\n"
        "function fin(o) finished = 1 end");
    object.AddMutator(Delegate("<tweenDelegate time='0' target='nobody'/>", "upd", "fin"), false);
    // Update has not been called: the single call with 1 was made while the mutator was being
    // added, and fin is left out on this path.
    EXPECT_EQ(Number("seen"), 1);
    EXPECT_EQ(Number("value"), 1);
    EXPECT_EQ(Number("finished"), 0);
    EXPECT_EQ(object.GetMutatorManager()->GetCount(), 0);
}

TEST_F(DelegateTest, ACloneKeepsWorkingAfterItsSourceIsDeleted)
{
    Run("calls = 0; function upd(o, v) calls = calls + 1; return 1 end");
    std::unique_ptr<Mutator> source = Delegate("<mutDelegate/>", "upd");
    std::unique_ptr<Mutator> clone = source->Clone();
    source.reset();
    // The global upd keeps the function itself alive through the collection; what must survive is
    // the clone's own reference after the source is gone.
    lua_gc(L, LUA_GCCOLLECT, 0);
    object.AddMutator(std::move(clone), false);
    object.Update(kStep);
    EXPECT_EQ(Number("calls"), 1);
}

}  // namespace
