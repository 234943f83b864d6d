#pragma once

// "mutDelegate" and "tweenDelegate": mutators that hand their start, every
// update and their end to functions outside the animation system, normally
// script functions of a Lua state bound through SetStartFunction,
// SetUpdateFunction and SetFinishFunction (a host's script binding calls
// them; the engine itself binds none, so a delegate read from a document has
// no functions and is dropped at its first start).
//
// "mutDelegate": the update function answers a MutatorResult (0 running,
// 2 running and blocking the rest of the list, 1 done; the finish function
// then runs once). "tweenDelegate" runs for `time` seconds and hands the
// update function the eased fraction of that time; a time below 0.01 calls
// it once with 1.0 and ends at start.
//
// A script function that raises an error is logged (one line, its text) and
// counts as done; one that answers something other than a number is logged
// and counts as done too. The script state is borrowed: it must outlive
// every mutator that refers to it. Update thread only.

#include <memory>
#include <string>

#include "platform/lua/LuaBinding.h"
#include "sources/opal/Animation/mutators/framework/MutatorCommon.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

namespace OpalAnimation {

// The class key under which a host may register a metatable for display
// objects handed to script functions (a light userdata key in the registry).
extern const char kScriptDisplayObjectKey;

class MutatorDelegate : public MutatorCommon {
public:
    using StartCallback = bool (*)(void* context, DisplayObject* object);
    using UpdateCallback = int (*)(void* context, DisplayObject* object, float value);
    using FinishCallback = void (*)(void* context, DisplayObject* object);

    MutatorDelegate();
    // Base fields and callback slots; references of its own to the same
    // script functions.
    MutatorDelegate(const MutatorDelegate& other);
    ~MutatorDelegate() override = default;

    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<MutatorDelegate>(*this); }
    bool Start() override;
    int Update(float dt) override;
    KString GetTypeName() const override { return "mutDelegate"; }

    // Each keeps its own reference to the function (a nil reference stays
    // nil) and points its callback at the script call.
    void SetStartFunction(const LuaBinding::LuaRef& function);
    void SetUpdateFunction(const LuaBinding::LuaRef& function);
    void SetFinishFunction(const LuaBinding::LuaRef& function);
    // Plain callbacks, for hosts without scripts.
    void SetStartCallback(StartCallback callback, void* context);
    void SetUpdateCallback(UpdateCallback callback, void* context);
    void SetFinishCallback(FinishCallback callback, void* context);

protected:
    bool CallStart(DisplayObject* object) const;
    int CallUpdate(DisplayObject* object, float value) const;
    void CallFinish(DisplayObject* object) const;
    bool HasUpdate() const { return onUpdate != nullptr; }

private:
    StartCallback onStart = nullptr;
    void* startContext = nullptr;
    UpdateCallback onUpdate = nullptr;
    void* updateContext = nullptr;
    FinishCallback onFinish = nullptr;
    void* finishContext = nullptr;
    // Owned references; a callback's context points at its reference.
    std::unique_ptr<LuaBinding::LuaRef> updateFunction;
    std::unique_ptr<LuaBinding::LuaRef> finishFunction;
    std::unique_ptr<LuaBinding::LuaRef> startFunction;
};

// Documents create MutatorDelegate by the name "mutDelegate".
static const OpalAnimation::CMutatorConcreteCreator<MutatorDelegate> kMutatorDelegateMutatorCreator("mutDelegate");

class MutatorTweenDelegate : public MutatorDelegate {
public:
    MutatorTweenDelegate() = default;
    MutatorTweenDelegate(const MutatorTweenDelegate&) = default;

    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<MutatorTweenDelegate>(*this); }
    bool Start() override;
    int Update(float dt) override;
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer) const override;
    KString GetTypeName() const override { return "tweenDelegate"; }

    float GetTime() const { return time; }

private:
    float time = 0.0f;
    std::string timeText;
};

// Documents create MutatorTweenDelegate by the name "tweenDelegate".
static const OpalAnimation::CMutatorConcreteCreator<MutatorTweenDelegate> kMutatorTweenDelegateMutatorCreator(
    "tweenDelegate");

}  // namespace OpalAnimation
