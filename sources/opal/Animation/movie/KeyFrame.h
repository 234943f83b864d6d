#pragma once

// A point in time of a scene: one Frame per target plus three texts the
// movie clip acts on when it arrives here (a script, a directive, a sound).
// Key frames are values: scenes, clips and controllers copy them, and the
// captures Apply makes live in those copies.
//
// Targets are found by name (or path) below the clip with the container's
// depth-first search. The dictionary holds working copies of the frames by
// name (ASCII case ignored): Apply overwrites the entries of the targets it
// found with their live states, so the tween to the next key frame starts
// from what the objects really show. It is rebuilt from `frames` whenever
// its size differs, which a frame without a name or a duplicate name causes
// on every use (the duplicate is warned about each time).

#include <cstdint>
#include <map>
#include <vector>

#include "sources/opal/Animation/displayobject/DisplayObjectContainer.h"
#include "sources/opal/Animation/movie/Frame.h"
#include "sources/opal/Animation/movie/KeyFramePropertyMap.h"

namespace OpalAnimation {

class DisplayObject;

using TargetNameSet = TagSet;

// A tween between two key frames resolved once, so that each update reads
// only these compact records instead of the key frames' dictionaries: per
// target the values it moves between and the destination's easing, or the
// start frame to apply outright.
struct TweenValue {
    int id = 0;  // KeyFramePropertyId
    float from = 0.0f;
    float to = 0.0f;
};
struct TweenLink {
    DisplayObject* target = nullptr;
    // When set, applied outright (the next key frame does not name the
    // target, or the duration is not positive).
    const Frame* apply = nullptr;
    OpalTweener::EasingFuncWrapper easing;
    // values[first, first + count) of the links' table, in tween order.
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    bool position = false;
    Opal::PointF positionFrom;
    Opal::PointF positionTo;
};
struct TweenLinks {
    std::vector<TweenLink> links;
    std::vector<TweenValue> values;
};

class KeyFrame {
public:
    explicit KeyFrame(float startTime = 0.0f) : time(startTime) {}
    // A full frame of every descendant of `clip` (not the clip itself).
    KeyFrame(DisplayObject* clip, float startTime);
    // A full frame of every named target that exists below `clip`.
    KeyFrame(DisplayObject* clip, const TargetNameSet& names, float startTime);
    KeyFrame(const KeyFrame&) = default;
    KeyFrame& operator=(const KeyFrame&) = default;
    virtual ~KeyFrame() = default;

    // A "KeyFrame" element: "time", then "Frame", "Script", "Directive" and
    // "Sound" children. The texts start empty; frames and time keep what the
    // key frame had, and a "Frame" naming an existing frame reads onto it.
    // A sound name is looked up as a sample id only when a library is given.
    virtual void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library);
    // The "KeyFrame" element; the name key is not used. The sample id and
    // the masks are not written.
    virtual void WriteDOM(Opal::DOMWriter* writer, const char* nameKey);
    // What the element holds: "time", the frames and the texts.
    void WriteContent(Opal::DOMWriter* writer);

    void FillDisplayObjectDictionary();
    // Sets every frame on its target and captures the targets' resulting
    // states into the dictionary.
    void Apply(DisplayObject* clip);
    // Sets the properties the frame's mask names, in the fixed order the
    // objects expect (clip rectangle first, position before size).
    static void ApplyFrame(DisplayObject* target, const Frame& frame);
    // The eased state between this key frame and `next` at t of duration
    // (any unit, the same for both) set on the targets; the destination
    // frame's mask and easing govern each tween; discrete properties switch
    // only when a key frame is applied.
    void Interpolate(DisplayObject* clip, KeyFrame& next, float t, float duration);
    // Resolves what Interpolate(clip, next, any t, duration) sets, in the
    // same order, so a caller can repeat the tween without the name
    // lookups. False (nothing resolved) when a dictionary cannot hold its
    // entries in place: a frame without a name or a duplicate name makes it
    // rebuild at every use.
    bool LinkInterpolation(DisplayObject* clip, KeyFrame& next, float duration, TweenLinks& out);
    // The linked tween at t; this key frame must be unchanged since it was
    // linked, and the targets alive.
    static void InterpolateLinked(const TweenLinks& linked, float t, float duration);
    // The same state recorded into the map instead of set on objects.
    void RecordInterpolated(KeyFramePropertyMap* map, KeyFrame& next, float t, float duration);
    void CaptureSubtree(DisplayObject* object, bool includeSelf);
    void ClearPropertyMasks();
    std::vector<KString> GetTargetNames() const;

    KString directive;
    KString sound_name;
    int sound_id = -1;
    KString script;
    std::vector<Frame> frames;
    float time = 0.0f;
    std::map<KString, Frame, NoCaseAsciiLess> display_object_dictionary;
};

// The target of a frame name below `root`: a plain name is searched
// depth-first without building a path (no allocation per call); a path goes
// through DisplayObjectContainer::FindChild. Both give the same object.
DisplayObject* FindTarget(DisplayObject* root, const KString& name);

}  // namespace OpalAnimation
