/*
 * Plays scenes by tweening between two key frames, from_key_frame and to_key_frame, and writes
 * straight to the display objects. ParseDOM fills the scenes, the queue and the chains and starts
 * playback; OnUpdate then advances clip_time, lets AdvanceScene choose a new pair when the present
 * one has run out, and interpolates. Past the last pair of a scene AdvanceScene tries the queue
 * first and the directive of to_key_frame second, and both can lead back into GotoAndPlay, which
 * replaces current_scene and scene_start. Code that changes the pair has to clear tween.valid,
 * since the resolved links belong to one pair.
 */
#include "sources/opal/Animation/movie/MovieClip1.h"

#include <cmath>

#include "engine/system/StringUtils.h"

#include "sources/opal/Animation/displayobject/LayoutEvaluation.h"
#include "sources/opal/Animation/formula/ScriptBox.h"

namespace OpalAnimation {

namespace {

constexpr ClipFileMessages kFileMessages = {
    "ERROR: OpalAnimation::MovieClip1::OpenFile: Could not Open: %s",
    "ERROR: OpalAnimation::MovieClip1::OpenFile() Opening %s",
    "ERROR: MovieClip1::OpenFile: Did not find %s Node in : %s",
};

// Tells whether a pair is used up. The 0.01 s tolerance ends it slightly early: with a span of
// 0.5, a local time of 0.495 already counts. A negative local time means that the pair lies ahead
// of the scene time, so a new one is looked up as well.
bool NearOrPast(float local, float span)
{
    return std::fabs(local - span) < 0.01f || local > span || local < 0.0f;
}

}  // namespace

MovieClip1::MovieClip1()
{
    AddTypeName("MovieClip");
}

void MovieClip1::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    DisplayObject::ParseDOM(node, library);
    if (node.IsValid()) {
        ReadClipAttributes(node, library, this, [this](bool autoplay) { stopped = !autoplay; });
        for (const Opal::DOMNodeIterator& e : Opal::Children(node)) {
            if (e.GetType() != Opal::DOMNODE_ELEMENT)
                continue;
            const KString element = e.GetName();
            if (NodeNameIs(element, "Scenes"))
                ReadScenes(e, library, this, scenes);
            else if (NodeNameIs(element, "PlayList"))
                ReadPlayList(e);
            else if (NodeNameIs(element, "SceneChains"))
                ReadSceneChains(e);
        }
    }
    // Runs last because it needs scenes, queue and chains, whatever order their elements have in
    // the document. Unless autoplay is off, the first key frame is therefore applied during
    // parsing and not at the first update.
    AdvanceScene();
}

void MovieClip1::ReadPlayList(const Opal::DOMNodeIterator& element)
{
    for (const Opal::DOMNodeIterator& e : Opal::Children(element)) {
        KString entry;
        // A name attribute wins over the text child, even when it is empty; an entry that ends up
        // empty is not queued.
        const Opal::DOMAttributeIterator nameAttribute = e.FindAttribute("name");
        if (nameAttribute.IsPresent()) {
            entry = nameAttribute.GetString();
        } else {
            for (const Opal::DOMNodeIterator& t : Opal::Children(e)) {
                if (t.GetType() == Opal::DOMNODE_TEXT) {
                    entry = t.GetText();
                    break;
                }
            }
        }
        if (!entry.empty())
            play_queue.push_back(entry);
    }
}

void MovieClip1::ReadSceneChains(const Opal::DOMNodeIterator& element)
{
    for (const Opal::DOMNodeIterator& chain : Opal::Children(element)) {
        if (chain.GetType() != Opal::DOMNODE_ELEMENT || !NodeNameIs(chain.GetName(), "Chain"))
            continue;
        const Opal::DOMAttributeIterator chainName = chain.FindAttribute("name");
        if (!chainName.IsPresent())
            continue;
        // A chain name that occurs again replaces the earlier entries instead of adding to them.
        std::vector<KString>& entries = scene_chains[chainName.GetString()];
        entries.clear();
        for (const Opal::DOMNodeIterator& e : Opal::Children(chain)) {
            const Opal::DOMAttributeIterator entryName = e.FindAttribute("name");
            if (entryName.IsPresent())
                entries.push_back(entryName.GetString());
        }
    }
}

void MovieClip1::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    if (writer == nullptr)
        return;
    writer->StartElement("MovieClip");
    writer->WriteAttribute(nameKey, name);
    WriteChildrenDOM(writer);
    WriteScenes(writer, scenes);
    writer->StopElement();
}

