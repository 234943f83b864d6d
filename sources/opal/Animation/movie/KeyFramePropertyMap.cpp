/*
 * Keeps the animated properties of named targets as lists of small change records, merges such
 * lists and finally turns single changes into setter calls. The recorder creates a target's list
 * on first use and feeds it through RecordPropertyChange, blending and masking build new maps from
 * finished ones, and ApplyPropertyChange decodes one record for an object. Recording and blending
 * find ids by binary search, so each list must stay ascending and free of duplicates. A record
 * holds raw bits beside its type, so it must be read back as the type it was written with.
 */
#include "sources/opal/Animation/movie/KeyFramePropertyMap.h"

#include <algorithm>
#include <cmath>

#include "sources/opal/Animation/displayobject/DisplayObject.h"

namespace OpalAnimation {

namespace {

// Gives the first change whose id is not below the wanted one, possibly the end, so callers
// compare the id before they treat it as a match.
KeyFramePropertyList::iterator LowerBound(KeyFramePropertyList& list, int id)
{
    return std::lower_bound(list.begin(), list.end(), id,
                            [](const KeyFramePropertyChange& c, int wanted) { return c.id < wanted; });
}

void BlendChange(KeyFramePropertyChange& out, float weightA, const KeyFramePropertyChange& b, float weightB)
{
    // `out` enters as A's change and leaves as the result. B's type decides how both sets of bits
    // are read, so the two must agree on it.
    switch (b.type) {
    case kValueInt: {
        // With A = 1 at 0.25 and B = 4 at 0.75 the sum is 3.25 and 3 is stored. NaN is tested for
        // separately because std::clamp would let it through, and a NaN cannot be converted to
        // int.
        const float sum = static_cast<float>(b.AsInt()) * weightB + static_cast<float>(out.AsInt()) * weightA;
        // Out-of-range sums (weights far outside 0..1) stay at the int limits.
        const float clamped = std::isnan(sum) ? 0.0f : std::clamp(sum, -2147483520.0f, 2147483520.0f);
        out = KeyFramePropertyChange::OfInt(b.id, static_cast<int>(clamped));
        break;
    }
    case kValueFloat:
        out = KeyFramePropertyChange::OfFloat(b.id, b.AsFloat() * weightB + out.AsFloat() * weightA);
        break;
    // A bool cannot be mixed: at weightB 0.98 A's value stays, at 0.995 B's replaces it.
    case kValueBool:
        if (std::fabs(weightB - 1.0f) < 0.01f || weightB > 1.0f)
            out = b;
        break;
    default: break;
    }
}

}  // namespace

void RecordPropertyChange(KeyFramePropertyList& list, const KeyFramePropertyChange& change)
{
    // Ascending recording ends here without a search. With ids 0, 5, 10 in the list, 11 is
    // appended, while 5 overwrites its entry below and 7 is inserted before 10.
    if (!list.empty() && list.back().id < change.id) {
        list.push_back(change);
        return;
    }
    const auto at = LowerBound(list, change.id);
    if (at != list.end() && at->id == change.id)
        *at = change;
    else
        list.insert(at, change);
}

void BlendPropertyMaps(const KeyFramePropertyMap& a, float weightA, const KeyFramePropertyMap& b, float weightB,
                       KeyFramePropertyMap& out)
{
    // `out` must not be the map passed as B, since this copy would overwrite B before it is read.
    if (&out != &a)
        out = a;
    for (const auto& [target, bList] : b) {
        const auto found = out.find(target);
        if (found == out.end()) {
            out.emplace(target, bList);
            continue;
        }
        KeyFramePropertyList& outList = found->second;
        for (const KeyFramePropertyChange& change : bList) {
            // Searched afresh for each change, because an insert invalidates iterators into the
            // vector.
            const auto at = LowerBound(outList, change.id);
            if (at == outList.end() || at->id != change.id)
                outList.insert(at, change);
            else
                BlendChange(*at, weightA, change, weightB);
        }
    }
}

void MaskPropertyMap(const KeyFramePropertyMap& a, const KeyFramePropertyMap& reference, KeyFramePropertyMap& out)
{
    // `out` must be neither input, as it is emptied before they are read.
    out.clear();
    for (const auto& [target, list] : a) {
        const auto ref = reference.find(target);
        if (ref == reference.end())
            continue;
        // Created before the ids are compared, so a target present in both maps keeps an entry
        // even if its list ends up empty. Appending preserves A's id order.
        KeyFramePropertyList& kept = out[target];
        for (const KeyFramePropertyChange& change : list) {
            const bool set = std::any_of(ref->second.begin(), ref->second.end(),
                                         [&](const KeyFramePropertyChange& r) { return r.id == change.id; });
            if (set)
                kept.push_back(change);
        }
    }
}

void ApplyFloatProperty(DisplayObject* target, int id, float v)
{
    switch (id) {
    case kPropRotation: target->SetRotation(v); break;
    case kPropXRotation: target->SetXRotation(v); break;
    case kPropYRotation: target->SetYRotation(v); break;
    case kPropWidth: target->SetWidth(v); break;
    case kPropHeight: target->SetHeight(v); break;
    case kPropAlpha: target->SetAlpha(v); break;
    case kPropScaleX: target->SetScaleX(v); break;
    case kPropScaleY: target->SetScaleY(v); break;
    case kPropSkewX: target->SetSkewX(v); break;
    case kPropSkewY: target->SetSkewY(v); break;
    case kPropX: target->SetX(v); break;
    case kPropY: target->SetY(v); break;
    case kPropShade: target->SetShade(v); break;
    case kPropHighlight: target->SetHighlight(v); break;
    case kPropRShade: target->SetRShade(v); break;
    case kPropGShade: target->SetGShade(v); break;
    case kPropBShade: target->SetBShade(v); break;
    case kPropRotationCenterX: target->SetRotationCenter(Opal::PointF(v, target->rotation_center.y), true); break;
    case kPropRotationCenterY: target->SetRotationCenter(Opal::PointF(target->rotation_center.x, v), true); break;
    default:
        // Animation values share one id range: id 19 is index 19 - 17 = 2.
        if (id >= kPropAnimationValue0 && id < kPropAnimationValue0 + DisplayObjectState::kAnimationValues)
            target->SetAnimationValue(static_cast<unsigned>(id - kPropAnimationValue0), v);
        break;
    }
}

void ApplyPropertyChange(DisplayObject* target, const KeyFramePropertyChange& change)
{
    if (target == nullptr)
        return;
    // Bool and int ids are picked out first, because the default branch reads the bits as a float.
    switch (change.id) {
    case kPropVisible: target->SetVisible(change.AsBool()); break;
    case kPropZOrder: target->SetZOrder(change.AsInt()); break;
    case kPropMirrorX: target->SetMirrorX(change.AsBool()); break;
    case kPropMirrorY: target->SetMirrorY(change.AsBool()); break;
    case kPropBlendMode: target->SetBlendMode(change.AsInt()); break;
    case kPropClipChildren: target->SetClipChildren(change.AsBool()); break;
    default:
        if (change.id >= 0 && change.id < kPropCount)
            ApplyFloatProperty(target, change.id, change.AsFloat());
        break;
    }
}

void KeyFramePropertyRecorder::SetTarget(const KString& name)
{
    m_target = name;
    // Forgetting the list makes the next Record look up the new name. A target for which nothing
    // is recorded gets no map entry.
    m_list = nullptr;
}

void KeyFramePropertyRecorder::SetAnimationValue(unsigned index, float v)
{
    if (index < static_cast<unsigned>(DisplayObjectState::kAnimationValues))
        SetFloat(kPropAnimationValue0 + static_cast<int>(index), v);
}

void KeyFramePropertyRecorder::Record(const KeyFramePropertyChange& change)
{
    if (m_map == nullptr || m_target.empty())
        return;
    // The pointer is kept until the target changes, so the map must not lose this entry while
    // recording goes on.
    if (m_list == nullptr)
        m_list = &(*m_map)[m_target];
    RecordPropertyChange(*m_list, change);
}

}  // namespace OpalAnimation
