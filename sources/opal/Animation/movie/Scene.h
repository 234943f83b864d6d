#pragma once

// One named animation of a movie clip: key frames in play order on one time
// line (times are expected to rise and are never sorted). Each "KeyFrame"
// starts as a copy of the one before it with its masks cleared, so every
// key frame holds the full state of every target while marking only what
// its own element names; "KeyFrame0" captures the clip's whole subtree
// first. A scene lasts until its last key frame; playing never changes it:
// clips copy its key frames and derived scenes are fresh copies.

#include <vector>

#include "sources/opal/Animation/movie/KeyFrame.h"

namespace OpalAnimation {

class Scene {
public:
    Scene() = default;
    Scene(const Scene&) = default;
    Scene& operator=(const Scene&) = default;
    virtual ~Scene() = default;

    // A "Scene" element; `clip` is what "KeyFrame0" captures (may be null).
    virtual void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library, DisplayObject* clip);
    virtual void WriteDOM(Opal::DOMWriter* writer);

    void AddTargetNames(const KeyFrame& keyFrame);
    // The last key frame (searching backwards) whose time is before t or
    // within 0.01 of it.
    bool GetKeyFrameAt(KeyFrame& out, float t) const;
    // The first key frame whose time is strictly after t.
    bool GetNextKeyFrame(KeyFrame& out, float t) const;
    // The last key frame's directive is "!loop" (ASCII case ignored).
    bool IsLoop() const;
    // Played backwards from `offset`: key frames at negative times are left
    // out, each other one moves to L - time + offset (L the last time); the
    // first loses its directive and the last takes this scene's last one.
    Scene& MakeReversed(Scene& out, float offset) const;
    // Preceded by a capture of the live targets at -blend, so they tween from
    // what they show into the first key frame; a plain copy for a negative
    // blend, or a blend under 0.01 when the scene starts at 0 or before.
    Scene& MakeBlendIn(Scene& out, DisplayObject* clip, float blend) const;

    std::vector<KeyFrame> key_frames;
    KString name;
    TargetNameSet target_names;
};

}  // namespace OpalAnimation
