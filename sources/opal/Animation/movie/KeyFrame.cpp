/*
 * Holds the states of several named targets at one time and puts them on the display objects below
 * a clip, outright or tweened into a following key frame. Parsing and capturing fill the list of
 * frames; applying and tweening first copy the named ones into a dictionary, and tweens read only
 * that copy. Apply writes the live state back into the dictionary, so a later tween starts from
 * where the objects really are. A tween runs directly, through prepared links, or into a recorder,
 * and in all three the mask of the following frame chooses the properties.
 */
#include "sources/opal/Animation/movie/KeyFrame.h"

#include <bit>
#include <cstring>
#include <iterator>

#include "engine/system/StringUtils.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/library/ObjectLibrary.h"

namespace OpalAnimation {

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

// Target names match without regard to case, by the ASCII comparison, while NameIs uses the
// general one for element and attribute names.
bool SameTarget(const KString& a, const KString& b)
{
    return KString::compareNoCaseAscii(a.c_str(), b.c_str()) == 0;
}

// Depth first: a child is tested before its own descendants, and its whole subtree before its next
// sibling. With duplicate names the first in that order wins; the root itself is not a candidate.
DisplayObject* FindNamedBelow(DisplayObject* root, const KString& name)
{
    for (const ChildEntry& entry : root->GetChildren()) {
        DisplayObject* c = entry.child;
        if (c == nullptr)
            continue;
        if (SameTarget(c->name, name))
            return c;
        if (DisplayObject* found = FindNamedBelow(c, name))
            return found;
    }
    return nullptr;
}

// The first text or CDATA child of the element, as the key frame keeps it.
KString ReadElementText(const Opal::DOMNodeIterator& element)
{
    // Other kinds of children are passed over, and text after the first match is ignored.
    for (const Opal::DOMNodeIterator& c : Opal::Children(element)) {
        // Entities are decoded only when the reader has not done it yet; a second pass would turn
        // "&amp;lt;" into "<" instead of "&lt;".
        if (c.GetType() == Opal::DOMNODE_TEXT)
            return c.TextIsDecoded() ? c.GetText() : Opal::DecodeXmlEntities(c.GetText());
        if (c.GetType() == Opal::DOMNODE_CDATA) {
            // CDATA has no entities to decode, so the bytes are taken as they are, with an
            // explicit length.
            const Opal::DOMBytes bytes = c.GetCDATA();
            return KString(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
    }
    return KString();
}

void WriteTextElement(Opal::DOMWriter* writer, const char* element, const KString& text)
{
    writer->StartElement(element);
    writer->WriteText(Opal::EncodeXmlEntities(text));
    // When the writer reports that the text has already closed the element, another StopElement
    // would be one too many.
    if (!writer->TextClosesElement())
        writer->StopElement();
}

// Continuous properties as (frame bit, property id, state field); the
// animation values follow them separately.
struct FloatProperty {
    // Tested on the frame that governs: the following frame in a tween, the frame itself when it
    // is applied or recorded whole.
    int bit;
    int id;
    // A member pointer lets one loop read the same property from both frames.
    float DisplayObjectState::*field;
};

// The order counts: it is the order in which a tween sets the values, and the index functions
// below count entries from the start of this table. A new entry shifts the indexes of all that
// follow, which kBefore takes into account.
constexpr FloatProperty kTweenedBeforePosition[] = {
    {kFrameRotation, kPropRotation, &DisplayObjectState::rotation},
    {kFrameXRotation, kPropXRotation, &DisplayObjectState::x_rotation},
    {kFrameYRotation, kPropYRotation, &DisplayObjectState::y_rotation},
    {kFrameWidth, kPropWidth, &DisplayObjectState::width},
    {kFrameHeight, kPropHeight, &DisplayObjectState::height},
    {kFrameAlpha, kPropAlpha, &DisplayObjectState::alpha},
    {kFrameScaleX, kPropScaleX, &DisplayObjectState::scale_x},
    {kFrameScaleY, kPropScaleY, &DisplayObjectState::scale_y},
    {kFrameSkewX, kPropSkewX, &DisplayObjectState::skew_x},
    {kFrameSkewY, kPropSkewY, &DisplayObjectState::skew_y},
};

// Kept apart because a tween on an object sets both coordinates with a single SetPosition, while
// the recorder takes them as two floats.
constexpr FloatProperty kPosition[] = {
    {kFrameX, kPropX, &DisplayObjectState::x},
    {kFrameY, kPropY, &DisplayObjectState::y},
};

constexpr FloatProperty kTweenedAfterPosition[] = {
    {kFrameShade, kPropShade, &DisplayObjectState::shade},
    {kFrameHighlight, kPropHighlight, &DisplayObjectState::highlight},
    {kFrameRShade, kPropRShade, &DisplayObjectState::r_shade},
    {kFrameGShade, kPropGShade, &DisplayObjectState::g_shade},
    {kFrameBShade, kPropBShade, &DisplayObjectState::b_shade},
};

// With no `b` the values and the mask of `a` are used and `t` and `duration` are not read. With
// `b` its mask decides, even for properties that `a` does not mark.
void RecordFloats(KeyFramePropertyRecorder& recorder, const FloatProperty* begin, const FloatProperty* end,
                  const Frame& a, const Frame* b, float t, float duration)
{
    for (const FloatProperty* p = begin; p != end; ++p) {
        const Frame& governing = b != nullptr ? *b : a;
        if (!governing.Has(p->bit))
            continue;
        const float from = a.*(p->field);
        // Equal ends are recorded without easing, so the value stays exact. LinkTween drops such a
        // property instead, since the object needs no change.
        if (b == nullptr || from == b->*(p->field))
            recorder.SetFloat(p->id, from);
        else
            recorder.SetFloat(p->id, b->easing.Ease(t, from, b->*(p->field), duration));
    }
}

// The same rules as RecordFloats, for values that live in an array and are addressed by index
// rather than by property id.
void RecordAnimationValues(KeyFramePropertyRecorder& recorder, const Frame& a, const Frame* b, float t, float duration)
{
    const Frame& governing = b != nullptr ? *b : a;
    for (int i = 0; i < DisplayObjectState::kAnimationValues; ++i) {
        if (!governing.Has(kFrameAnimationValue0 + i))
            continue;
        const float from = a.animation_value[i];
        const float value = b == nullptr || from == b->animation_value[i]
                                ? from
                                : b->easing.Ease(t, from, b->animation_value[i], duration);
        recorder.SetAnimationValue(static_cast<unsigned>(i), value);
    }
}

// Every bit of the frame's mask, as recorded ids in ascending order.
void RecordFull(KeyFramePropertyRecorder& recorder, const Frame& a)
{
    // The null frame makes the two zeros after it unused.
    RecordFloats(recorder, std::begin(kTweenedBeforePosition), std::end(kTweenedBeforePosition), a, nullptr, 0, 0);
    RecordFloats(recorder, std::begin(kPosition), std::end(kPosition), a, nullptr, 0, 0);
    RecordFloats(recorder, std::begin(kTweenedAfterPosition), std::end(kTweenedAfterPosition), a, nullptr, 0, 0);
    RecordAnimationValues(recorder, a, nullptr, 0, 0);
    // From here on come properties that are not eased. They are recorded only in this function, so
    // a tween with a following frame leaves them out.
    if (a.Has(kFrameVisible))
        recorder.SetVisible(a.visible);
    if (a.Has(kFrameZOrder))
        recorder.SetZOrder(a.z_order);
    // One mask bit covers both coordinates, but the recorder keeps them as two properties.
    if (a.Has(kFrameRotationCenter)) {
        recorder.SetRotationCenterX(a.rotation_center.x);
        recorder.SetRotationCenterY(a.rotation_center.y);
    }
    if (a.Has(kFrameMirrorX))
        recorder.SetMirrorX(a.mirror_x);
    if (a.Has(kFrameMirrorY))
        recorder.SetMirrorY(a.mirror_y);
    if (a.Has(kFrameBlendMode))
        recorder.SetBlendMode(a.blendmode);
    if (a.Has(kFrameClipChildren))
        recorder.SetClipChildren(a.clip_children);
}

// Derived from the tables, so the index functions follow when entries are added. At present
// kBefore is 10 and kAfter is 5, which puts the first animation value at index 15.
constexpr int kBefore = static_cast<int>(std::size(kTweenedBeforePosition));
constexpr int kAfter = static_cast<int>(std::size(kTweenedAfterPosition));

// Bit i of a plan's mask: entry i of kTweenedBeforePosition, then of
// kTweenedAfterPosition, then animation value i - kBefore - kAfter; the order
// in which the tween sets them.
float TweenedValue(const DisplayObjectState& s, int index)
{
    // Index 12 is entry 2 of the second table, r_shade; index 16 is animation_value[1].
    if (index < kBefore)
        return s.*(kTweenedBeforePosition[index].field);
    if (index < kBefore + kAfter)
        return s.*(kTweenedAfterPosition[index - kBefore].field);
    return s.animation_value[index - kBefore - kAfter];
}

// Must split the index exactly as TweenedValue does, or a value would be tested against another
// property's bit. Index 16 gives 27 + 16 - 15 = 28, the bit of animation_value[1].
int TweenedBit(int index)
{
    if (index < kBefore)
        return kTweenedBeforePosition[index].bit;
    if (index < kBefore + kAfter)
        return kTweenedAfterPosition[index - kBefore].bit;
    return kFrameAnimationValue0 + index - kBefore - kAfter;
}

// The same split once more, giving the id that ApplyFloatProperty takes. The ids of the animation
// values have to be consecutive for this sum to hold.
int TweenedId(int index)
{
    if (index < kBefore)
        return kTweenedBeforePosition[index].id;
    if (index < kBefore + kAfter)
        return kTweenedAfterPosition[index - kBefore].id;
    return kPropAnimationValue0 + index - kBefore - kAfter;
}

// The tween from `a` into `b` as values to ease: the continuous properties
// `b` marks whose values differ, in the order they are set, then the
// position (both coordinates eased when either moves).
void LinkTween(const Frame& a, const Frame& b, TweenLink& link, std::vector<TweenValue>& values)
{
    link.easing = b.easing;
    // An offset rather than a pointer, because all links share one vector and a later link may
    // make it reallocate.
    link.first = static_cast<std::uint32_t>(values.size());
    for (int i = 0; i < kBefore + kAfter + DisplayObjectState::kAnimationValues; ++i) {
        const float from = TweenedValue(a, i);
        const float to = TweenedValue(b, i);
        // Unmarked and unchanged properties cost nothing per step: they get no entry here.
        if (b.Has(TweenedBit(i)) && from != to)
            values.push_back(TweenValue{TweenedId(i), from, to});
    }
    link.count = static_cast<std::uint32_t>(values.size()) - link.first;
    // A coordinate counts as moving only if `b` marks it and it differs. Both ends are stored
    // whole because SetPosition takes a full point.
    link.position = (b.Has(kFrameX) && a.x != b.x) || (b.Has(kFrameY) && a.y != b.y);
    link.positionFrom = Opal::PointF(a.x, a.y);
    link.positionTo = Opal::PointF(b.x, b.y);
}

// `values` is the array that link.first counts into. The target is used without a null test, so a
// link may be applied only while its object exists; links are made only for targets that were
// found.
void ApplyLinkedTween(const TweenLink& link, const TweenValue* values, float t, float duration)
{
    for (std::uint32_t i = 0; i < link.count; ++i) {
        const TweenValue& v = values[link.first + i];
        // Ease takes the end value itself, not the difference from the start.
        ApplyFloatProperty(link.target, v.id, link.easing.Ease(t, v.from, v.to, duration));
    }
    if (link.position) {
        const Opal::PointF point(link.easing.Ease(t, link.positionFrom.x, link.positionTo.x, duration),
                                 link.easing.Ease(t, link.positionFrom.y, link.positionTo.y, duration));
        link.target->SetPosition(point, false);
    }
}

// One dictionary entry of Interpolate: the tween into `b`, or `a` applied
// outright when there is no `b`.
void InterpolateOne(DisplayObject* target, const Frame& a, const Frame* b, float t, float duration)
{
    if (b == nullptr) {
        KeyFrame::ApplyFrame(target, a);
        return;
    }
    // The same records a linked tween keeps, made on the stack: at most one
    // value per continuous property.
    TweenValue stack[kBefore + kAfter + DisplayObjectState::kAnimationValues];
    // Relies on a new TweenLink having `first` and `count` at 0, so that the values are read from
    // stack[0] on, and no position flag or frame to apply.
    TweenLink link;
    link.target = target;
    link.easing = b->easing;
    // Selects values as LinkTween does, without touching the heap. The two must be changed
    // together, or direct and linked tweens would give different results.
    for (int i = 0; i < kBefore + kAfter + DisplayObjectState::kAnimationValues; ++i) {
        const float from = TweenedValue(a, i);
        const float to = TweenedValue(*b, i);
        if (b->Has(TweenedBit(i)) && from != to)
            stack[link.count++] = TweenValue{TweenedId(i), from, to};
    }
    link.position = (b->Has(kFrameX) && a.x != b->x) || (b->Has(kFrameY) && a.y != b->y);
    link.positionFrom = Opal::PointF(a.x, a.y);
    link.positionTo = Opal::PointF(b->x, b->y);
    ApplyLinkedTween(link, stack, t, duration);
}

}  // namespace

// An empty name finds nothing, so a frame without a name is never applied to an object.
DisplayObject* FindTarget(DisplayObject* root, const KString& name)
{
    if (root == nullptr || name.empty())
        return nullptr;
    // A name with a separator is a path and goes to the object's own lookup; a plain name is
    // searched through all levels below the root.
    if (std::strpbrk(name.c_str(), ":/\\") != nullptr)
        return root->FindChild(name);
    return FindNamedBelow(root, name);
}

// Captures everything below the clip but not the clip itself, each frame with every property bit
// set.
KeyFrame::KeyFrame(DisplayObject* clip, float startTime) : time(startTime)
{
    if (clip != nullptr)
        CaptureSubtree(clip, false);
}

KeyFrame::KeyFrame(DisplayObject* clip, const TargetNameSet& names, float startTime) : time(startTime)
{
    if (clip == nullptr)
        return;
    // Names that match no object are skipped, so there may be fewer frames than names.
    for (const KString& name : names) {
        if (DisplayObject* target = FindTarget(clip, name)) {
            frames.emplace_back();
            frames.back().CaptureFrom(*target);
        }
    }
}

// Parsing merges into the frames already held rather than replacing them: a known target is
// updated and an unknown one appended. Text and sound are reset first, even for an invalid node,
// whereas the time changes only if the attribute is present.
void KeyFrame::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    sound_name.clear();
    directive.clear();
    script.clear();
    sound_id = -1;
    if (!node.IsValid())
        return;
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node))
        if (NameIs(a.GetName(), "time"))
            time = a.AsFloat(0.0f);
    for (const Opal::DOMNodeIterator& e : Opal::Children(node)) {
        if (e.GetType() != Opal::DOMNODE_ELEMENT)
            continue;
        const KString element = e.GetName();
        if (NameIs(element, "Frame")) {
            const Opal::DOMAttributeIterator target = e.FindAttribute("target");
            if (!target.IsPresent())
                continue;
            const KString targetName = target.GetString();
            bool matched = false;
            // No break here: if several frames carry the name, each of them is updated.
            for (Frame& frame : frames) {
                if (SameTarget(frame.name, targetName)) {
                    frame.ParseDOM(e, library);
                    matched = true;
                }
            }
            if (!matched) {
                Frame frame;
                frame.ParseDOM(e, library);
                // Set after parsing so that the "target" attribute has the last word on the name.
                frame.name = targetName;
                frames.push_back(frame);
            }
        } else if (NameIs(element, "Script")) {
            // A later element of the same kind replaces the text of an earlier one.
            script = ReadElementText(e);
        } else if (NameIs(element, "Directive")) {
            directive = ReadElementText(e);
        } else if (NameIs(element, "Sound")) {
            const Opal::DOMAttributeIterator soundName = e.FindAttribute("name");
            if (soundName.IsPresent()) {
                sound_name = soundName.GetString();
                // Without a library the name is kept and the id stays -1.
                if (library != nullptr)
                    sound_id = library->GetSample(sound_name);
            }
        }
    }
}

