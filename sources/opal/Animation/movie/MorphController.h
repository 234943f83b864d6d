#pragma once

// The engine of the second movie format. A controller never touches display
// objects: each Update produces a property-change map that the clip applies
// to its named targets. Controllers stack: a blend controller mixes the
// outputs of two controllers, a pose controller mixes a pose into the output
// of the controller beneath it. Every controller belongs to its clip's pool;
// the pointers between them are not owned.
//
// Links: a controller that is an input of another has that one as its owner.
// Stop detaches a controller from its owner, so a stopped controller (which
// the pool may hand out again) is never still an input of a running one: a
// reused controller can never end up beneath itself.
//
// A blend that has faded in its second input stops the controller it faded
// from, with everything beneath it, so repeated cross-fades reuse the same
// few controllers instead of growing the pool.

#include "sources/opal/Animation/movie/KeyFramePropertyMap.h"
#include "sources/opal/Animation/movie/Pose.h"
#include "sources/opal/Animation/movie/Scene.h"
#include "sources/opal/Animation/tweener/EasingFuncWrapper.h"

namespace OpalAnimation {

class MovieClip2;

class IMorphController {
public:
    IMorphController() = default;
    IMorphController(const IMorphController&) = delete;
    IMorphController& operator=(const IMorphController&) = delete;
    virtual ~IMorphController() { output.clear(); }

    // The map valid until this controller's next update (or the output of
    // the controller that took this one's place).
    virtual KeyFramePropertyMap* Update(float dt) = 0;
    virtual KString GetTypeName() const = 0;
    virtual bool IsActive() const { return active; }
    virtual void Activate() { active = true; }
    // Inactive, detached from its owner, reset.
    virtual void Stop();
    virtual void Reset() = 0;
    // The controller that takes this one's place once it is inactive.
    virtual IMorphController* GetNext() { return nullptr; }
    virtual IMorphController* GetOwner() { return owner; }
    virtual void SetOwner(IMorphController* controller) { owner = controller; }
    virtual void SetFirstInput(IMorphController* controller);
    virtual IMorphController* GetSecondInput() { return second_input; }
    virtual void SetSecondInput(IMorphController* controller);
    // The input that is `old` becomes `replacement` (first input first).
    virtual void ReplaceInput(IMorphController* old, IMorphController* replacement);
    virtual void Blend(const KeyFramePropertyMap& a, float weightA, const KeyFramePropertyMap& b, float weightB,
                       KeyFramePropertyMap& out);
    virtual void Mask(const KeyFramePropertyMap& a, const KeyFramePropertyMap& reference, KeyFramePropertyMap& out);

    IMorphController* GetFirstInput() const { return first_input; }
    // Stops the controller and every input beneath it, except `keep`.
    static void StopTree(IMorphController* controller, IMorphController* keep);

protected:
    // Hands this controller's place to `successor` in its owner.
    void HandOver(IMorphController* successor);

    KeyFramePropertyMap output;
    IMorphController* owner = nullptr;
    bool active = false;
    IMorphController* first_input = nullptr;
    IMorphController* second_input = nullptr;
};

// Plays one scene by key frames and runs the scene-control directives
// "stop", "loop", "pingpong" and "idle" at the scene's last key frame.
class SceneController : public IMorphController {
public:
    explicit SceneController(MovieClip2* owningClip) : clip(owningClip) {}

    KeyFramePropertyMap* Update(float dt) override;
    KString GetTypeName() const override { return "SceneController"; }
    void Reset() override;
    // The clock starts at -start (a blend-in scene's capture sits there).
    virtual void Setup(MovieClip2* owningClip, const Scene& played, float start);
    virtual void SetTime(float t);

    float GetSceneTime() const { return scene_time; }

private:
    void Advance();
    void ExecuteDirective(const KString& text);

    MovieClip2* clip = nullptr;
    Scene scene;
    KeyFrame from_key_frame;
    KeyFrame to_key_frame;
    float scene_time = 0.0f;
    bool finished = false;
    bool started = false;
    // Past the last key frame with nothing to continue: that key frame is
    // output in full at every update.
    bool holding_last = false;
    // Counts set-ups: a key frame's events may restart this very controller
    // from inside its own update, which must then stop using the old scene.
    unsigned generation = 0;
};

// Eases the targets into a pose (type 1), out of it (2), or into it and
// back (3), over the controller beneath it or over the live state.
class PoseController : public IMorphController {
public:
    explicit PoseController(MovieClip2* owningClip) : clip(owningClip) { Reset(); }

    KeyFramePropertyMap* Update(float dt) override;
    KString GetTypeName() const override { return "PoseController"; }
    void Reset() override;
    IMorphController* GetNext() override { return next; }
    virtual void Setup(MovieClip2* owningClip, const Pose& played, float time, int type, int easeFunc, int easeType);

private:
    float Weight(float t, float span) const;
    // The pose's key-frame events; false when they set this controller up
    // anew or stopped it.
    bool FirePose();

    MovieClip2* clip = nullptr;
    Pose pose;
    KeyFramePropertyMap from_map;
    KeyFramePropertyMap to_map;
    float elapsed = 0.0f;
    bool finished = false;
    float duration = -1.0f;
    int type = 3;
    int ease_type = 0;
    int ease_func = 0;
    OpalTweener::EasingFuncWrapper easing;
    IMorphController* next = nullptr;
    // The pose mixed with the live state, before the controller beneath.
    KeyFramePropertyMap blended;
    unsigned generation = 0;
};

// Fades linearly from its first input's output to its second's.
class BlendController : public IMorphController {
public:
    BlendController();

    KeyFramePropertyMap* Update(float dt) override;
    KString GetTypeName() const override { return "BlendController"; }
    void Reset() override;
    IMorphController* GetNext() override { return next; }
    virtual void Setup(IMorphController* from, IMorphController* to, float time);

private:
    // Ends the blend: `successor` takes its place; the faded-out input stops.
    KeyFramePropertyMap* Finish(IMorphController* successor, float dt);

    float elapsed = 0.0f;
    float duration = 0.0f;
    bool finished = false;
    IMorphController* next = nullptr;
    OpalTweener::EasingFuncWrapper easing;
};

}  // namespace OpalAnimation
