#pragma once

// Property-change maps: what the second movie format's controllers produce
// instead of setting objects directly. A map holds, per target name (ASCII
// case ignored), the list of changes {property id, value type, value} in
// ascending id order with each id at most once. The recorder writes one
// key frame's state into a map; Blend and Mask combine maps; ApplyChange
// sets one change on an object.
//
// Ids are ordered so that one key frame records its properties in ascending
// id order, which makes recording append to the end of each list.

#include <bit>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/system/KString.h"
#include "sources/opal/Animation/displayobject/DisplayObjectContainer.h"

namespace OpalAnimation {

class DisplayObject;

enum KeyFramePropertyId : int {
    kPropRotation = 0,
    kPropXRotation = 1,
    kPropYRotation = 2,
    kPropWidth = 3,
    kPropHeight = 4,
    kPropAlpha = 5,
    kPropScaleX = 6,
    kPropScaleY = 7,
    kPropSkewX = 8,
    kPropSkewY = 9,
    kPropX = 10,
    kPropY = 11,
    kPropShade = 12,
    kPropHighlight = 13,
    kPropRShade = 14,
    kPropGShade = 15,
    kPropBShade = 16,
    kPropAnimationValue0 = 17,  // to 21 for animation_value[4]
    kPropVisible = 22,
    kPropZOrder = 23,
    kPropRotationCenterX = 24,
    kPropRotationCenterY = 25,
    kPropMirrorX = 26,
    kPropMirrorY = 27,
    kPropBlendMode = 28,
    kPropClipChildren = 29,
    kPropCount = 30,
};

enum KeyFrameValueType : int { kValueInt = 0, kValueFloat = 1, kValueBool = 2 };

struct KeyFramePropertyChange {
    int id = 0;
    int type = kValueFloat;
    // The int, the float's bits, or the bool in the lowest byte.
    std::uint32_t bits = 0;

    static KeyFramePropertyChange OfFloat(int id, float v)
    {
        return {id, kValueFloat, std::bit_cast<std::uint32_t>(v)};
    }
    static KeyFramePropertyChange OfInt(int id, int v) { return {id, kValueInt, static_cast<std::uint32_t>(v)}; }
    static KeyFramePropertyChange OfBool(int id, bool v) { return {id, kValueBool, v ? 1u : 0u}; }
    float AsFloat() const { return std::bit_cast<float>(bits); }
    int AsInt() const { return static_cast<int>(bits); }
    bool AsBool() const { return (bits & 0xFFu) != 0; }
};

using KeyFramePropertyList = std::vector<KeyFramePropertyChange>;
using KeyFramePropertyMap = std::map<KString, KeyFramePropertyList, NoCaseAsciiLess>;

// Overwrites the entry of the change's id or inserts it in id order.
void RecordPropertyChange(KeyFramePropertyList& list, const KeyFramePropertyChange& change);

// out = A·weightA + B·weightB, change by change: out starts as A (out may be
// A itself); a target or id only B has is copied unweighted; ints are the
// truncation of the weighted sum, floats the weighted sum, bools take B's
// value only once weightB reaches 1 (within 0.01).
void BlendPropertyMaps(const KeyFramePropertyMap& a, float weightA, const KeyFramePropertyMap& b, float weightB,
                       KeyFramePropertyMap& out);
// out = A's changes for exactly the (target, id) pairs the reference sets.
void MaskPropertyMap(const KeyFramePropertyMap& a, const KeyFramePropertyMap& reference, KeyFramePropertyMap& out);

// Sets one change on the object with its setter; unknown ids are ignored.
// The rotation-centre ids keep the other coordinate of the present centre.
void ApplyPropertyChange(DisplayObject* target, const KeyFramePropertyChange& change);
// A float property by id (ids 0-21 and the two centre coordinates).
void ApplyFloatProperty(DisplayObject* target, int id, float value);

// Writes one key frame's state into a map for its current target; records
// nothing without a map or a target name. Lives for one recording.
class KeyFramePropertyRecorder {
public:
    explicit KeyFramePropertyRecorder(KeyFramePropertyMap* map) : m_map(map) {}
    ~KeyFramePropertyRecorder() { m_map = nullptr; }
    KeyFramePropertyRecorder(const KeyFramePropertyRecorder&) = delete;
    KeyFramePropertyRecorder& operator=(const KeyFramePropertyRecorder&) = delete;

    void SetTarget(const KString& name);
    const KString& GetTarget() const { return m_target; }

    // Any float id (0-21, 24, 25).
    void SetFloat(int id, float v) { Record(KeyFramePropertyChange::OfFloat(id, v)); }
    void SetRotation(float v) { SetFloat(kPropRotation, v); }
    void SetXRotation(float v) { SetFloat(kPropXRotation, v); }
    void SetYRotation(float v) { SetFloat(kPropYRotation, v); }
    void SetWidth(float v) { SetFloat(kPropWidth, v); }
    void SetHeight(float v) { SetFloat(kPropHeight, v); }
    void SetAlpha(float v) { SetFloat(kPropAlpha, v); }
    void SetScaleX(float v) { SetFloat(kPropScaleX, v); }
    void SetScaleY(float v) { SetFloat(kPropScaleY, v); }
    void SetSkewX(float v) { SetFloat(kPropSkewX, v); }
    void SetSkewY(float v) { SetFloat(kPropSkewY, v); }
    void SetX(float v) { SetFloat(kPropX, v); }
    void SetY(float v) { SetFloat(kPropY, v); }
    void SetShade(float v) { SetFloat(kPropShade, v); }
    void SetHighlight(float v) { SetFloat(kPropHighlight, v); }
    void SetRShade(float v) { SetFloat(kPropRShade, v); }
    void SetGShade(float v) { SetFloat(kPropGShade, v); }
    void SetBShade(float v) { SetFloat(kPropBShade, v); }
    // Index 0-4; other indexes record nothing.
    void SetAnimationValue(unsigned index, float v);
    void SetVisible(bool v) { Record(KeyFramePropertyChange::OfBool(kPropVisible, v)); }
    void SetZOrder(int v) { Record(KeyFramePropertyChange::OfInt(kPropZOrder, v)); }
    void SetRotationCenterX(float v) { SetFloat(kPropRotationCenterX, v); }
    void SetRotationCenterY(float v) { SetFloat(kPropRotationCenterY, v); }
    void SetMirrorX(bool v) { Record(KeyFramePropertyChange::OfBool(kPropMirrorX, v)); }
    void SetMirrorY(bool v) { Record(KeyFramePropertyChange::OfBool(kPropMirrorY, v)); }
    void SetBlendMode(int v) { Record(KeyFramePropertyChange::OfInt(kPropBlendMode, v)); }
    void SetClipChildren(bool v) { Record(KeyFramePropertyChange::OfBool(kPropClipChildren, v)); }

private:
    void Record(const KeyFramePropertyChange& change);

    KeyFramePropertyMap* m_map = nullptr;
    KString m_target;
    // The current target's list (the map's nodes do not move).
    KeyFramePropertyList* m_list = nullptr;
};

}  // namespace OpalAnimation
