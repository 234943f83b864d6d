/*
 * Reads one target's key-frame state from a DOM element, writes it back, and captures it from an
 * existing state. Parsing takes two passes over the attributes: the base class reads the values,
 * then the table here turns the names present into mask bits and the easing names into numbers.
 * That mask later decides which properties a key frame sets or tweens.
 */
#include "sources/opal/Animation/movie/Frame.h"

#include <iterator>

#include "sources/opal/Animation/tweener/EaseNames.h"

namespace OpalAnimation {

namespace {

constexpr std::uint32_t Bit(int n)
{
    // The unsigned 1 matters: animation_value5 needs bit 31, which gives 0x80000000.
    return 1u << n;
}

struct MarkedAttribute {
    const char* name;
    std::uint32_t bits;
};

// The attributes that mark properties; every other state attribute only
// changes values.
constexpr MarkedAttribute kMarked[] = {
    {"rotation", Bit(kFrameRotation)},
    {"rotation_center", Bit(kFrameRotationCenter)},
    {"size", Bit(kFrameWidth) | Bit(kFrameHeight)},
    {"rect", Bit(kFrameX) | Bit(kFrameY) | Bit(kFrameWidth) | Bit(kFrameHeight)},
    {"alpha", Bit(kFrameAlpha)},
    {"scale_x", Bit(kFrameScaleX)},
    {"scale_y", Bit(kFrameScaleY)},
    {"scale", Bit(kFrameScaleX) | Bit(kFrameScaleY)},
    {"skew_x", Bit(kFrameSkewX)},
    {"skew_y", Bit(kFrameSkewY)},
    {"skew", Bit(kFrameSkewX) | Bit(kFrameSkewY)},
    {"shade", Bit(kFrameShade)},
    {"highlight", Bit(kFrameHighlight)},
    {"r_shade", Bit(kFrameRShade)},
    {"g_shade", Bit(kFrameGShade)},
    {"b_shade", Bit(kFrameBShade)},
    {"blendmode", Bit(kFrameBlendMode)},
    {"mirror_x", Bit(kFrameMirrorX)},
    {"mirror_y", Bit(kFrameMirrorY)},
    {"visible", Bit(kFrameVisible)},
    {"clip_rect", Bit(kFrameClipRect)},
    {"clip_children", Bit(kFrameClipChildren)},
    {"z_order", Bit(kFrameZOrder)},
    {"x", Bit(kFrameX)},
    {"y", Bit(kFrameY)},
    {"position", Bit(kFrameX) | Bit(kFrameY)},
    {"animation_value", Bit(kFrameAnimationValue0)},
    {"animation_value1", Bit(kFrameAnimationValue0)},
    {"animation_value2", Bit(kFrameAnimationValue0 + 1)},
    {"animation_value3", Bit(kFrameAnimationValue0 + 2)},
    {"animation_value4", Bit(kFrameAnimationValue0 + 3)},
    {"animation_value5", Bit(kFrameAnimationValue0 + 4)},
};

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

}  // namespace

void Frame::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    // The base pass must see the whole element first, because the loop below looks only at names,
    // not at state values.
    DisplayObjectState::ParseDOM(node, library);
    if (!node.IsValid())
        return;
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString attribute = a.GetName();
        if (NameIs(attribute, "ease_type")) {
            ease_type = OpalTweener::ParseEaseType(a.GetString());
            continue;
        }
        if (NameIs(attribute, "ease_func")) {
            ease_func = OpalTweener::ParseEaseFunc(a.GetString());
            continue;
        }
        // Attribute names in the table are distinct, so the first match ends the search. "rect"
        // adds bits 6, 7, 25 and 26, that is 0x060000C0.
        for (const MarkedAttribute& marked : kMarked) {
            if (NameIs(attribute, marked.name)) {
                property_mask |= marked.bits;
                break;
            }
        }
    }
    // Done after the loop so the order of the two ease attributes does not matter; an absent one
    // keeps its earlier number.
    easing.Set(ease_func, ease_type);
}

void Frame::WriteFrame(Opal::DOMWriter* writer)
{
    if (writer == nullptr)
        return;
    writer->StartElement("Frame");
    if (ease_func != 0)
        writer->WriteAttribute("ease_func", KString(OpalTweener::EaseFuncName(ease_func)));
    if (ease_type != 0)
        writer->WriteAttribute("ease_type", KString(OpalTweener::EaseTypeName(ease_type)));
    DisplayObjectState::WriteDOM(writer, "target");
    writer->StopElement();
}

void Frame::CaptureFrom(const DisplayObjectState& state)
{
    // Assigns the base part alone, so the frame's easing survives a capture. KeyFrame::Apply
    // relies on this when it captures into its dictionary.
    DisplayObjectState::operator=(state);
    SetAllProperties();
}

}  // namespace OpalAnimation
