/*
 * Plays scenes and poses through a stack of controllers and writes the result to display objects
 * found by name. PlayScene and SetupPoseController take controllers from the pool, link them and
 * make the topmost one current_controller; OnUpdate updates that head, applies the changes it
 * returns, and moves on to its successor once it is inactive. Key frames come back in through
 * OnKeyFrame, whose directives can add or remove objects and start other scenes or poses while an
 * update is still running. The table named_targets holds plain pointers, so code that changes the
 * tree has to call CollectTargets.
 */
#include "sources/opal/Animation/movie/MovieClip2.h"

#include <cmath>

#include "sources/opal/Animation/displayobject/LayoutEvaluation.h"
#include "sources/opal/Animation/formula/ScriptBox.h"
#include "sources/opal/Animation/tweener/EaseNames.h"
#include "sources/opal/library/ObjectLibrary.h"

namespace OpalAnimation {

namespace {

constexpr ClipFileMessages kFileMessages = {
    "ERROR: MovieClip2::OpenFile: Could not Open: %s",
    "ERROR: OpalAnimation::MovieClip2::OpenFile() Opening %s",
    "ERROR: Could not find %s Node in %s",
};

// Times closer to zero than 0.01 s count as zero, on either side.
bool Tiny(float value)
{
    return std::fabs(value) < 0.01f;
}

// The first object of that exact name below `container` (pre-order), with
// the container whose list holds it and whether that list owns it.
DisplayObject* FindExact(DisplayObject* container, const KString& name, DisplayObject** parent, bool* owned)
{
    for (const ChildEntry& entry : container->GetChildren()) {
        DisplayObject* c = entry.child;
        if (c == nullptr)
            continue;
        // A child is tested before its own descendants. The two results are written only on a
        // match, so the caller must look at the return value first.
        if (c->name == name) {
            *parent = container;
            *owned = entry.owned;
            return c;
        }
        if (DisplayObject* found = FindExact(c, name, parent, owned))
            return found;
    }
    return nullptr;
}

}  // namespace

MovieClip2::MovieClip2()
{
    AddTypeName("MovieClip2");
}

// The controllers are not taken over, since they work for the source clip, nor is named_targets,
// whose pointers lead into the source's tree. As started is copied, the copy of a clip that has
// already started does not play "idle" by itself, but a pending switch still comes due in it.
MovieClip2::MovieClip2(const MovieClip2& other)
    : MovieClip(other),
      scenes(other.scenes),
      poses(other.poses),
      pending_scene(other.pending_scene),
      pending_time(other.pending_time),
      library(other.library),
      started(other.started),
      stopped(other.stopped),
      listener(other.listener),
      current_scene_name(other.current_scene_name)
{}

MovieClip2::~MovieClip2() = default;

void MovieClip2::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* objectLibrary)
{
    // Kept for the directives of key frames: "add" clones its objects from here, and without a
    // library neither "add" nor "remove" is carried out.
    library = objectLibrary;
    DisplayObject::ParseDOM(node, objectLibrary);
    if (node.IsValid()) {
        // With autoplay off, started is set as well, which keeps OnUpdate from playing "idle".
        ReadClipAttributes(node, objectLibrary, this, [this](bool autoplay) { started = stopped = !autoplay; });
        for (const Opal::DOMNodeIterator& e : Opal::Children(node)) {
            if (e.GetType() != Opal::DOMNODE_ELEMENT)
                continue;
            const KString element = e.GetName();
            if (NodeNameIs(element, "Scenes")) {
                ReadScenes(e, objectLibrary, this, scenes);
            } else if (NodeNameIs(element, "Poses")) {
                for (const Opal::DOMNodeIterator& p : Opal::Children(e)) {
                    if (p.GetType() != Opal::DOMNODE_ELEMENT || !NodeNameIs(p.GetName(), "Pose"))
                        continue;
                    Pose pose;
                    pose.ParseDOM(p, objectLibrary, this);
                    // A pose is reached only by its name, so one without a name is dropped; a
                    // later pose of the same name replaces the earlier one.
                    if (!pose.GetName().empty())
                        poses[pose.GetName()] = pose;
                }
            }
        }
    }
    CollectTargets();
}

