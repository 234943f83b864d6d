#pragma once

// Animations: named sets of timelines, each keyed at times in seconds.
//
// Bone timelines are relative to the setup pose: rotate adds degrees, translate
// adds to x and y, scale multiplies, shear adds degrees. Colour keys are the
// slot's colour itself; attachment keys name what the slot shows (or nothing);
// draw-order keys give the whole order of the slots (none: the setup order);
// event keys fire events. Between two keys a value follows the earlier key's
// curve: linear, stepped (it holds the earlier value) or a cubic bezier from
// (0, 0) to (1, 1) through two control points, sampled when the data is read.
//
// Applying a timeline at a time blends the current pose toward the keyed
// value by alpha (1 replaces it); before its first key a timeline changes
// nothing.

#include <cstddef>
#include <cstdint>

#include "platform/skeletal/SkelMemory.h"

class SkelSkeleton;

struct SkelEventData {
    SkelString name;
    int intValue = 0;
    float floatValue = 0.0f;
    SkelString stringValue;
    bool hasString = false;
};

// One key of an event timeline: its data and the values it fires with.
struct SkelEvent {
    const SkelEventData* data = nullptr;
    float time = 0.0f;
    int intValue = 0;
    float floatValue = 0.0f;
    SkelString stringValue;
    bool hasString = false;
    const char* getString() const { return hasString ? stringValue.c_str() : nullptr; }
};

// Receives the events an animation fires while it is applied.
class SkelEventSink {
public:
    virtual void fire(const SkelEvent& event) = 0;

protected:
    ~SkelEventSink() = default;
};

class SkelTimeline {
public:
    enum Type : int { Rotate, Translate, Scale, Shear, Color, Attachment, Event, DrawOrder };

    explicit SkelTimeline(Type type) : m_type(type) {}
    SkelTimeline(const SkelTimeline&) = delete;
    SkelTimeline& operator=(const SkelTimeline&) = delete;
    virtual ~SkelTimeline() = default;

    // Poses the skeleton at `time`. `lastTime` is the time of the previous
    // apply (-1 before the first); events keyed in (lastTime, time] go to the
    // sink. `wrapped`: the animation looped since the last apply, so the
    // window is (lastTime, end] and [0, time]. Attachment, draw-order and
    // event timelines only act when `discrete` is set.
    virtual void apply(SkelSkeleton& skeleton, float lastTime, float time, bool wrapped, SkelEventSink* events,
                       float alpha, bool discrete) const = 0;
    // The time of the last key.
    virtual float getEnd() const = 0;
    Type getType() const { return m_type; }

private:
    Type m_type;
};

// Keys of `Stride` floats each (time first) with one curve per key.
class SkelCurveTimeline : public SkelTimeline {
public:
    // Samples per bezier curve (points between its ends).
    static constexpr int kBezierSamples = 9;

    SkelCurveTimeline(Type type, int stride) : SkelTimeline(type), m_stride(stride) {}

    // Sizes the timeline for `count` keys (all 0, linear).
    void setFrameCount(std::size_t count);
    std::size_t getFrameCount() const { return m_frames.size() / static_cast<std::size_t>(m_stride); }
    float* frame(std::size_t index) { return &m_frames[index * static_cast<std::size_t>(m_stride)]; }
    void setStepped(std::size_t index);
    // Control points (cx1, cy1), (cx2, cy2) of the curve from key `index` to
    // the next, each coordinate 0..1 on x.
    void setBezier(std::size_t index, float cx1, float cy1, float cx2, float cy2);
    // The eased fraction 0..1 for a linear fraction on key `index`'s curve.
    float getCurvePercent(std::size_t index, float percent) const;
    float getEnd() const override;

protected:
    // The key index whose interval holds `time` (time at or after key 0 and
    // before the last key) and the linear fraction within it.
    std::size_t findKey(float time, float& percent) const;
    bool beforeFirst(float time) const { return m_frames.empty() || time < m_frames[0]; }
    bool atOrAfterLast(float time) const
    {
        return time >= m_frames[m_frames.size() - static_cast<std::size_t>(m_stride)];
    }
    const float* lastFrame() const { return &m_frames[m_frames.size() - static_cast<std::size_t>(m_stride)]; }
    const float* frameAt(std::size_t index) const { return &m_frames[index * static_cast<std::size_t>(m_stride)]; }

    // Per key: kCurveLinear or kCurveStepped, or where the key's bezier
    // samples begin in m_bezier. Only a key that names a bezier curve costs
    // its samples, so no key costs much more than the text that wrote it.
    static constexpr int32_t kCurveLinear = -1;
    static constexpr int32_t kCurveStepped = -2;

    int m_stride;
    SkelVector<float> m_frames;
    SkelVector<int32_t> m_curves;
    SkelVector<float> m_bezier;  // x, y sample pairs
};

