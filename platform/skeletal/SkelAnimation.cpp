/*
 * Applies keyed animation to a skeleton: an animation runs its timelines in stored order, and each
 * uses the time to change its bone or slot, fire events or set the draw order. Bone and colour
 * values are eased between keys, hold from the last key on, and are mixed into the current pose by
 * alpha, so a later timeline on the same target builds on the earlier one. Attachments, events and
 * draw order are not mixed; they act only when discrete is set.
 */
#include "platform/skeletal/SkelAnimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/skeletal/SkelMath.h"
#include "platform/skeletal/SkelSkeleton.h"

namespace {

// current moved toward target by alpha; exactly target at alpha 1.
float Blend(float current, float target, float alpha)
{
    return alpha >= 1.0f ? target : current + (target - current) * alpha;
}

// The last index whose time is at or before `time` (time at or after the
// first).
std::size_t LastAtOrBefore(const SkelVector<float>& times, float time)
{
    // Of equal times the last one counts: for 0, 1, 1, 2 and time 1 the result is 2. A time before
    // the first would wrap below zero, so callers test for that beforehand.
    const auto after = std::upper_bound(times.begin(), times.end(), time);
    return static_cast<std::size_t>(after - times.begin()) - 1;
}

}  // namespace

// ---- curves

void SkelCurveTimeline::setFrameCount(std::size_t count)
{
    // Wipes all keys and curves, so it must come before setStepped and setBezier, which index into
    // m_curves.
    m_frames.assign(count * static_cast<std::size_t>(m_stride), 0.0f);
    m_curves.assign(count, kCurveLinear);
    m_bezier.clear();
}

void SkelCurveTimeline::setStepped(std::size_t index)
{
    m_curves[index] = kCurveStepped;
}

void SkelCurveTimeline::setBezier(std::size_t index, float cx1, float cy1, float cx2, float cy2)
{
    // A bezier key stores the offset of its samples in m_bezier, x and y in turn; the samples of
    // the next one set start 2 * kBezierSamples later.
    m_curves[index] = static_cast<int32_t>(m_bezier.size());
    for (int i = 0; i < kBezierSamples; ++i) {
        const float t = static_cast<float>(i + 1) / static_cast<float>(kBezierSamples + 1);
        const float u = 1.0f - t;
        // Cubic bezier from (0, 0) to (1, 1).
        const float w1 = 3.0f * u * u * t;
        const float w2 = 3.0f * u * t * t;
        const float w3 = t * t * t;
        m_bezier.push_back(w1 * cx1 + w2 * cx2 + w3);
        m_bezier.push_back(w1 * cy1 + w2 * cy2 + w3);
    }
}

// Maps the share of time passed between two keys to the share of the value change, interpolating
// between the samples on either side of percent. A stepped key gives 0, which holds its value
// until the next key.
float SkelCurveTimeline::getCurvePercent(std::size_t index, float percent) const
{
    const int32_t curve = m_curves[index];
    if (curve == kCurveLinear)
        return percent;
    if (curve == kCurveStepped)
        return 0.0f;
    const float* samples = &m_bezier[static_cast<std::size_t>(curve)];
    float prevX = 0.0f;
    float prevY = 0.0f;
    for (int i = 0; i < kBezierSamples; ++i) {
        const float x = samples[2 * i];
        const float y = samples[2 * i + 1];
        if (x >= percent) {
            if (x <= prevX)
                return y;
            return prevY + (y - prevY) * (percent - prevX) / (x - prevX);
        }
        prevX = x;
        prevY = y;
    }
    if (prevX >= 1.0f)
        return 1.0f;
    // Past the last sample the line runs on to (1, 1): from sample (0.9, 0.95), percent 0.95 gives
    // 0.975. The test above keeps the divisor positive.
    return prevY + (1.0f - prevY) * (percent - prevX) / (1.0f - prevX);
}

float SkelCurveTimeline::getEnd() const
{
    return m_frames.empty() ? 0.0f : lastFrame()[0];
}

// Needs at least two keys, with time at or after the first and before the last; the apply methods
// settle other times first. For keys at 0, 1, 3, 4 and time 2 it returns 1 with percent 0.5.
std::size_t SkelCurveTimeline::findKey(float time, float& percent) const
{
    // Binary search over the key times: the last key at or before `time`.
    std::size_t low = 0;
    std::size_t high = getFrameCount() - 1;  // time is before this key
    while (high - low > 1) {
        const std::size_t middle = (low + high) / 2;
        if (frameAt(middle)[0] <= time)
            low = middle;
        else
            high = middle;
    }
    const float start = frameAt(low)[0];
    const float span = frameAt(low + 1)[0] - start;
    percent = span > 0.0f ? std::clamp((time - start) / span, 0.0f, 1.0f) : 0.0f;
    return low;
}