void MovieClip2::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    if (writer == nullptr)
        return;
    writer->StartElement("MovieClip2");
    writer->WriteAttribute(nameKey, name);
    WriteChildrenDOM(writer);
    WriteScenes(writer, scenes);
    writer->StopElement();
}

void MovieClip2::OpenFile(const KString& path, Opal::ObjectLibrary* objectLibrary)
{
    library = objectLibrary;
    ReadClipFile(path, "MovieClip2", kFileMessages,
                 [this, objectLibrary](const Opal::DOMNodeIterator& root) { ParseDOM(root, objectLibrary); });
}

bool MovieClip2::HitTest(int x, int y)
{
    return FindDeepestChildAt(x, y, false, true) != nullptr;
}

void MovieClip2::OnCloned(const DisplayObject*)
{
    // The listener was installed for the source clip; the clone has to be given its own.
    listener = nullptr;
    named_targets.clear();
}

DisplayObject* MovieClip2::GetNamedTarget(const KString& targetName) const
{
    const auto found = named_targets.find(targetName);
    return found != named_targets.end() ? found->second : nullptr;
}

void MovieClip2::CollectTargets()
{
    named_targets.clear();
    CollectTargetsBelow(this);
}

void MovieClip2::CollectTargetsBelow(DisplayObject* object)
{
    for (const ChildEntry& entry : object->GetChildren()) {
        DisplayObject* c = entry.child;
        if (c == nullptr)
            continue;
        // For duplicate names the object visited last wins, and a descendant wins over its
        // ancestor. FindExact returns the first match instead, so with two objects called "arm"
        // the animation moves the second while "remove" takes the first.
        if (!c->name.empty())
            named_targets[c->name] = c;
        CollectTargetsBelow(c);
    }
}

void MovieClip2::OnUpdate(float dt)
{
    if (pending_time > 0.0f) {
        // Counts down a switch that PlayScene postponed; the present scene plays on meanwhile.
        // With 0.05 s left and a dt of 0.045 the remainder of 0.005 counts as zero, so the switch
        // happens in this update.
        pending_time -= dt;
        if (Tiny(pending_time) || pending_time < 0.0f) {
            // Cleared first: a small remainder above 0 would switch again at
            // the next update.
            pending_time = 0.0f;
            (void)PlayScene(KString(pending_scene), 0.0f, kSwitch);
        }
    }
    if (!started) {
        started = true;
        (void)GotoAndPlay("idle", 0.0f);
    }
    if (current_controller == nullptr)
        return;
    // This call can fire key-frame events that replace current_controller, so the head is examined
    // again only after the output has been applied.
    const KeyFramePropertyMap* output = current_controller->Update(dt);
    if (output != nullptr)
        ApplyOutput(*output);
    SkipInactiveHead();
}

// Lets a finished blend or pose give way to the controller that follows it. Without a successor
// the head becomes null, later updates return early, and the targets keep the values last applied.
void MovieClip2::SkipInactiveHead()
{
    // Bounded by the pool: a successor chain never visits more controllers
    // than there are.
    for (std::size_t hops = 0; current_controller != nullptr && !current_controller->IsActive(); ++hops)
        current_controller = hops <= controller_pool.size() ? current_controller->GetNext() : nullptr;
}

void MovieClip2::ApplyOutput(const KeyFramePropertyMap& map)
{
    for (const auto& [target, changes] : map) {
        // Looked up by name at each update, so changes for an object that a directive has removed
        // are skipped.
        const auto found = named_targets.find(target);
        if (found == named_targets.end())
            continue;
        for (const KeyFramePropertyChange& change : changes)
            ApplyPropertyChange(found->second, change);
    }
}

