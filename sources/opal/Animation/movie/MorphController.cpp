/*
 * Computes a clip's property changes for each time step with a tree of controllers: one plays a
 * scene's key frames, one mixes a pose over what lies beneath it, one cross-fades two inputs.
 * Update hands dt down to the inputs, and the maps they return are blended on the way up. Inputs
 * and owners point at each other, and Stop, HandOver and ReplaceInput mend those links when a
 * controller leaves. Key-frame events run in the middle of an update and may set up or stop the
 * controllers involved, so the generation counters and `active` are checked afterwards.
 */
#include "sources/opal/Animation/movie/MorphController.h"

#include <algorithm>
#include <cmath>

#include "sources/opal/Animation/movie/MovieClip2.h"
#include "sources/opal/Animation/movie/MovieDocument.h"

namespace OpalAnimation {

namespace {

bool Tiny(float value)
{
    // Serves as the tolerance for comparing times; NaN does not count as tiny.
    return std::fabs(value) < 0.01f;
}

float Clamp01(float value)
{
    // NaN needs its own case, since std::clamp would return it unchanged.
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

}  // namespace

// ---- IMorphController

void IMorphController::Stop()
{
    // Detaches this controller from both sides. An input is released only if it still names this
    // one as owner, so one already handed over keeps its new owner. The inputs themselves go on
    // running; StopTree stops those. Reset comes last because it may clear the input pointers the
    // loop reads.
    active = false;
    if (owner != nullptr)
        owner->ReplaceInput(this, nullptr);
    owner = nullptr;
    for (IMorphController* input : {first_input, second_input})
        if (input != nullptr && input->owner == this)
            input->owner = nullptr;
    Reset();
}

void IMorphController::SetFirstInput(IMorphController* controller)
{
    // Links both directions; null empties the slot. The input held before keeps its owner pointer.
    first_input = controller;
    if (controller != nullptr)
        controller->owner = this;
}

void IMorphController::SetSecondInput(IMorphController* controller)
{
    second_input = controller;
    if (controller != nullptr)
        controller->owner = this;
}

void IMorphController::ReplaceInput(IMorphController* old, IMorphController* replacement)
{
    // `old` must not be null, which would match an empty slot. If it is in neither slot nothing
    // changes, not even the replacement's owner. Clearing the owner of `old` is left to the
    // caller, as Stop and HandOver do.
    if (first_input == old)
        first_input = replacement;
    else if (second_input == old)
        second_input = replacement;
    else
        return;
    if (replacement != nullptr)
        replacement->owner = this;
}

void IMorphController::Blend(const KeyFramePropertyMap& a, float weightA, const KeyFramePropertyMap& b, float weightB,
                             KeyFramePropertyMap& out)
{
    BlendPropertyMaps(a, weightA, b, weightB, out);
}

void IMorphController::Mask(const KeyFramePropertyMap& a, const KeyFramePropertyMap& reference,
                            KeyFramePropertyMap& out)
{
    MaskPropertyMap(a, reference, out);
}

void IMorphController::HandOver(IMorphController* successor)
{
    // Puts the successor into this controller's slot above. For a blend over a pose over a scene,
    // the pose handing over to the scene leaves the blend owning the scene. With no owner above,
    // the successor becomes the root and its owner is cleared.
    IMorphController* above = owner;
    owner = nullptr;
    if (above != nullptr)
        above->ReplaceInput(this, successor);
    else if (successor != nullptr && successor->owner == this)
        successor->owner = nullptr;
}

void IMorphController::StopTree(IMorphController* controller, IMorphController* keep)
{
    if (controller == nullptr || controller == keep)
        return;
    // The inputs are read before Stop, which may clear them. `keep` and the whole branch below it
    // are left running.
    IMorphController* first = controller->first_input;
    IMorphController* second = controller->second_input;
    controller->Stop();
    StopTree(first, keep);
    StopTree(second, keep);
}

// ---- SceneController

void SceneController::Setup(MovieClip2* owningClip, const Scene& played, float start)
{
    clip = owningClip;
    scene = played;
    SetTime(start);
}

void SceneController::SetTime(float t)
{
    // The start counts as a delay: 0.5 sets the clock to -0.5, so that much dt must pass before it
    // reaches 0. The new generation tells an Update or Advance still on the stack that its state
    // was replaced.
    scene_time = -t;
    finished = false;
    started = false;
    holding_last = false;
    ++generation;
}

void SceneController::Reset()
{
    scene = Scene();
    from_key_frame = KeyFrame();
    to_key_frame = KeyFrame();
    SetTime(0.0f);
}

KeyFramePropertyMap* SceneController::Update(float dt)
{
    if (finished)
        Stop();
    output.clear();
    // Taken after Stop, so that a counter bumped by Reset is not mistaken for an event's doing.
    const unsigned setUp = generation;
    if (!started) {
        Advance();
        // `started` has to stay false here, so that the next update calls Advance for the new
        // setup. A "loop" directive also takes this way out, with the reached key frame still in
        // the output.
        if (setUp != generation)
            return &output;
        started = true;
    }
    scene_time += dt;
    if (finished)
        return &output;
    if (holding_last) {
        // The scene's last key frame stays shown in full; its events fired
        // once, when it was reached.
        KeyFrame none;
        from_key_frame.RecordInterpolated(&output, none, 0.0f, -1.0f);
        return &output;
    }
    float local = scene_time - from_key_frame.time;
    float span = to_key_frame.time - from_key_frame.time;
    // With key frames at 1.0 and 2.0 and the clock at 1.995, local is 0.995 of a span of 1.0,
    // close enough to count as reached. A negative local means the clock lies before the current
    // key frame. Advance replaces the pair, so both values are computed again.
    if (Tiny(local - span) || local > span || local < 0.0f) {
        Advance();
        if (setUp != generation)
            return &output;
        local = scene_time - from_key_frame.time;
        span = to_key_frame.time - from_key_frame.time;
    }
    // Outside the span, the output keeps whatever Advance recorded.
    if (local <= span && !finished && !holding_last)
        from_key_frame.RecordInterpolated(&output, to_key_frame, local, span);
    return &output;
}

void SceneController::Advance()
{
    if (scene.key_frames.empty())
        finished = true;
    if (finished || !scene.GetKeyFrameAt(from_key_frame, scene_time))
        return;
    // An empty next key frame with a negative duration makes every frame be recorded outright
    // instead of tweened. This happens before the event, which may replace from_key_frame.
    KeyFrame none;
    from_key_frame.RecordInterpolated(&output, none, 0.0f, -1.0f);
    const unsigned setUp = generation;
    // A copy: the key frame's events may set this controller up anew.
    const KeyFrame reached = from_key_frame;
    if (clip != nullptr)
        clip->OnKeyFrame(reached);
    if (setUp != generation || finished || scene.GetNextKeyFrame(to_key_frame, scene_time))
        return;
    // Set before the directive runs, because "loop" and "pingpong" clear it again. Directives are
    // reached only at a key frame that has no successor.
    holding_last = true;
    if (!reached.directive.empty())
        ExecuteDirective(reached.directive);
}

void SceneController::ExecuteDirective(const KString& text)
{
    // The first known word wins and the rest are skipped; unknown words are passed over.
    for (const std::string& piece : SplitDirective(text)) {
        if (WordIs(piece, "stop")) {
            finished = true;
            return;
        }
        if (WordIs(piece, "loop")) {
            SetTime(0.0f);
            return;
        }
        if (WordIs(piece, "pingpong")) {
            // Unlike "loop" this leaves the generation alone, so the running Update carries on
            // with the new pair in the same call.
            scene.MakeReversed(scene, scene_time);
            if (scene.GetKeyFrameAt(from_key_frame, scene_time) && scene.GetNextKeyFrame(to_key_frame, scene_time)) {
                finished = false;
                started = true;
                holding_last = false;
            } else {
                finished = true;
            }
            return;
        }
        if (WordIs(piece, "idle")) {
            // Set before the call, so that if GotoAndPlay sets this controller up again, the flag
            // it clears stays cleared.
            finished = true;
            if (clip != nullptr)
                (void)clip->GotoAndPlay("idle", 0.0f);
            return;
        }
    }
}

// ---- PoseController

void PoseController::Reset()
{
    elapsed = 0.0f;
    // A negative duration makes an Update without a Setup count as finished. `next` is left alone,
    // because Update fills it just before Stop gets here.
    duration = -1.0f;
    finished = false;
    pose = Pose();
    type = 3;
    first_input = nullptr;
    from_map.clear();
    to_map.clear();
    output.clear();
    ease_func = 0;
    ease_type = 0;
    easing.Set(ease_func, ease_type);
    ++generation;
}

void PoseController::Setup(MovieClip2* owningClip, const Pose& played, float time, int poseType, int easeFunc,
                           int easeType)
{
    clip = owningClip;
    pose = played;
    type = poseType;
    ease_type = easeType;
    ease_func = easeFunc;
    easing.Set(ease_func, ease_type);
    finished = false;
    next = nullptr;
    // A time that is not positive falls back to the pose's own. If that is also below 0.01, the
    // pose is finished at once and its maps stay empty.
    duration = time > 0.0f ? time : pose.time;
    if (Tiny(duration) || duration < 0.0f)
        finished = true;
    from_map.clear();
    to_map.clear();
    ++generation;
    if (finished || clip == nullptr)
        return;
    KeyFrame live(clip, 0.0f);
    KeyFrame none;
    KeyFramePropertyMap liveMap;
    live.RecordInterpolated(&liveMap, none, 0.0f, -1.0f);
    pose.RecordInterpolated(&to_map, none, 0.0f, -1.0f);
    // Keeps the live values of only those properties the pose sets. If the pose sets X to 20 and
    // the target shows X 5 and Y 7, from_map holds just X 5; without the mask, the live Y would be
    // blended over the input beneath.
    Mask(liveMap, to_map, from_map);
}

float PoseController::Weight(float t, float span) const
{
    // Clamped because easing curves can overshoot 0..1 and `t` can be slightly negative around the
    // midpoint of type 3. Without an easing the weight is 0.
    return easing.IsSet() ? Clamp01(easing.Ease(t, 0.0f, 1.0f, span)) : 0.0f;
}

bool PoseController::FirePose()
{
    // False means the event set up or reset this controller, so the caller must return without
    // using the maps or the duration again. The pose is copied because the event may replace the
    // member.
    const unsigned setUp = generation;
    const Pose reached = pose;
    if (clip != nullptr)
        clip->OnKeyFrame(reached);
    return setUp == generation;
}

KeyFramePropertyMap* PoseController::Update(float dt)
{
    // Leaving waits for the update after the last one, because Reset clears the output the caller
    // was still given. HandOver comes before Stop so that the input beneath keeps its new owner.
    if (finished) {
        IMorphController* beneath = first_input;
        HandOver(beneath);
        if (next == nullptr)
            next = beneath;
        Stop();
    }
    elapsed += dt;
    output.clear();
    if (Tiny(duration) || duration < 0.0f)
        finished = true;
    if (finished)
        return first_input != nullptr ? first_input->Update(dt) : &output;
    switch (type) {
    case 1: {
        if (elapsed > duration && !FirePose())
            return &output;
        // Fades the pose in, weighted twice when there is an input. At a quarter of the way with
        // linear easing, pose 20 over live 10 gives 12.5, and over an input of 10 the output is
        // 12.5 * 0.25 + 10 * 0.75 = 10.625.
        const float w = Weight(elapsed, duration);
        Blend(to_map, w, from_map, 1.0f - w, blended);
        if (first_input != nullptr)
            Blend(blended, w, *first_input->Update(dt), 1.0f - w, output);
        else
            output = blended;
        break;
    }
    case 2: {
        if (Tiny(elapsed - dt) && !FirePose())
            return &output;
        // The mirror of type 1: w now belongs to the live values and the input, so the pose is
        // strongest at the start and fades out.
        const float w = Weight(elapsed, duration);
        Blend(from_map, w, to_map, 1.0f - w, blended);
        if (first_input != nullptr)
            Blend(*first_input->Update(dt), w, blended, 1.0f - w, output);
        else
            output = blended;
        break;
    }
    case 3: {
        // Rises over the first half and falls over the second, each with its own clock. For a
        // duration of 2, elapsed 1.5 is 0.5 into the falling half.
        const float half = duration * 0.5f;
        if (Tiny(elapsed - half) || elapsed > half) {
            const float w = Weight(elapsed - half, half);
            Blend(from_map, w, to_map, 1.0f - w, blended);
            if (first_input != nullptr)
                Blend(*first_input->Update(dt), w, blended, 1.0f - w, output);
            else
                output = blended;
            // True when this step began before the midpoint: with half = 1, a step from 0.75 to
            // 1.25 fires the pose.
            if (half > elapsed - dt && !FirePose())
                return &output;
        } else {
            const float w = Weight(elapsed, half);
            Blend(to_map, w, from_map, 1.0f - w, blended);
            if (first_input != nullptr)
                Blend(blended, w, *first_input->Update(dt), 1.0f - w, output);
            else
                output = blended;
        }
        break;
    }
    default: break;
    }
    if (elapsed > duration)
        finished = true;
    return &output;
}

// ---- BlendController

BlendController::BlendController()
{
    easing.Set(OpalTweener::LINEAR, OpalTweener::EASE_NONE);
}

void BlendController::Reset()
{
    // `next` survives on purpose: Finish sets it before Stop and reads it afterwards.
    first_input = nullptr;
    second_input = nullptr;
    elapsed = 0.0f;
    duration = 0.0f;
    finished = false;
}

void BlendController::Setup(IMorphController* from, IMorphController* to, float time)
{
    Reset();
    SetFirstInput(from);
    next = nullptr;
    SetSecondInput(to);
    duration = time;
    // A fade shorter than 0.01 is over before it starts, and the first Update goes straight to the
    // second input.
    finished = Tiny(time) || time < 0.0f;
}

KeyFramePropertyMap* BlendController::Finish(IMorphController* successor, float dt)
{
    next = successor;
    // Noted before Stop clears the inputs. The successor is handed over first so that Stop does
    // not unlink it, and it is spared by StopTree in case it also sits below the faded-out input.
    // It is updated with the same dt, so its map replaces the blend's within this call.
    IMorphController* fadedOut = successor == second_input ? first_input : nullptr;
    HandOver(successor);
    Stop();
    StopTree(fadedOut, successor);
    return next != nullptr ? next->Update(dt) : &output;
}

KeyFramePropertyMap* BlendController::Update(float dt)
{
    elapsed += dt;
    if (elapsed > duration)
        finished = true;
    output.clear();
    // With no first input there is nothing to fade from, so the second takes over immediately.
    if (finished || first_input == nullptr)
        return Finish(second_input != nullptr ? second_input : first_input, dt);
    const float w = Clamp01(easing.Ease(elapsed, 0.0f, 1.0f, duration));
    if (second_input == nullptr) {
        finished = true;
        return Finish(first_input, dt);
    }
    const KeyFramePropertyMap* to = second_input->Update(dt);
    // The inputs' key-frame events may have stopped this blend meanwhile.
    if (!active || first_input == nullptr)
        return &output;
    const KeyFramePropertyMap* from = first_input->Update(dt);
    if (!active)
        return &output;
    // With linear easing, 0.5 into a fade of 2 gives w = 0.25, so 10 fading to 20 yields 12.5. A
    // property only one input has passes through unweighted.
    Blend(*from, 1.0f - w, *to, w, output);
    return &output;
}

}  // namespace OpalAnimation