// ---- bone, colour, attachment, event and draw-order timelines

void SkelRotateTimeline::apply(SkelSkeleton& skeleton, float, float time, bool, SkelEventSink*, float alpha, bool) const
{
    if (beforeFirst(time))
        return;
    SkelBone& bone = skeleton.bones[static_cast<std::size_t>(boneIndex)];
    float angle;
    if (atOrAfterLast(time)) {
        angle = lastFrame()[1];
    } else {
        float percent;
        const std::size_t key = findKey(time, percent);
        const float from = frameAt(key)[1];
        // The difference is wrapped, not the angles: from 170 to -170 is a turn of 20 degrees, not
        // -340.
        angle = from + SkelWrapDegrees(frameAt(key + 1)[1] - from) * getCurvePercent(key, percent);
    }
    const float target = bone.data->rotation + angle;
    // Key angles are relative to the setup pose. Mixing wraps the difference again: from 350
    // toward 10 at alpha 0.5 gives 360.
    bone.rotation = alpha >= 1.0f ? target : bone.rotation + SkelWrapDegrees(target - bone.rotation) * alpha;
}

void SkelTranslateTimeline::apply(SkelSkeleton& skeleton, float, float time, bool, SkelEventSink*, float alpha,
                                  bool) const
{
    if (beforeFirst(time))
        return;
    SkelBone& bone = skeleton.bones[static_cast<std::size_t>(boneIndex)];
    float vx;
    float vy;
    if (atOrAfterLast(time)) {
        vx = lastFrame()[1];
        vy = lastFrame()[2];
    } else {
        float percent;
        const std::size_t key = findKey(time, percent);
        const float eased = getCurvePercent(key, percent);
        const float* from = frameAt(key);
        const float* to = frameAt(key + 1);
        vx = from[1] + (to[1] - from[1]) * eased;
        vy = from[2] + (to[2] - from[2]) * eased;
    }
    const SkelBoneData& setup = *bone.data;
    // Translation and shear add to the setup pose, while scale multiplies it: setup 2 with key 1.5
    // aims at 3. With x at 0, setup 10, key 5 and alpha 0.5, x becomes 7.5.
    switch (getType()) {
    case Translate:
        bone.x = Blend(bone.x, setup.x + vx, alpha);
        bone.y = Blend(bone.y, setup.y + vy, alpha);
        break;
    case Scale:
        bone.scaleX = Blend(bone.scaleX, setup.scaleX * vx, alpha);
        bone.scaleY = Blend(bone.scaleY, setup.scaleY * vy, alpha);
        break;
    case Shear:
        bone.shearX = Blend(bone.shearX, setup.shearX + vx, alpha);
        bone.shearY = Blend(bone.shearY, setup.shearY + vy, alpha);
        break;
    default: break;
    }
}

void SkelColorTimeline::apply(SkelSkeleton& skeleton, float, float time, bool, SkelEventSink*, float alpha, bool) const
{
    if (beforeFirst(time))
        return;
    float value[4];
    if (atOrAfterLast(time)) {
        std::copy(lastFrame() + 1, lastFrame() + 5, value);
    } else {
        float percent;
        const std::size_t key = findKey(time, percent);
        const float eased = getCurvePercent(key, percent);
        const float* from = frameAt(key);
        const float* to = frameAt(key + 1);
        for (int i = 0; i < 4; ++i)
            value[i] = from[1 + i] + (to[1 + i] - from[1 + i]) * eased;
    }
    // Unlike bone values, key colours are not relative to the setup pose; they are the target
    // itself.
    SkelColor& color = skeleton.slots[static_cast<std::size_t>(slotIndex)].color;
    color.r = Blend(color.r, value[0], alpha);
    color.g = Blend(color.g, value[1], alpha);
    color.b = Blend(color.b, value[2], alpha);
    color.a = Blend(color.a, value[3], alpha);
}