// Hands out the first inactive controller of that type and makes a new one only when there is
// none. The caller's static_cast relies on the names here matching GetTypeName of the classes. The
// pool keeps ownership, and an unknown name yields null.
IMorphController* MovieClip2::GetController(const char* typeName)
{
    for (const std::unique_ptr<IMorphController>& c : controller_pool) {
        if (c->GetTypeName() == typeName && !c->IsActive()) {
            c->Activate();
            return c.get();
        }
    }
    std::unique_ptr<IMorphController> made;
    const KString wanted(typeName);
    if (wanted == "SceneController")
        made = std::make_unique<SceneController>(this);
    else if (wanted == "PoseController")
        made = std::make_unique<PoseController>(this);
    else if (wanted == "BlendController")
        made = std::make_unique<BlendController>();
    else
        return nullptr;
    // Activated before it is returned, or the next request for this type would hand out the same
    // controller again.
    made->Activate();
    controller_pool.push_back(std::move(made));
    return controller_pool.back().get();
}

void MovieClip2::StopControllers()
{
    current_controller = nullptr;
    // Walks the pool and not the links below the head, so controllers beneath a blend or a pose
    // are stopped too.
    for (const std::unique_ptr<IMorphController>& c : controller_pool)
        if (c->IsActive())
            c->Stop();
}

bool MovieClip2::GotoAndPlay(const KString& sceneName, float blendTime)
{
    return PlayScene(sceneName, blendTime, kBlendIn);
}

bool MovieClip2::PlayScene(const KString& sceneName, float time, int mode)
{
    const auto scene = scenes.find(sceneName);
    if (scene == scenes.end())
        return false;
    switch (mode) {
    case kSwitch: {
        // In this mode the time is a delay, not a fade: 0.5 only records the request, and OnUpdate
        // makes the switch half a second later. A second request made meanwhile replaces the
        // first. Negative times and those near zero switch at once.
        if (!Tiny(time) && time >= 0.0f) {
            pending_time = time;
            pending_scene = sceneName;
            return true;
        }
        // Stopped before a controller is requested, so that the one just released can be used
        // again and the pool does not grow.
        StopControllers();
        auto* controller = static_cast<SceneController*>(GetController("SceneController"));
        controller->Setup(this, scene->second, 0.0f);
        current_controller = controller;
        current_scene_name = scene->first;
        return true;
    }
    case kBlendIn: {
        // A negative time switches at once and starts the scene at 0; unlike in MovieClip1 it does
        // not skip into the scene.
        if (time < 0.0f)
            return PlayScene(sceneName, time, kSwitch);
        StopControllers();
        auto* controller = static_cast<SceneController*>(GetController("SceneController"));
        Scene blended;
        // The live state of the clip is captured as the beginning of the scene. The same time goes
        // to Setup, whose clock then starts at -time, where that capture sits: a blend of 0.5
        // begins at -0.5 and reaches the scene proper at 0.
        scene->second.MakeBlendIn(blended, this, time);
        controller->Setup(this, blended, time);
        current_controller = controller;
        current_scene_name = scene->first;
        return true;
    }
    case kBlendWhileAnimating: {
        // A finished head must not become the input of a blend. After this call the head is either
        // null or active, which the test for null below depends on.
        SkipInactiveHead();
        if (Tiny(time) || time < 0.0f)
            return PlayScene(sceneName, time, kSwitch);
        if (current_controller == nullptr)
            return PlayScene(sceneName, time, kBlendIn);
        // Nothing is stopped here: the old head keeps running as the first input while the new
        // scene runs from 0 as the second. The old head may itself be a blend, so cross-fades can
        // be nested.
        auto* controller = static_cast<SceneController*>(GetController("SceneController"));
        controller->Setup(this, scene->second, 0.0f);
        auto* blend = static_cast<BlendController*>(GetController("BlendController"));
        blend->Setup(current_controller, controller, time);
        current_controller = blend;
        current_scene_name = scene->first;
        return false;
    }
    default: return PlayScene(sceneName, time, kBlendIn);
    }
}

