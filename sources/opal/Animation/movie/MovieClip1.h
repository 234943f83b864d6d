#pragma once

// The first movie format ("MovieClip"): interpolates the current pair of key
// frames straight onto its targets. Scenes follow one another through a
// play queue (filled from the document's "PlayList"), named scene chains, and
// the directive of the key frame that ends a scene ("stop", "loop",
// "pingpong", "idle", "delay", "gotoAndPlay", or a scene or chain name).
//
// Document: a "MovieClip" element (or the root element of the file its "src"
// names) with the display object's attributes and children, "autoplay",
// "Scenes", "PlayList" and "SceneChains". Scene and chain names ignore ASCII
// case. The clip's time advances in every update, halted or not; the scene
// time is clip_time - scene_start.
//
// The last key frame of a scene is never entered in ordinary play: the tween
// reaches its state, but its events fire only when a "stop" applies it.

#include <deque>
#include <map>
#include <vector>

#include "sources/opal/Animation/movie/MovieClip.h"
#include "sources/opal/Animation/movie/MovieDocument.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class ScriptBox;

namespace OpalAnimation {

class MovieClip1 : public MovieClip {
public:
    MovieClip1();
    // Copies every field (the clone plays on from the same scene, queue and
    // time); OnCloned then drops the listener.
    MovieClip1(const MovieClip1& other) = default;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "MovieClip"; }
    // A visible descendant under the point; the clip's own outline is not
    // tested.
    bool HitTest(int x, int y) override;
    void OnCloned(const DisplayObject* source) override;
    // The resolved tween targets are looked up again after any change below.
    void OnChildrenChanged() override { tween.valid = false; }
    void OnDescendantsChanged() override { tween.valid = false; }

    // A scene (blended in over blendTime; a negative time starts that far
    // into it) or a chain (queued, the first playable entry started).
    bool GotoAndPlay(const KString& name, float blendTime) override;
    void OnKeyFrame(const KeyFrame& keyFrame) override;
    void Restart() override;
    void Stop() override;
    bool IsStopped() const override { return stopped; }
    unsigned GetSceneCount() const override { return static_cast<unsigned>(scenes.size()); }
    KString GetCurrentSceneName() const override { return current_scene.name; }
    KString GetSceneName(unsigned index) const override { return SceneNameAt(scenes, index); }
    MovieClipListener* GetListener() const override { return listener; }
    void SetListener(MovieClipListener* value) override { listener = value; }
    void OpenFile(const KString& path, Opal::ObjectLibrary* library) override;

    // Applies from_key_frame in full and fires its events.
    virtual void EnterKeyFrame();

    float GetSceneTime() const { return clip_time - scene_start; }
    const std::deque<KString>& GetPlayQueue() const { return play_queue; }

private:
    void ReadPlayList(const Opal::DOMNodeIterator& element);
    void ReadSceneChains(const Opal::DOMNodeIterator& element);
    // Moves to the next key-frame pair, or past the scene's end to the queue
    // or the last key frame's directive; starts the clip when not started.
    void AdvanceScene();
    // True when an entry of the queue started.
    bool PlayFromQueue();
    void ExecuteDirective(const KString& text);
    // The words of one directive piece; true when the rest of the text is not
    // to be processed.
    bool ExecutePiece(const std::vector<std::string>& words, ScriptBox& box);

    KeyFrame from_key_frame;
    KeyFrame to_key_frame;
    SceneMap scenes;
    Scene current_scene;
    float scene_start = 0.0f;
    std::deque<KString> play_queue;
    std::map<KString, std::vector<KString>, NoCaseAsciiLess> scene_chains;
    float clip_time = 0.0f;
    bool started = false;
    bool stopped = false;
    MovieClipListener* listener = nullptr;

    // The current pair's tween, resolved at its first update: valid until
    // the pair or the tree changes. A copy starts unresolved (the links
    // point into the source's objects).
    struct TweenCache {
        TweenCache() = default;
        TweenCache(const TweenCache&) {}
        TweenCache& operator=(const TweenCache&)
        {
            valid = false;
            return *this;
        }
        TweenLinks links;
        bool valid = false;
        // False when the pair's dictionaries rebuild at every use.
        bool linkable = false;
    };
    TweenCache tween;
};

// Documents create MovieClip1 by the name "MovieClip".
static const OpalAnimation::CDisplayObjectConcreteCreator<MovieClip1> kMovieClip1Creator("MovieClip", 0);

}  // namespace OpalAnimation