void MovieClip1::OpenFile(const KString& path, Opal::ObjectLibrary* library)
{
    ReadClipFile(path, "MovieClip", kFileMessages,
                 [this, library](const Opal::DOMNodeIterator& root) { ParseDOM(root, library); });
}

bool MovieClip1::HitTest(int x, int y)
{
    return FindDeepestChildAt(x, y, false, true) != nullptr;
}

void MovieClip1::OnCloned(const DisplayObject*)
{
    // The copy constructor took the source's listener along; without this the clone's key frames
    // would be reported to it too.
    listener = nullptr;
}

void MovieClip1::EnterKeyFrame()
{
    tween.valid = false;
    from_key_frame.Apply(this);
    OnKeyFrame(from_key_frame);
}

void MovieClip1::OnKeyFrame(const KeyFrame& keyFrame)
{
    // The listener is tested anew before each call, because a handler may have removed it through
    // SetListener.
    if (listener != nullptr && !keyFrame.script.empty())
        listener->OnScript(keyFrame.script, this);
    if (listener != nullptr && !keyFrame.sound_name.empty())
        listener->OnSound(keyFrame.sound_name);
    PlayKeyFrameSound(keyFrame.sound_id);
    if (listener != nullptr)
        listener->OnKeyFrame(this);
}

// Clearing started makes the next OnUpdate choose a scene as at the beginning: the queue, then
// "Idle", then the first scene that plays. Names already taken from the queue are not put back.
void MovieClip1::Restart()
{
    scene_start = 0.0f;
    clip_time = 0.0f;
    started = false;
    stopped = false;
}

void MovieClip1::Stop()
{
    started = true;
    stopped = true;
}

bool MovieClip1::GotoAndPlay(const KString& sceneName, float blendTime)
{
    tween.valid = false;
    const auto scene = scenes.find(sceneName);
    if (scene != scenes.end()) {
        // Copied first: the name may be current_scene's own, which this replaces.
        const KString playing = scene->first;
        scene->second.MakeBlendIn(current_scene, this, blendTime);
        // Scene time 0 lies blendTime ahead: at clip_time 10 a blend of 0.5 gives a scene_start of
        // 10.5 and a scene time of -0.5. A blendTime of -2 gives 8, so the scene starts 2 seconds
        // in.
        scene_start = clip_time + blendTime;
        if (blendTime > 0.0f && current_scene.IsLoop())
            play_queue.push_back(playing);
        stopped = false;
        // The scene time is -blendTime; taken as given rather than as
        // clip_time - scene_start, whose rounding could put it a hair before
        // the captured key frame and pick that key frame as the next one too.
        const float sceneTime = -blendTime;
        if (current_scene.GetKeyFrameAt(from_key_frame, sceneTime)) {
            EnterKeyFrame();
            started = true;
            if (!current_scene.GetNextKeyFrame(to_key_frame, sceneTime))
                stopped = true;
            return true;
        }
    }
    const auto chain = scene_chains.find(sceneName);
    if (chain == scene_chains.end())
        return false;
    // Entries that are chain names themselves are left out. Two chains naming each other would
    // otherwise clear and refill the queue in turn and recurse without end.
    play_queue.clear();
    for (const KString& entry : chain->second)
        if (scene_chains.find(entry) == scene_chains.end())
            play_queue.push_back(entry);
    return PlayFromQueue();
}

bool MovieClip1::PlayFromQueue()
{
    while (!play_queue.empty()) {
        // Copied and popped before the call, because GotoAndPlay may clear or refill the queue. A
        // name that cannot be played is dropped and the next one tried.
        const KString entry = play_queue.front();
        play_queue.pop_front();
        if (GotoAndPlay(entry, 0.0f))
            return true;
    }
    return false;
}

void MovieClip1::AdvanceScene()
{
    tween.valid = false;
    if (stopped)
        return;
    if (started) {
        const float t = GetSceneTime();
        if (current_scene.GetKeyFrameAt(from_key_frame, t) && current_scene.GetNextKeyFrame(to_key_frame, t)) {
            EnterKeyFrame();
            return;
        }
        // The queue goes before the directive, so a looping scene gives way to a queued one at its
        // end. This is also how a looping scene that was blended in continues: GotoAndPlay queued
        // its name, and the stored scene follows without the blend-in part.
        if (PlayFromQueue())
            return;
        // Passed as a copy, because the commands in it overwrite to_key_frame.
        if (!to_key_frame.directive.empty())
            ExecuteDirective(KString(to_key_frame.directive));
        return;
    }
    if (PlayFromQueue() || GotoAndPlay("Idle", 0.0f))
        return;
    for (unsigned i = 0; i < scenes.size(); ++i)
        if (GotoAndPlay(SceneNameAt(scenes, i), 0.0f))
            return;
    // Nothing could be started, so the clip halts until GotoAndPlay or Restart clears the flag.
    stopped = true;
}