// Lays a pose over what is playing, without stopping it; current_scene_name stays as it was. An
// unknown pose name changes nothing and gives false.
bool MovieClip2::SetupPoseController(const KString& poseName, float time, int type, int easeFunc, int easeType)
{
    const auto pose = poses.find(poseName);
    if (pose == poses.end())
        return false;
    auto* controller = static_cast<PoseController*>(GetController("PoseController"));
    controller->Setup(this, pose->second, time, type, easeFunc, easeType);
    if (current_controller != nullptr && current_controller->IsActive()) {
        // The link is set in both directions: the pose reads its input through one pointer, and
        // the controller beneath finds the one to detach from through the other.
        controller->SetFirstInput(current_controller);
        current_controller->SetOwner(controller);
    }
    current_controller = controller;
    return true;
}

void MovieClip2::OnKeyFrame(const KeyFrame& keyFrame)
{
    // Split first: the commands may replace the key frame this refers to.
    const std::vector<std::string> pieces = SplitDirective(keyFrame.directive);
    const KString script = keyFrame.script;
    const KString soundName = keyFrame.sound_name;
    const int soundId = keyFrame.sound_id;
    // Objects are added and removed before the listener is called, so its handlers already find
    // the new tree. Play commands come after script and sound, and the listener's OnKeyFrame comes
    // last, when the new scene or pose is set up.
    if (library != nullptr)
        ExecuteTreeCommands(pieces, keyFrame);
    if (listener != nullptr && !script.empty())
        listener->OnScript(script, this);
    if (listener != nullptr && !soundName.empty())
        listener->OnSound(soundName);
    PlayKeyFrameSound(soundId);
    ExecutePlayCommands(pieces);
    if (listener != nullptr)
        listener->OnKeyFrame(this);
}

void MovieClip2::ExecuteTreeCommands(const std::vector<std::string>& pieces, const KeyFrame& keyFrame)
{
    for (const std::string& piece : pieces) {
        const std::vector<std::string> words = SplitWords(piece);
        if (words.empty())
            continue;
        if (WordIs(words[0], "add"))
            AddFromLibrary(words, keyFrame);
        else if (WordIs(words[0], "remove"))
            RemoveByName(words);
    }
}

// Clones a library object into the tree. The name and the library entry are required; the parent
// defaults to "_root", the clip itself. If the parent is not found or the library has no clone to
// give, the tree stays unchanged.
void MovieClip2::AddFromLibrary(const std::vector<std::string>& words, const KeyFrame& keyFrame)
{
    std::string newName;
    std::string prototype;
    std::string parentPath = "_root";
    std::string key;
    std::string value;
    bool hasZOrder = false;
    int zOrder = 0;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (!SplitKeyValue(words[i], key, value))
            continue;
        if (WordIs(key, "name")) {
            newName = value;
        } else if (WordIs(key, "library")) {
            prototype = value;
        } else if (WordIs(key, "parent")) {
            parentPath = value;
        } else if (WordIs(key, "zorder")) {
            // Remembered separately, so that without this key the clone keeps the z-order it came
            // with. Text that is not a number gives 0.
            hasZOrder = true;
            zOrder = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
        }
    }
    if (newName.empty() || prototype.empty() || parentPath.empty())
        return;
    DisplayObject* parentObject = parentPath == "_root" ? this : FindChild(parentPath);
    if (parentObject == nullptr)
        return;
    std::unique_ptr<DisplayObject> added = library->Clone(prototype);
    if (!added)
        return;
    // Named before CollectTargets runs below, which enters the object in the table under this
    // name.
    added->SetName(newName);
    if (hasZOrder)
        added->SetZOrder(zOrder);
    // Ownership passes to the parent's child list, which the true in AddChild marks as owning the
    // entry.
    DisplayObject* object = added.release();
    parentObject->AddChild(object, true);
    // A copy of the key frame is applied with the new object as its root, so the object takes on
    // its state now and does not wait for a later key frame.
    KeyFrame frames = keyFrame;
    frames.Apply(object);
    CollectTargets();
}

