#pragma once

// One target's state in a key frame: a full DisplayObjectState (its name is
// the target's name), the easing of the tween that ends here, and the mask of
// the properties the frame really sets. Only the attributes of the property
// table mark bits: "width" and "height" change the values but set nothing,
// "size" and "rect" mark the size; a capture from a live object marks all 32.

#include <cstdint>

#include "sources/opal/Animation/displayobject/DisplayObjectState.h"
#include "sources/opal/Animation/tweener/EasingFuncWrapper.h"

namespace OpalAnimation {

// Bit n of Frame::property_mask.
enum FrameProperty : int {
    kFrameRotation = 0,
    kFrameRotationCenter = 1,
    kFrameXRotation = 2,
    kFrameXRotationCenter = 3,  // captured, never applied
    kFrameYRotation = 4,
    kFrameYRotationCenter = 5,  // captured, never applied
    kFrameWidth = 6,
    kFrameHeight = 7,
    kFrameAlpha = 8,
    kFrameScaleX = 9,
    kFrameScaleY = 10,
    kFrameSkewX = 11,
    kFrameSkewY = 12,
    kFrameShade = 13,
    kFrameHighlight = 14,
    kFrameRShade = 15,
    kFrameGShade = 16,
    kFrameBShade = 17,
    kFrameBlendMode = 18,
    kFrameMirrorX = 19,
    kFrameMirrorY = 20,
    kFrameVisible = 21,
    kFrameClipRect = 22,
    kFrameClipChildren = 23,
    kFrameZOrder = 24,
    kFrameX = 25,
    kFrameY = 26,
    kFrameAnimationValue0 = 27,  // to 31 for animation_value[4]
};

class Frame : public DisplayObjectState {
public:
    static constexpr std::uint32_t kAllProperties = 0xFFFFFFFFu;

    Frame() = default;
    Frame(const Frame&) = default;
    Frame& operator=(const Frame&) = default;

    // The state attributes, then "ease_type", "ease_func" and the bits of the
    // attributes present. Bits are only ever added.
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    // A "Frame" element: the easing names when not 0, then the state
    // attributes that differ from the defaults with the name as "target".
    virtual void WriteFrame(Opal::DOMWriter* writer);
    // The state copied, every bit set.
    virtual void CaptureFrom(const DisplayObjectState& state);
    void SetAllProperties() { property_mask = kAllProperties; }
    bool Has(int bit) const { return (property_mask >> bit & 1u) != 0; }

    int ease_type = 0;
    int ease_func = 0;
    OpalTweener::EasingFuncWrapper easing;
    std::uint32_t property_mask = 0;
};

}  // namespace OpalAnimation