// The element name passed in is ignored; the element is "KeyFrame" whatever the caller asks for.
void KeyFrame::WriteDOM(Opal::DOMWriter* writer, const char*)
{
    if (writer == nullptr)
        return;
    writer->StartElement("KeyFrame");
    WriteContent(writer);
    writer->StopElement();
}

// Needs a writer that is not null and an open element, which WriteDOM provides. The time comes
// first because attributes must precede child elements.
void KeyFrame::WriteContent(Opal::DOMWriter* writer)
{
    writer->WriteAttribute("time", time);
    for (Frame& frame : frames)
        frame.WriteFrame(writer);
    if (!directive.empty())
        WriteTextElement(writer, "Directive", directive);
    if (!script.empty())
        WriteTextElement(writer, "Script", script);
    // Only the name is stored; parsing looks the id up again.
    if (!sound_name.empty()) {
        writer->StartElement("Sound");
        writer->WriteAttribute("name", sound_name);
        writer->StopElement();
    }
}

void KeyFrame::FillDisplayObjectDictionary()
{
    // Equal counts mean the copy is complete, and it is left alone to keep the states Apply has
    // captured. Unnamed or duplicate frames keep the counts apart, so each call then rebuilds the
    // entries from the frames, and captured states are replaced.
    if (frames.empty() || display_object_dictionary.size() == frames.size())
        return;
    display_object_dictionary.clear();
    for (const Frame& frame : frames) {
        if (frame.name.empty())
            continue;
        // An existing entry is not overwritten, so the first frame of a name is the one used.
        if (!display_object_dictionary.emplace(frame.name, frame).second)
            Opal::LogPrintf(
                "WARNING: OpalAnimation::KeyFrame::FillDisplayObjectDictionary has encountered duplicate "
                "target name %s.  Expect bad Movie behavior.",
                frame.name.c_str());
    }
}