void MovieClip2::RemoveByName(const std::vector<std::string>& words)
{
    KString target;
    std::string key;
    std::string value;
    for (std::size_t i = 1; i < words.size(); ++i)
        if (SplitKeyValue(words[i], key, value) && WordIs(key, "name"))
            target = value;
    if (target.empty())
        return;
    DisplayObject* parentObject = nullptr;
    bool owned = false;
    // Takes the first match in pre-order and also learns whether the list owns it, which decides
    // between deleting and merely unlinking.
    DisplayObject* object = FindExact(this, target, &parentObject, &owned);
    if (object == nullptr)
        return;
    if (owned) {
        // This code can run from a key frame in the middle of an update, while the parent is
        // walking its children. The deletion is then left pending; otherwise it is flushed right
        // away.
        parentObject->RemoveAndDeleteLater(object);
        if (!parentObject->IsIterating())
            parentObject->FlushPending();
    } else {
        // The object belongs to someone else, so it is only taken out of the list.
        parentObject->RemoveChild(object);
    }
    // Rebuilt after the removal, because the table could still point to the removed object or to
    // something below it.
    CollectTargets();
}

// Carries out the pieces in order, and the order matters: a "playPose" after a "gotoAndPlay" lies
// over the new scene, while a "gotoAndPlay" that blends in stops a pose set up before it.
void MovieClip2::ExecutePlayCommands(const std::vector<std::string>& pieces)
{
    ScriptBox box;
    SetupLayoutVariables(&box, this);
    std::string key;
    std::string value;
    for (const std::string& piece : pieces) {
        const std::vector<std::string> words = SplitWords(piece);
        if (words.empty())
            continue;
        if (WordIs(words[0], "gotoAndPlay")) {
            KString sceneName;
            // Without further keys the scene blends in over 0 seconds. With "while_animating" and
            // no time, PlayScene turns the request into an immediate switch.
            float time = 0.0f;
            int mode = kBlendIn;
            for (std::size_t i = 1; i < words.size(); ++i) {
                if (!SplitKeyValue(words[i], key, value))
                    continue;
                if (WordIs(key, "scene"))
                    sceneName = value;
                else if (WordIs(key, "time"))
                    time = EvaluateObjectFormula(box, value, this);
                else if (WordIs(key, "blend"))
                    mode = WordIs(value, "while_animating") ? kBlendWhileAnimating
                           : WordIs(value, "switch")        ? kSwitch
                                                            : kBlendIn;
            }
            if (!sceneName.empty())
                (void)PlayScene(sceneName, time, mode);
        } else if (WordIs(words[0], "playPose")) {
            KString poseName;
            // Defaults for a pose without further keys: a time of -1 and easing in and back out. A
            // type other than "in" or "out" also means in and out.
            float time = -1.0f;
            int type = kPoseInOut;
            int easeFunc = 0;
            int easeType = 0;
            for (std::size_t i = 1; i < words.size(); ++i) {
                if (!SplitKeyValue(words[i], key, value))
                    continue;
                if (WordIs(key, "pose"))
                    poseName = value;
                else if (WordIs(key, "time"))
                    time = box.Evaluate(value);
                else if (WordIs(key, "type"))
                    type = value == "in" ? kPoseIn : value == "out" ? kPoseOut : kPoseInOut;
                else if (key == "ease_func")
                    easeFunc = OpalTweener::ParseEaseFunc(value);
                else if (key == "ease_type")
                    easeType = OpalTweener::ParseEaseType(value);
            }
            if (!poseName.empty())
                (void)SetupPoseController(poseName, time, type, easeFunc, easeType);
        }
    }
}

// Stop sets started, so the flag is cleared after it; the next OnUpdate then plays "idle" again.
void MovieClip2::Restart()
{
    Stop();
    started = false;
}

void MovieClip2::Stop()
{
    // With no controller left nothing more is written to the targets, which stay as they are.
    // Setting started keeps OnUpdate from playing "idle".
    StopControllers();
    started = true;
    stopped = true;
}

}  // namespace OpalAnimation
