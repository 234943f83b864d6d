/*
 * Lets callbacks, plain C++ or Lua functions, act as mutators. A Lua function is wrapped by
 * keeping a copied reference and installing a script adapter as the callback with that reference
 * as its context, so Start and Update treat both kinds alike. The start callback can refuse the
 * run, the update callback's status decides whether it goes on, and the finish callback follows
 * when Update ends the run. The plain form passes the frame time to the update callback; the tween
 * form passes its progress and also ends when its time is up.
 */
#include "sources/opal/Animation/mutators/script/MutatorDelegate.h"

#include <cmath>

#include "engine/system/VeltraAssert.h"
#include "sources/opal/Animation/mutators/framework/MutatorFormula.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/shell/UpdateFrameScope.h"

extern "C" {
#include <lua.h>
}

namespace OpalAnimation {

// Its address, not its value, serves as the key when PushObject hands a display object to Lua.
const char kScriptDisplayObjectKey = 0;

namespace {

// Pushes the referenced function; false (nothing pushed) for nil or a value
// that is not a function.
bool PushFunction(const LuaBinding::LuaRef* function)
{
    if (function == nullptr || function->IsNil())
        return false;
    function->Push();
    if (lua_type(function->GetState(), -1) != LUA_TFUNCTION) {
        lua_pop(function->GetState(), 1);
        return false;
    }
    return true;
}

void PushObject(lua_State* state, DisplayObject* object)
{
    if (object == nullptr)
        lua_pushnil(state);
    else
        LuaBinding::PushPointer(state, object, &kScriptDisplayObjectKey);
}

// Calls the function with the object (and the value, when given); true with
// nresults results on the stack, false after logging the error.
bool CallScript(const LuaBinding::LuaRef* function, DisplayObject* object, const float* value, int nresults)
{
    lua_State* state = function->GetState();
    PushObject(state, object);
    if (value != nullptr)
        lua_pushnumber(state, *value);
    std::string error;
    if (LuaBinding::ProtectedCall(state, value != nullptr ? 2 : 1, nresults, &error))
        return true;
    Opal::LogPrintf("%s", error.c_str());
    return false;
}

// A missing function, a script error or a result that is not an integer ends the mutator, so a
// failing script is not called again every frame.
int ScriptUpdate(void* context, DisplayObject* object, float value)
{
    const auto* function = static_cast<const LuaBinding::LuaRef*>(context);
    if (!PushFunction(function))
        return kMutatorFinished;
    if (!CallScript(function, object, &value, 1))
        return kMutatorFinished;
    lua_State* state = function->GetState();
    long long result = kMutatorFinished;
    if (!LuaBinding::ToInteger(state, -1, &result)) {
        // Logged before the pop, because the type name is read from the value still on the stack.
        Opal::LogPrintf("mutDelegate: the update function answered %s instead of a number; the mutator ends",
                        lua_typename(state, lua_type(state, -1)));
        result = kMutatorFinished;
    }
    lua_pop(state, 1);
    return static_cast<int>(result);
}

// One result is requested and dropped. Lua fills in nil when the function returns nothing, so the
// single pop balances the stack.
void ScriptFinish(void* context, DisplayObject* object)
{
    const auto* function = static_cast<const LuaBinding::LuaRef*>(context);
    if (PushFunction(function) && CallScript(function, object, nullptr, 1))
        lua_pop(function->GetState(), 1);
}

bool ScriptStart(void* context, DisplayObject* object)
{
    const auto* function = static_cast<const LuaBinding::LuaRef*>(context);
    if (!PushFunction(function) || !CallScript(function, object, nullptr, 1))
        return false;
    // Lua truth applies: a script that returns nothing yields nil and so refuses the start, while
    // a returned 0 counts as true.
    const bool result = lua_toboolean(function->GetState(), -1) != 0;
    lua_pop(function->GetState(), 1);
    return result;
}

}  // namespace

MutatorDelegate::MutatorDelegate() : MutatorCommon(0, 0) {}

MutatorDelegate::MutatorDelegate(const MutatorDelegate& other)
    : MutatorCommon(other),
      onStart(other.onStart),
      startContext(other.startContext),
      onUpdate(other.onUpdate),
      updateContext(other.updateContext),
      onFinish(other.onFinish),
      finishContext(other.finishContext)
{
    // For Lua functions the contexts copied above point at references owned by `other`. Setting
    // the functions again gives this copy its own references, so it does not depend on how long
    // `other` lives.
    if (other.updateFunction)
        SetUpdateFunction(*other.updateFunction);
    if (other.finishFunction)
        SetFinishFunction(*other.finishFunction);
    if (other.startFunction)
        SetStartFunction(*other.startFunction);
}

void MutatorDelegate::SetStartFunction(const LuaBinding::LuaRef& function)
{
    // Replacing startFunction frees the old reference that startContext may still point at, so the
    // callback has to be set again right after.
    startFunction = std::make_unique<LuaBinding::LuaRef>(function.Copy());
    SetStartCallback(ScriptStart, startFunction.get());
}

void MutatorDelegate::SetUpdateFunction(const LuaBinding::LuaRef& function)
{
    updateFunction = std::make_unique<LuaBinding::LuaRef>(function.Copy());
    SetUpdateCallback(ScriptUpdate, updateFunction.get());
}

void MutatorDelegate::SetFinishFunction(const LuaBinding::LuaRef& function)
{
    finishFunction = std::make_unique<LuaBinding::LuaRef>(function.Copy());
    SetFinishCallback(ScriptFinish, finishFunction.get());
}

// The context is kept as a bare pointer, so its owner must keep it alive while this mutator or a
// copy of it can still run.
void MutatorDelegate::SetStartCallback(StartCallback callback, void* context)
{
    onStart = callback;
    startContext = context;
}

void MutatorDelegate::SetUpdateCallback(UpdateCallback callback, void* context)
{
    onUpdate = callback;
    updateContext = context;
}

void MutatorDelegate::SetFinishCallback(FinishCallback callback, void* context)
{
    onFinish = callback;
    finishContext = context;
}

bool MutatorDelegate::CallStart(DisplayObject* object) const
{
    return onStart == nullptr || onStart(startContext, object);
}

// There is no null check because both Start methods turn away a mutator without an update
// callback.
int MutatorDelegate::CallUpdate(DisplayObject* object, float value) const
{
    return onUpdate(updateContext, object, value);
}

void MutatorDelegate::CallFinish(DisplayObject* object) const
{
    if (onFinish != nullptr)
        onFinish(finishContext, object);
}

bool MutatorDelegate::Start()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "script mutators run on the update thread only");
    if (onUpdate == nullptr || !MutatorCommon::Start())
        return false;
    return CallStart(GetActingTarget());
}