void KeyFrame::ApplyFrame(DisplayObject* target, const Frame& frame)
{
    if (target == nullptr)
        return;
    // The setters run in this fixed order, whatever order the attributes had: clip rectangle
    // first, z order last. The animation values follow in a loop of their own.
    static constexpr int kOrder[] = {
        kFrameClipRect, kFrameRotation,       kFrameXRotation,    kFrameYRotation, kFrameAlpha,   kFrameY,
        kFrameX,        kFrameWidth,          kFrameHeight,       kFrameScaleX,    kFrameScaleY,  kFrameSkewX,
        kFrameSkewY,    kFrameHighlight,      kFrameShade,        kFrameBlendMode, kFrameMirrorX, kFrameMirrorY,
        kFrameVisible,  kFrameRotationCenter, kFrameClipChildren, kFrameRShade,    kFrameGShade,  kFrameBShade,
        kFrameZOrder};
    for (const int bit : kOrder) {
        if (!frame.Has(bit))
            continue;
        switch (bit) {
        case kFrameClipRect: target->SetClipRect(frame.clip_rect); break;
        case kFrameRotation: target->SetRotation(frame.rotation); break;
        case kFrameXRotation: target->SetXRotation(frame.x_rotation); break;
        case kFrameYRotation: target->SetYRotation(frame.y_rotation); break;
        case kFrameAlpha: target->SetAlpha(frame.alpha); break;
        // Either bit sets the whole point, so with both marked the same position is set twice.
        case kFrameX:
        case kFrameY: target->SetPosition(Opal::PointF(frame.x, frame.y), false); break;
        case kFrameWidth: target->SetWidth(frame.width); break;
        case kFrameHeight: target->SetHeight(frame.height); break;
        case kFrameScaleX: target->SetScaleX(frame.scale_x); break;
        case kFrameScaleY: target->SetScaleY(frame.scale_y); break;
        case kFrameSkewX: target->SetSkewX(frame.skew_x); break;
        case kFrameSkewY: target->SetSkewY(frame.skew_y); break;
        case kFrameHighlight: target->SetHighlight(frame.highlight); break;
        case kFrameShade: target->SetShade(frame.shade); break;
        case kFrameBlendMode: target->SetBlendMode(frame.blendmode); break;
        case kFrameMirrorX: target->SetMirrorX(frame.mirror_x); break;
        case kFrameMirrorY: target->SetMirrorY(frame.mirror_y); break;
        case kFrameVisible: target->SetVisible(frame.visible); break;
        case kFrameRotationCenter: target->SetRotationCenter(frame.rotation_center, true); break;
        case kFrameClipChildren: target->SetClipChildren(frame.clip_children); break;
        case kFrameRShade: target->SetRShade(frame.r_shade); break;
        case kFrameGShade: target->SetGShade(frame.g_shade); break;
        case kFrameBShade: target->SetBShade(frame.b_shade); break;
        case kFrameZOrder: target->SetZOrder(frame.z_order); break;
        default: break;
        }
    }
    for (int i = 0; i < DisplayObjectState::kAnimationValues; ++i)
        if (frame.Has(kFrameAnimationValue0 + i))
            target->SetAnimationValue(static_cast<unsigned>(i), frame.animation_value[i]);
}

