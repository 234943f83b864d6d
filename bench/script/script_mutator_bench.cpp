// Script and render mutators, per frame:
// - BM_DelegateMutators: 1,000 objects, each with one running "mutDelegate"
//   whose update function is a Lua function, stepped through their managers;
// - BM_BareLuaCalls: the same Lua function called 1,000 times through the
//   bare C API with the same arguments (a full userdata for the object and
//   the step) - the reference. Goal: at most 1.5x.
// - BM_ShaderMutators / BM_LightMutators: 1,000 running "mutShader" and
//   "mut3DLight" mutators; allocs_per_step after warm-up (goal zero).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/AllocationCount.h"
#include "platform/lua/LuaBinding.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/mutators/framework/MutatorCommon.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/Animation/mutators/render/Mutate3DLight.h"
#include "sources/opal/Animation/mutators/render/MutatorShader.h"
#include "sources/opal/Animation/mutators/script/MutatorDelegate.h"
#include "sources/opal/Animation/render/ShaderProgram.h"
#include "sources/opal/Animation/view3d/Lights3D.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/document/DOM.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

using OpalAnimation::DisplayObject;
constexpr int kObjects = 1000;
constexpr float kStep = 0.01f;
// The function changes a global, so each call has a visible effect, and it returns 0.
constexpr const char* kScript = "n = 0\nfunction upd(o, dt) n = n + dt; return 0 end\n";

// Owns one interpreter with the script already run, so upd can be fetched as a global straight
// after construction.
struct Lua {
    Lua() : L(luaL_newstate())
    {
        luaL_openlibs(L);
        luaL_dostring(L, kScript);
    }
    ~Lua() { lua_close(L); }
    lua_State* L;
};

void BM_DelegateMutators(benchmark::State& state)
{
    // Repeated in each benchmark that needs it, since a filter can run any of them alone.
    OpalAnimation::RegisterAnimationMutators();
    // Declared before the function reference and the objects: locals are destroyed in reverse
    // order, so those are gone when the state closes.
    Lua lua;
    lua_getglobal(lua.L, "upd");
    // Takes the value lua_getglobal has just pushed, so nothing may touch the stack between the
    // two lines. All the delegates share this one function.
    LuaBinding::LuaRef function = LuaBinding::LuaRef::FromTop(lua.L);
    std::vector<std::unique_ptr<DisplayObject>> objects;
    std::vector<OpalAnimation::MutatorManager*> managers;
    for (int i = 0; i < kObjects; ++i) {
        objects.push_back(std::make_unique<DisplayObject>());
        auto delegate = std::make_unique<OpalAnimation::MutatorDelegate>();
        delegate->SetUpdateFunction(function);
        objects.back()->AddMutator(std::move(delegate), false);
        // Borrowed pointers, usable while objects lives. Collecting them here keeps the lookup out
        // of the timed loop.
        managers.push_back(objects.back()->GetMutatorManager());
    }
    for (auto _ : state)
        for (auto* m : managers)
            m->Update(kStep);
    // The inverted rate is elapsed time divided by calls, in seconds: 2,000,000 calls in 0.2 s
    // give 1e-7, which is 100 ns.
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kObjects,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DelegateMutators)->Unit(benchmark::kMicrosecond);

void BM_BareLuaCalls(benchmark::State& state)
{
    Lua lua;
    lua_getglobal(lua.L, "upd");
    // luaL_ref pops the function and stores it in the registry, so the loop fetches it by integer
    // and pays for no search by name.
    const int ref = luaL_ref(lua.L, LUA_REGISTRYINDEX);
    std::vector<std::unique_ptr<DisplayObject>> objects;
    for (int i = 0; i < kObjects; ++i)
        objects.push_back(std::make_unique<DisplayObject>());
    long long sum = 0;
    for (auto _ : state)
        for (auto& o : objects) {
            // Pushes the function, then its two arguments. The userdata has room for two pointers,
            // of which the first is set to the object's address. A new one is made per call, so
            // Lua's allocation and garbage collection are part of the reference time.
            lua_rawgeti(lua.L, LUA_REGISTRYINDEX, ref);
            *static_cast<void**>(lua_newuserdata(lua.L, 2 * sizeof(void*))) = o.get();
            lua_pushnumber(lua.L, kStep);
            if (lua_pcall(lua.L, 2, 1, 0) == LUA_OK)
                sum += lua_tointeger(lua.L, -1);
            // lua_pcall removes the function and arguments and leaves one value, either the result
            // or an error message, so a single pop balances the stack both ways.
            lua_pop(lua.L, 1);
        }
    benchmark::DoNotOptimize(sum);
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kObjects,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareLuaCalls)->Unit(benchmark::kMicrosecond);