void MovieClip1::OnUpdate(float dt)
{
    if (!started) {
        AdvanceScene();
        started = true;
    }
    clip_time += dt;
    if (stopped)
        return;
    float local = GetSceneTime() - from_key_frame.time;
    float span = to_key_frame.time - from_key_frame.time;
    if (NearOrPast(local, span)) {
        AdvanceScene();
        // AdvanceScene may have changed both the pair and scene_start, so the two values are
        // computed again.
        local = GetSceneTime() - from_key_frame.time;
        span = to_key_frame.time - from_key_frame.time;
    }
    if (local > span || stopped)
        return;
    // Targets are resolved once for a pair and reused until tween.valid is cleared. The key-frame
    // functions take milliseconds: 0.25 s into a span of 0.5 s is passed as 250 of 500.
    if (!tween.valid) {
        tween.linkable = from_key_frame.LinkInterpolation(this, to_key_frame, span * 1000.0f, tween.links);
        tween.valid = true;
    }
    if (tween.linkable)
        KeyFrame::InterpolateLinked(tween.links, local * 1000.0f, span * 1000.0f);
    else
        from_key_frame.Interpolate(this, to_key_frame, local * 1000.0f, span * 1000.0f);
}

void MovieClip1::ExecuteDirective(const KString& text)
{
    ScriptBox box;
    SetupLayoutVariables(&box, this);
    for (const std::string& piece : SplitDirective(text)) {
        const std::vector<std::string> words = SplitWords(piece);
        if (!words.empty() && ExecutePiece(words, box))
            return;
    }
}

bool MovieClip1::ExecutePiece(const std::vector<std::string>& words, ScriptBox& box)
{
    const std::string& command = words[0];
    if (WordIs(command, "stop")) {
        from_key_frame = to_key_frame;
        EnterKeyFrame();
        stopped = true;
        return true;
    }
    if (WordIs(command, "gotoAndPlay")) {
        KString sceneName;
        float blend = 0.0f;
        std::vector<std::string> parts;
        for (std::size_t i = 1; i < words.size(); ++i) {
            parts.clear();
            Opal::SplitString(words[i], parts, ":");
            if (parts.size() < 2)
                continue;
            if (WordIs(parts[0], "scene"))
                sceneName = parts[1];
            else if (WordIs(parts[0], "time"))
                blend = EvaluateObjectFormula(box, parts[1], this);
        }
        if (!sceneName.empty())
            (void)GotoAndPlay(sceneName, blend);
        // False whether or not the scene started, so the remaining pieces still run and a later
        // one can replace the scene.
        return false;
    }
    // The stored scene starts again at the present clip time, and an overshoot is not carried
    // over: a scene of 1.0 s that ends at scene time 1.02 resumes at 0, not at 0.02.
    if (WordIs(command, "loop")) {
        (void)GotoAndPlay(KString(current_scene.name), 0.0f);
    } else if (WordIs(command, "pingpong")) {
        // Only the playing copy is reversed; the entry in scenes keeps its order. The clock is not
        // reset, so the new pair is looked up at the same t. If there is none, the stored scene
        // starts from 0 again.
        const float t = GetSceneTime();
        current_scene.MakeReversed(current_scene, t);
        if (current_scene.GetKeyFrameAt(from_key_frame, t) && current_scene.GetNextKeyFrame(to_key_frame, t))
            EnterKeyFrame();
        else
            (void)GotoAndPlay(KString(current_scene.name), 0.0f);
    } else if (command == "idle") {
        if (GotoAndPlay("Idle", 0.0f))
            return true;
    } else if (command == "delay") {
        if (words.size() == 1)
            return false;
        std::vector<std::string> parts;
        Opal::SplitString(words[1], parts, ":");
        // The format defines no delay: the time is evaluated and not used.
        if (parts.size() >= 2 && parts[0] == "time")
            (void)EvaluateObjectFormula(box, parts[1], this);
    }
    // Also reached after "loop", "pingpong", a "delay" with an argument and an "idle" that did not
    // start, so a scene or chain bearing the command's own name is played here too. When there is
    // none, the result is false and the next piece is processed.
    return GotoAndPlay(KString(command), 0.0f);
}

}  // namespace OpalAnimation