// Each entry keeps its easing but takes over the object's full state. If a frame marks only alpha
// and the object stands at x 40, a following frame with x 100 is then tweened from 40, not from
// the frame's default x.
void KeyFrame::Apply(DisplayObject* clip)
{
    // The entries have to exist before the loop, which captures only into those it finds.
    FillDisplayObjectDictionary();
    for (const Frame& frame : frames) {
        DisplayObject* target = FindTarget(clip, frame.name);
        if (target == nullptr)
            continue;
        ApplyFrame(target, frame);
        const auto entry = display_object_dictionary.find(frame.name);
        if (entry != display_object_dictionary.end())
            entry->second.CaptureFrom(*target);
    }
}

// Visits the targets of this key frame; one that appears only in `next` is left as it is.
void KeyFrame::Interpolate(DisplayObject* clip, KeyFrame& next, float t, float duration)
{
    FillDisplayObjectDictionary();
    next.FillDisplayObjectDictionary();
    for (const auto& [name, a] : display_object_dictionary) {
        DisplayObject* target = FindTarget(clip, name);
        if (target == nullptr)
            continue;
        // A duration of 0 or less counts as having no following frame, so the state is applied
        // outright and Ease never sees such a duration.
        const auto b =
            duration > 0.0f ? next.display_object_dictionary.find(name) : next.display_object_dictionary.end();
        InterpolateOne(target, a, b != next.display_object_dictionary.end() ? &b->second : nullptr, t, duration);
    }
}