// The first element of a small XML text.
struct Element {
    explicit Element(const std::string& xml)
        : doc(Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), Opal::DOMDOC_XML))
    {
        const Opal::DOMNodeIterator root = doc->GetRoot();
        // Skips text, comments and other nodes before the first element. If there is none, node
        // stays default-constructed.
        for (const Opal::DOMNodeIterator& e : Opal::Children(root))
            if (e.GetType() == Opal::DOMNODE_ELEMENT) {
                node = e;
                break;
            }
    }
    // Kept beside node so that the document lives as long as the iterator into it.
    std::unique_ptr<Opal::DOMDoc> doc;
    Opal::DOMNodeIterator node;
};

// Builds a mutator from XML as a document would, during set-up, so parsing is not timed.
template <class T>
std::unique_ptr<T> Parsed(const Element& element)
{
    auto m = std::make_unique<T>();
    m->ParseDOM(element.node, nullptr);
    return m;
}

// Calls make once per object, so each gets a mutator of its own. The objects stay with the caller
// and must outlive the run, because the loop works through their managers.
template <class Make>
void RunMutators(benchmark::State& state, std::vector<std::unique_ptr<DisplayObject>>& objects, Make make)
{
    OpalAnimation::RegisterAnimationMutators();
    std::vector<OpalAnimation::MutatorManager*> managers;
    for (auto& o : objects) {
        o->AddMutator(make(), false);
        managers.push_back(o->GetMutatorManager());
    }
    // Five untimed steps let first-use allocations happen before the count is read.
    for (int k = 0; k < 5; ++k)
        for (auto* m : managers)
            m->Update(kStep);
    const long before = AllocationCount();
    for (auto _ : state)
        for (auto* m : managers)
            m->Update(kStep);
    // One step updates all the objects, so a value of 1,000 would mean one allocation per mutator.
    state.counters["allocs_per_step"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
}

// A shader object that takes every uniform without a device.
class QuietShader : public OpalAnimation::ShaderProgram {
public:
    // Ignores the uniform's name and stores the value. Only the float setter is replaced, which is
    // why the benchmark's mutator has the type set:float.
    void SetUniformFloat(const char*, float value) override { last = value; }
    float last = 0.0f;
};

void BM_ShaderMutators(benchmark::State& state)
{
    std::vector<std::unique_ptr<DisplayObject>> objects;
    for (int i = 0; i < kObjects; ++i)
        objects.push_back(std::make_unique<QuietShader>());
    // Parsed once and captured by reference. The long time matters: mutators that ended during the
    // loop would leave idle managers to measure.
    const Element element("<mutShader type='set:float' uniform='u' start='0' end='1' time='1000000'/>");
    RunMutators(state, objects, [&] { return Parsed<OpalAnimation::MutatorShader>(element); });
}
BENCHMARK(BM_ShaderMutators)->Unit(benchmark::kMicrosecond);

void BM_LightMutators(benchmark::State& state)
{
    const Element lights("<Lights3D><Lights><PointLight name='lamp' mode='pixel'/></Lights></Lights3D>");
    std::vector<std::unique_ptr<DisplayObject>> objects;
    // The same parsed node is read 1,000 times, giving each object its own light.
    for (int i = 0; i < kObjects; ++i)
        objects.push_back(OpalAnimation::ReadDisplayObject(lights.node, nullptr));
    // The name has to match the PointLight above, as it is how the mutator refers to its light.
    const Element element("<mut3DLight name='lamp' property='x' value='10' time='1000000'/>");
    RunMutators(state, objects, [&] { return Parsed<OpalAnimation::Mutate3DLight>(element); });
}
BENCHMARK(BM_LightMutators)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