// Keys: time, degrees.
class SkelRotateTimeline : public SkelCurveTimeline {
public:
    explicit SkelRotateTimeline(int bone) : SkelCurveTimeline(Rotate, 2), boneIndex(bone) {}
    void apply(SkelSkeleton& skeleton, float lastTime, float time, bool wrapped, SkelEventSink* events, float alpha,
               bool discrete) const override;
    int boneIndex;
};

// Keys: time, x, y (translate, scale or shear, by the type).
class SkelTranslateTimeline : public SkelCurveTimeline {
public:
    SkelTranslateTimeline(Type type, int bone) : SkelCurveTimeline(type, 3), boneIndex(bone) {}
    void apply(SkelSkeleton& skeleton, float lastTime, float time, bool wrapped, SkelEventSink* events, float alpha,
               bool discrete) const override;
    int boneIndex;
};

// Keys: time, r, g, b, a.
class SkelColorTimeline : public SkelCurveTimeline {
public:
    explicit SkelColorTimeline(int slot) : SkelCurveTimeline(Color, 5), slotIndex(slot) {}
    void apply(SkelSkeleton& skeleton, float lastTime, float time, bool wrapped, SkelEventSink* events, float alpha,
               bool discrete) const override;
    int slotIndex;
};

// Keys: time, attachment name or none.
class SkelAttachmentTimeline : public SkelTimeline {
public:
    explicit SkelAttachmentTimeline(int slot) : SkelTimeline(Attachment), slotIndex(slot) {}
    void apply(SkelSkeleton& skeleton, float lastTime, float time, bool wrapped, SkelEventSink* events, float alpha,
               bool discrete) const override;
    float getEnd() const override { return times.empty() ? 0.0f : times.back(); }

    int slotIndex;
    SkelVector<float> times;
    SkelVector<SkelString> names;
    SkelVector<char> hasName;  // 0: the key hides the attachment
};

class SkelEventTimeline : public SkelTimeline {
public:
    SkelEventTimeline() : SkelTimeline(Event) {}
    void apply(SkelSkeleton& skeleton, float lastTime, float time, bool wrapped, SkelEventSink* events, float alpha,
               bool discrete) const override;
    float getEnd() const override { return events.empty() ? 0.0f : events.back().time; }

    SkelVector<SkelEvent> events;  // by time

private:
    void fireRange(SkelEventSink* sink, float after, float upTo, bool includeStart) const;
};

// The whole drawing order from the moves of one draw-order key: `moves` holds
// (slot, offset) pairs, slots ascending; each listed slot goes `offset`
// places from its setup place and the others keep their order in what is
// left. Fills order[0..slotCount) with slot indices using `unchanged`
// (slotCount ints) as scratch; false when the moves leave the slots or
// collide.
bool SkelComputeDrawOrder(const int* moves, std::size_t moveCount, int slotCount, int* order, int* unchanged);

class SkelDrawOrderTimeline : public SkelTimeline {
public:
    SkelDrawOrderTimeline() : SkelTimeline(DrawOrder) {}
    void apply(SkelSkeleton& skeleton, float lastTime, float time, bool wrapped, SkelEventSink* events, float alpha,
               bool discrete) const override;
    float getEnd() const override { return times.empty() ? 0.0f : times.back(); }

    // Per key: its time and its moves, moveCounts[k] (slot, offset) pairs
    // from moveStarts[k] in `moves` (none: the setup order). The whole order
    // is worked out when a key is applied, so a key costs what it lists.
    SkelVector<float> times;
    SkelVector<uint32_t> moveStarts;
    SkelVector<uint32_t> moveCounts;
    SkelVector<int> moves;
};

class SkelAnimation {
public:
    explicit SkelAnimation(const char* name) : m_name(name) {}
    SkelAnimation(const SkelAnimation&) = delete;
    SkelAnimation& operator=(const SkelAnimation&) = delete;
    ~SkelAnimation();

    const SkelString& getName() const { return m_name; }
    float getDuration() const { return m_duration; }
    void setDuration(float seconds) { m_duration = seconds; }
    // Takes the timeline.
    void addTimeline(SkelTimeline* timeline) { m_timelines.push_back(timeline); }
    const SkelVector<SkelTimeline*>& getTimelines() const { return m_timelines; }

    // Applies every timeline at the animation time `time`, which the caller
    // has already wrapped into the animation (see SkelTimeline::apply).
    void apply(SkelSkeleton& skeleton, float lastTime, float time, bool wrapped, SkelEventSink* events, float alpha,
               bool discrete) const;

private:
    SkelString m_name;
    float m_duration = 0.0f;
    SkelVector<SkelTimeline*> m_timelines;  // owned
};