// Prepares what Interpolate works out on every call: the object lookups and the choice of
// properties. On false `out` is empty and nothing has been linked.
bool KeyFrame::LinkInterpolation(DisplayObject* clip, KeyFrame& next, float duration, TweenLinks& out)
{
    out.links.clear();
    out.values.clear();
    FillDisplayObjectDictionary();
    next.FillDisplayObjectDictionary();
    // A dictionary whose count differs from its frames is rebuilt at the next use, which would
    // leave link.apply pointing at a destroyed entry. Two empty key frames pass and give no links.
    const bool stable = display_object_dictionary.size() == frames.size() &&
                        next.display_object_dictionary.size() == next.frames.size();
    if (!stable)
        return false;
    for (const auto& [name, a] : display_object_dictionary) {
        DisplayObject* target = FindTarget(clip, name);
        // A target not found now gets no link, so an object added later stays untouched until the
        // links are made again.
        if (target == nullptr)
            continue;
        const auto b =
            duration > 0.0f ? next.display_object_dictionary.find(name) : next.display_object_dictionary.end();
        TweenLink link;
        link.target = target;
        // Points into the dictionary, so this key frame and its entries must outlive the link. The
        // tweened values, by contrast, are copies.
        if (b == next.display_object_dictionary.end())
            link.apply = &a;
        else
            LinkTween(a, b->second, link, out.values);
        out.links.push_back(link);
    }
    return true;
}

