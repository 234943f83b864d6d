#pragma once

// The second movie format ("MovieClip2"): morph controllers produce
// property-change maps that the clip applies to its named targets once per
// update, so running scenes can be cross-faded ("while_animating"), switched
// after a delay ("switch"), and overlaid with named poses. It starts by
// playing "idle" at its first update; afterwards its callers and the
// directives of the key frames it reaches decide what plays.
//
// Directives run at every key frame reached: the tree commands "add" (a
// library prototype cloned under a parent) and "remove" first, then
// "gotoAndPlay" and "playPose", in the order of their pieces. The scene
// controller handles "stop", "loop", "pingpong" and "idle" itself.
//
// A removed object is taken out through its parent's deferred removal (the
// tree may be walked at that moment); it is deleted only when its parent's
// list owned it, whatever the directive's "delete" word says, since an
// owned object removed and kept would belong to nobody, and an object the
// list does not own belongs to someone else.

#include <map>
#include <memory>
#include <vector>

#include "sources/opal/Animation/movie/MorphController.h"
#include "sources/opal/Animation/movie/MovieClip.h"
#include "sources/opal/Animation/movie/MovieDocument.h"
#include "sources/opal/Animation/movie/Pose.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace OpalAnimation {

class MovieClip2 : public MovieClip {
public:
    enum PlayMode : int { kSwitch = 0, kBlendIn = 1, kBlendWhileAnimating = 2 };
    enum PoseType : int { kPoseIn = 1, kPoseOut = 2, kPoseInOut = 3 };

    MovieClip2();
    // Copies scenes, poses, flags, the waiting switch and the library; the
    // copy starts without controllers (a clone of a running clip stands
    // still until played) and finds its targets among its own children.
    MovieClip2(const MovieClip2& other);
    ~MovieClip2() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "MovieClip2"; }
    bool HitTest(int x, int y) override;
    void OnCloned(const DisplayObject* source) override;
    void OnChildrenChanged() override { CollectTargets(); }
    // Targets deeper in the subtree are collected again too, so a target
    // removed anywhere below is never applied to after it is gone.
    void OnDescendantsChanged() override { CollectTargets(); }

    bool GotoAndPlay(const KString& name, float blendTime) override;
    // The directive's tree commands, the listener, the sound, then the
    // directive's play commands.
    void OnKeyFrame(const KeyFrame& keyFrame) override;
    void Restart() override;
    void Stop() override;
    bool IsStopped() const override { return stopped; }
    unsigned GetSceneCount() const override { return static_cast<unsigned>(scenes.size()); }
    // The scene last started by PlayScene ("" before any).
    KString GetCurrentSceneName() const override { return current_scene_name; }
    KString GetSceneName(unsigned index) const override { return SceneNameAt(scenes, index); }
    MovieClipListener* GetListener() const override { return listener; }
    void SetListener(MovieClipListener* value) override { listener = value; }
    void OpenFile(const KString& path, Opal::ObjectLibrary* library) override;

    // Mode kSwitch: at once (time under 0.01) or after `time` seconds;
    // kBlendIn: from the present state over `time`; kBlendWhileAnimating:
    // cross-faded with what runs (false even when the blend was set up).
    virtual bool PlayScene(const KString& sceneName, float time, int mode);
    virtual bool SetupPoseController(const KString& poseName, float time, int type, int easeFunc, int easeType);

    std::size_t GetControllerPoolSize() const { return controller_pool.size(); }
    IMorphController* GetCurrentController() const { return current_controller; }
    DisplayObject* GetNamedTarget(const KString& targetName) const;

private:
    IMorphController* GetController(const char* typeName);
    void StopControllers();
    // Moves the head past finished controllers to their successors.
    void SkipInactiveHead();
    void CollectTargets();
    void CollectTargetsBelow(DisplayObject* object);
    void ApplyOutput(const KeyFramePropertyMap& map);
    void ExecuteTreeCommands(const std::vector<std::string>& pieces, const KeyFrame& keyFrame);
    void AddFromLibrary(const std::vector<std::string>& words, const KeyFrame& keyFrame);
    void RemoveByName(const std::vector<std::string>& words);
    void ExecutePlayCommands(const std::vector<std::string>& pieces);

    IMorphController* current_controller = nullptr;
    std::vector<std::unique_ptr<IMorphController>> controller_pool;
    SceneMap scenes;
    std::map<KString, Pose, NoCaseAsciiLess> poses;
    std::map<KString, DisplayObject*, NoCaseAsciiLess> named_targets;
    KString pending_scene;
    float pending_time = 0.0f;
    Opal::ObjectLibrary* library = nullptr;
    bool started = false;
    bool stopped = false;
    MovieClipListener* listener = nullptr;
    KString current_scene_name;
};

// Documents create MovieClip2 by the name "MovieClip2".
static const OpalAnimation::CDisplayObjectConcreteCreator<MovieClip2> kMovieClip2Creator("MovieClip2", 0);

}  // namespace OpalAnimation