void SkelAttachmentTimeline::apply(SkelSkeleton& skeleton, float, float time, bool, SkelEventSink*, float,
                                   bool discrete) const
{
    if (!discrete || times.empty() || time < times[0])
        return;
    const std::size_t key = LastAtOrBefore(times, time);
    SkelSlot& slot = skeleton.slots[static_cast<std::size_t>(slotIndex)];
    if (!hasName[key]) {
        slot.attachment = nullptr;
        return;
    }
    if (slot.attachment != nullptr && slot.attachment->getName() == names[key])
        return;
    slot.attachment = skeleton.getAttachment(slotIndex, names[key]);
}

void SkelEventTimeline::fireRange(SkelEventSink* sink, float after, float upTo, bool includeStart) const
{
    // Fires times in (after, upTo], or from after itself with includeStart. The open start makes
    // an event at 0.5 fire once when a step 0.5 to 1 follows a step 0 to 0.5. The break relies on
    // events being sorted by time.
    for (const SkelEvent& event : events) {
        if (event.time > upTo)
            break;
        if (event.time > after || (includeStart && event.time >= after))
            sink->fire(event);
    }
}

void SkelEventTimeline::apply(SkelSkeleton&, float lastTime, float time, bool wrapped, SkelEventSink* sink, float,
                              bool discrete) const
{
    if (!discrete || sink == nullptr || events.empty())
        return;
    if (wrapped) {
        // After a loop the tail comes first, then the start including 0: going from 0.9 to 0.1,
        // events at 0, 0.05 and 0.95 fire as 0.95, 0, 0.05.
        fireRange(sink, lastTime, std::numeric_limits<float>::infinity(), false);
        fireRange(sink, 0.0f, time, true);
        return;
    }
    // An event at 0 fires here only if lastTime is below 0.
    fireRange(sink, lastTime, time, false);
}

// Moves are pairs of slot and offset, in rising slot order. Moved slots take their targets and the
// rest fill the gaps in their old order: with 4 slots, the move (0, +2) gives 1, 2, 0, 3. Both
// arrays need slotCount entries; after false, order must not be used.
bool SkelComputeDrawOrder(const int* moves, std::size_t moveCount, int slotCount, int* order, int* unchanged)
{
    std::fill(order, order + slotCount, -1);
    int kept = 0;
    int original = 0;
    for (std::size_t k = 0; k < moveCount; ++k) {
        const int slot = moves[2 * k];
        const int offset = moves[2 * k + 1];
        if (slot < original || slot >= slotCount)
            return false;
        while (original != slot)
            unchanged[kept++] = original++;
        const long target = static_cast<long>(original) + offset;
        if (target < 0 || target >= slotCount || order[target] != -1)
            return false;
        order[target] = original++;
    }
    while (original < slotCount)
        unchanged[kept++] = original++;
    for (int k = slotCount - 1; k >= 0; --k)
        if (order[k] == -1)
            order[k] = unchanged[--kept];
    return true;
}

void SkelDrawOrderTimeline::apply(SkelSkeleton& skeleton, float, float time, bool, SkelEventSink*, float,
                                  bool discrete) const
{
    if (!discrete || times.empty() || time < times[0])
        return;
    const std::size_t key = LastAtOrBefore(times, time);
    SkelVector<SkelSlot*>& drawOrder = skeleton.drawOrder;
    const int slotCount = static_cast<int>(drawOrder.size());
    // A key without moves restores the setup order, and returning here avoids indexing moves where
    // the key has none.
    if (moveCounts[key] == 0) {
        for (int i = 0; i < slotCount; ++i)
            drawOrder[static_cast<std::size_t>(i)] = &skeleton.slots[static_cast<std::size_t>(i)];
        return;
    }
    // One scratch array serves as both work lists, so it must hold twice slotCount entries.
    int* order = skeleton.orderScratch.data();
    if (!SkelComputeDrawOrder(&moves[moveStarts[key]], moveCounts[key], slotCount, order, order + slotCount))
        return;  // checked when read
    // The entries are slot numbers, so the result does not depend on the draw order an earlier key
    // left.
    for (int i = 0; i < slotCount; ++i)
        drawOrder[static_cast<std::size_t>(i)] = &skeleton.slots[static_cast<std::size_t>(order[i])];
}

// ---- animations

SkelAnimation::~SkelAnimation()
{
    // The animation owns its timelines.
    for (SkelTimeline* timeline : m_timelines)
        SkelDelete(timeline);
}

void SkelAnimation::apply(SkelSkeleton& skeleton, float lastTime, float time, bool wrapped, SkelEventSink* events,
                          float alpha, bool discrete) const
{
    for (const SkelTimeline* timeline : m_timelines)
        timeline->apply(skeleton, lastTime, time, wrapped, events, alpha, discrete);
}