// Does no lookups and does not test the duration, so it should be given the one the links were
// made with. A state captured by Apply after linking does not reach the copied tween values; the
// links have to be made anew for that.
void KeyFrame::InterpolateLinked(const TweenLinks& linked, float t, float duration)
{
    for (const TweenLink& link : linked.links) {
        if (link.apply != nullptr)
            ApplyFrame(link.target, *link.apply);
        else
            ApplyLinkedTween(link, linked.values.data(), t, duration);
    }
}

// Needs no clip: values are recorded under the target's name, whether or not such an object
// exists.
void KeyFrame::RecordInterpolated(KeyFramePropertyMap* map, KeyFrame& next, float t, float duration)
{
    FillDisplayObjectDictionary();
    next.FillDisplayObjectDictionary();
    KeyFramePropertyRecorder recorder(map);
    for (const auto& [name, a] : display_object_dictionary) {
        // Comes before any value, since the setters that follow carry no target of their own.
        recorder.SetTarget(name);
        const auto b =
            duration > 0.0f ? next.display_object_dictionary.find(name) : next.display_object_dictionary.end();
        if (b == next.display_object_dictionary.end()) {
            RecordFull(recorder, a);
            continue;
        }
        const Frame* to = &b->second;
        // The groups are recorded in the same sequence as in RecordFull.
        RecordFloats(recorder, std::begin(kTweenedBeforePosition), std::end(kTweenedBeforePosition), a, to, t,
                     duration);
        RecordFloats(recorder, std::begin(kPosition), std::end(kPosition), a, to, t, duration);
        RecordFloats(recorder, std::begin(kTweenedAfterPosition), std::end(kTweenedAfterPosition), a, to, t, duration);
        RecordAnimationValues(recorder, a, to, t, duration);
    }
}

// Appends a parent before its children, in the order FindNamedBelow searches, so the first frame
// of a duplicate name belongs to the object a search by that name finds.
void KeyFrame::CaptureSubtree(DisplayObject* object, bool includeSelf)
{
    if (object == nullptr)
        return;
    if (includeSelf) {
        frames.emplace_back();
        frames.back().CaptureFrom(*object);
    }
    for (const ChildEntry& entry : object->GetChildren())
        if (entry.child != nullptr)
            CaptureSubtree(entry.child, true);
}

// Values stay and only the marks go. As ParseDOM only adds bits, this lets a later parse mark just
// the attributes it meets. Entries already in the dictionary keep their masks.
void KeyFrame::ClearPropertyMasks()
{
    for (Frame& frame : frames)
        frame.property_mask = 0;
}

// One name per frame in list order, with empty and repeated names included.
std::vector<KString> KeyFrame::GetTargetNames() const
{
    std::vector<KString> names;
    names.reserve(frames.size());
    for (const Frame& frame : frames)
        names.push_back(frame.name);
    return names;
}

}  // namespace OpalAnimation