int MutatorDelegate::Update(float dt)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "script mutators run on the update thread only");
    DisplayObject* object = GetActingTarget();
    const int status = CallUpdate(object, dt);
    if (status != kMutatorFinished)
        return status;
    CallFinish(object);
    return kMutatorFinished;
}

bool MutatorTweenDelegate::Start()
{
    if (target == nullptr || !HasUpdate())
        return false;
    time = timeText.empty() ? 0.0f : EvaluateMutatorFormula(timeText, target);
    // Times below 0.01, negative ones included, do not run as a tween: "0.005" calls the update
    // once with 1, the completed progress, and skips the start and finish callbacks.
    if (std::fabs(time) < 0.01f || time < 0.0f) {
        CallUpdate(target, 1.0f);
        return false;
    }
    if (!MutatorCommon::Start())
        return false;
    return CallStart(GetActingTarget());
}

int MutatorTweenDelegate::Update(float dt)
{
    elapsed = std::fmin(elapsed + dt, time);
    DisplayObject* object = GetActingTarget();
    const int status = CallUpdate(object, easing.IsSet() ? Ease(elapsed, 0.0f, 1.0f, time) : 0.0f);
    // The callback can end the tween early, and reaching time ends it whatever the callback
    // answers. With time 1, elapsed 0.9 and dt 0.25, elapsed is capped to 1 and this is the last
    // update.
    if (status == kMutatorFinished || elapsed >= time) {
        CallFinish(object);
        return kMutatorFinished;
    }
    return status;
}

void MutatorTweenDelegate::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    ReadMutatorAttributes(node, {{"time", &timeText}});
    MutatorCommon::ParseDOM(node, library);
}

// Callbacks are not written, so a tween read back needs its update function set again before Start
// will run it.
void MutatorTweenDelegate::WriteDOM(Opal::DOMWriter* writer) const
{
    if (writer == nullptr)
        return;
    writer->StartElement("tweenDelegate");
    writer->WriteAttribute("time", KString(timeText));
    WriteAttributes(writer);
    writer->StopElement();
}

}  // namespace OpalAnimation
