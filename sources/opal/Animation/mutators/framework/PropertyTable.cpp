/*
 * Maps property names to ids and carries values between a display object and a PropertyValue.
 * FindPropertyId gives the id, PropertyTypeOf tells which kind of value it holds, and ReadProperty
 * and WriteProperty turn id and mode into getter and setter calls. An id is also an index into
 * kTable, so the enum and the table must keep the same order. Mode 0 asks for world positions and
 * mode 1 for centred rotation centres; other modes ask for neither.
 */
#include "sources/opal/Animation/mutators/framework/PropertyTable.h"

#include "engine/system/StringUtils.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"

namespace OpalAnimation {

namespace {

// Angles are in degrees in a PropertyValue and in radians on the object: 1.5707963 reads as about
// 90.
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;

// Code below does arithmetic on these ids: each centre's X and Y ids must directly follow the id
// of the pair, and the anim ids must be consecutive. A new id needs its row at the same place in
// kTable.
enum Id : int {
    kPosition,
    kX,
    kY,
    kSize,
    kWidth,
    kHeight,
    kVisible,
    kMouseVisible,
    kZOrder,
    kPaused,
    kRotation,
    kRotationCenter,
    kRotationCenterX,
    kRotationCenterY,
    kXRotation,
    kXRotationCenter,
    kXRotationCenterX,
    kXRotationCenterY,
    kYRotation,
    kYRotationCenter,
    kYRotationCenterX,
    kYRotationCenterY,
    kScale,
    kScaleX,
    kScaleY,
    kSkew,
    kSkewX,
    kSkewY,
    kAlpha,
    kShade,
    kHighlight,
    kMirrorX,
    kMirrorY,
    kColor,
    kR,
    kG,
    kB,
    kAnim1,
    // Reserves the ids between for anim2 to anim4: kAnim1 is 37, so kAnim5 is 41 and kCount 42.
    kAnim5 = kAnim1 + 4,
    kCount
};

// Names must be lower case here, since FindPropertyId lowers only the name it is given.
struct Entry {
    const char* name;
    int type;
};

constexpr int I = PropertyValue::kInt;
constexpr int F = PropertyValue::kFloat;
constexpr int B = PropertyValue::kBool;
constexpr int P = PropertyValue::kPoint;
constexpr int C = PropertyValue::kFour;

// The size is fixed by kCount, so a surplus row does not compile, but a forgotten one leaves a
// null name at the end that the name search would compare with.
const Entry kTable[kCount] = {
    {"position", P},
    {"x", F},
    {"y", F},
    {"size", P},
    {"width", F},
    {"height", F},
    {"visible", B},
    {"mouse_visible", B},
    {"z_order", I},
    {"paused", B},
    {"rotation", F},
    {"rotation_center", P},
    {"rotation_center_x", F},
    {"rotation_center_y", F},
    {"xrotation", F},
    {"xrotation_center", P},
    {"xrotation_center_x", F},
    {"xrotation_center_y", F},
    {"yrotation", F},
    {"yrotation_center", P},
    {"yrotation_center_x", F},
    {"yrotation_center_y", F},
    {"scale", P},
    {"scale_x", F},
    {"scale_y", F},
    {"skew", P},
    {"skew_x", F},
    {"skew_y", F},
    {"alpha", F},
    {"shade", F},
    {"highlight", F},
    {"mirror_x", B},
    {"mirror_y", B},
    {"color", C},
    {"r", F},
    {"g", F},
    {"b", F},
    {"anim1", F},
    {"anim2", F},
    {"anim3", F},
    {"anim4", F},
    {"anim5", F},
};

// Which rotation-centre pair an id belongs to: 0 z, 1 x, 2 y; -1 none.
int CentreAxis(int id)
{
    // Covers the pair and its two coordinates; the angle kRotation lies just before the range and
    // gives -1.
    if (id >= kRotationCenter && id <= kRotationCenterY)
        return 0;
    if (id >= kXRotationCenter && id <= kXRotationCenterY)
        return 1;
    if (id >= kYRotationCenter && id <= kYRotationCenterY)
        return 2;
    return -1;
}

Opal::PointF GetCentre(DisplayObject& o, int axis, bool centred)
{
    switch (axis) {
    case 0: return o.GetRotationCenter(centred);
    case 1: return o.GetXRotationCenter(centred);
    default: return o.GetYRotationCenter(centred);
    }
}

void SetCentre(DisplayObject& o, int axis, const Opal::PointF& p, bool centred)
{
    switch (axis) {
    case 0: o.SetRotationCenter(p, centred); break;
    case 1: o.SetXRotationCenter(p, centred); break;
    default: o.SetYRotationCenter(p, centred); break;
    }
}

}  // namespace

// A linear search that ignores ASCII case: "Scale_X" gives 23. An unknown name gives -1, for which
// PropertyTypeOf also answers -1 and ReadProperty and WriteProperty do nothing.
int FindPropertyId(const std::string& name)
{
    const std::string lower = Opal::ToLowerAscii(name);
    for (int id = 0; id < kCount; ++id)
        if (lower == kTable[id].name)
            return id;
    return -1;
}

int PropertyTypeOf(int id)
{
    return id >= 0 && id < kCount ? kTable[id].type : -1;
}

// Fills only the fields that the id's type uses; the others keep what they held, and an unknown id
// leaves v untouched.
void ReadProperty(DisplayObject& o, int id, int mode, PropertyValue& v)
{
    const bool world = mode == 0;
    const bool centred = mode == 1;
    float* c = v.c;
    if (const int axis = CentreAxis(id); axis >= 0) {
        const Opal::PointF p = GetCentre(o, axis, centred);
        const int first = axis == 0 ? kRotationCenter : axis == 1 ? kXRotationCenter : kYRotationCenter;
        if (id == first) {
            c[0] = p.x;
            c[1] = p.y;
        } else {
            // For kXRotationCenterY the axis is 1, first is 15 and id is 17, so p.y is taken.
            c[0] = id == first + 1 ? p.x : p.y;
        }
        return;
    }
    if (id >= kAnim1 && id <= kAnim5) {
        // The index counts from 0: anim3 is id 39 and reads value 2.
        c[0] = o.GetAnimationValue(static_cast<unsigned>(id - kAnim1));
        return;
    }
    switch (id) {
    case kPosition: {
        const Opal::PointF p = o.GetPosition(world);
        c[0] = p.x;
        c[1] = p.y;
        break;
    }
    case kX: c[0] = o.GetPosition(world).x; break;
    case kY: c[0] = o.GetPosition(world).y; break;
    case kSize:
        c[0] = o.GetWidth();
        c[1] = o.GetHeight();
        break;
    case kWidth: c[0] = o.GetWidth(); break;
    case kHeight: c[0] = o.GetHeight(); break;
    // Read through IsVisibleInTree but written through SetVisible, so a value read here need not
    // be the one last written.
    case kVisible: v.b = o.IsVisibleInTree(); break;
    case kMouseVisible: v.b = o.GetMouseVisible(); break;
    case kZOrder: v.i = o.GetZOrder(); break;
    case kPaused: v.b = o.IsPaused(); break;
    case kRotation: c[0] = o.GetRotation() * kDegreesPerRadian; break;
    case kXRotation: c[0] = o.GetXRotation() * kDegreesPerRadian; break;
    case kYRotation: c[0] = o.GetYRotation() * kDegreesPerRadian; break;
    case kScale:
        c[0] = o.GetScaleX();
        c[1] = o.GetScaleY();
        break;
    case kScaleX: c[0] = o.GetScaleX(); break;
    case kScaleY: c[0] = o.GetScaleY(); break;
    case kSkew:
        c[0] = o.GetSkewX();
        c[1] = o.GetSkewY();
        break;
    case kSkewX: c[0] = o.GetSkewX(); break;
    case kSkewY: c[0] = o.GetSkewY(); break;
    case kAlpha: c[0] = o.GetAlpha(); break;
    case kShade: c[0] = o.GetShade(); break;
    case kHighlight: c[0] = o.GetHighlight(); break;
    case kMirrorX: v.b = o.GetMirrorX(); break;
    case kMirrorY: v.b = o.GetMirrorY(); break;
    case kColor:
        c[0] = o.GetRShade();
        c[1] = o.GetGShade();
        c[2] = o.GetBShade();
        // The same alpha as the "alpha" property, so writing a color replaces that too.
        c[3] = o.GetAlpha();
        break;
    case kR: c[0] = o.GetRShade(); break;
    case kG: c[0] = o.GetGShade(); break;
    case kB: c[0] = o.GetBShade(); break;
    default: break;
    }
}

// Takes its values from the fields ReadProperty fills for the same id. A setter runs even when the
// value is unchanged.
void WriteProperty(DisplayObject& o, int id, int mode, const PropertyValue& v)
{
    const bool world = mode == 0;
    const bool centred = mode == 1;
    const float* c = v.c;
    if (const int axis = CentreAxis(id); axis >= 0) {
        const int first = axis == 0 ? kRotationCenter : axis == 1 ? kXRotationCenter : kYRotationCenter;
        // A single coordinate keeps its partner by reading the pair first: with a centre of (10,
        // 20) and c[0] = 5, the X id writes (5, 20). The read and the write must use the same
        // centred flag, or the kept coordinate would be taken in one mode and stored in another.
        Opal::PointF p = id == first ? Opal::PointF{c[0], c[1]} : GetCentre(o, axis, centred);
        if (id == first + 1)
            p.x = c[0];
        else if (id == first + 2)
            p.y = c[0];
        SetCentre(o, axis, p, centred);
        return;
    }
    if (id >= kAnim1 && id <= kAnim5) {
        o.SetAnimationValue(static_cast<unsigned>(id - kAnim1), c[0]);
        return;
    }
    switch (id) {
    case kPosition: o.SetPosition({c[0], c[1]}, world); break;
    case kX: {
        // The position can only be set as a pair, so y is fetched with the same world flag and
        // written back as it was.
        Opal::PointF p = o.GetPosition(world);
        p.x = c[0];
        o.SetPosition(p, world);
        break;
    }
    case kY: {
        Opal::PointF p = o.GetPosition(world);
        p.y = c[0];
        o.SetPosition(p, world);
        break;
    }
    case kSize:
        o.SetWidth(c[0]);
        o.SetHeight(c[1]);
        break;
    case kWidth: o.SetWidth(c[0]); break;
    case kHeight: o.SetHeight(c[0]); break;
    case kVisible: o.SetVisible(v.b); break;
    case kMouseVisible: o.SetMouseVisible(v.b); break;
    case kZOrder: o.SetZOrder(v.i); break;
    case kPaused: o.SetPaused(v.b); break;
    // Back to radians for the setter: 90 becomes about 1.5708.
    case kRotation: o.SetRotation(c[0] * kRadiansPerDegree); break;
    case kXRotation: o.SetXRotation(c[0] * kRadiansPerDegree); break;
    case kYRotation: o.SetYRotation(c[0] * kRadiansPerDegree); break;
    case kScale:
        o.SetScaleX(c[0]);
        o.SetScaleY(c[1]);
        break;
    case kScaleX: o.SetScaleX(c[0]); break;
    case kScaleY: o.SetScaleY(c[0]); break;
    case kSkew:
        o.SetSkewX(c[0]);
        o.SetSkewY(c[1]);
        break;
    case kSkewX: o.SetSkewX(c[0]); break;
    case kSkewY: o.SetSkewY(c[0]); break;
    case kAlpha: o.SetAlpha(c[0]); break;
    case kShade: o.SetShade(c[0]); break;
    case kHighlight: o.SetHighlight(c[0]); break;
    case kMirrorX: o.SetMirrorX(v.b); break;
    case kMirrorY: o.SetMirrorY(v.b); break;
    case kColor:
        o.SetRShade(c[0]);
        o.SetGShade(c[1]);
        o.SetBShade(c[2]);
        o.SetAlpha(c[3]);
        break;
    case kR: o.SetRShade(c[0]); break;
    case kG: o.SetGShade(c[0]); break;
    case kB: o.SetBShade(c[0]); break;
    default: break;
    }
}

}  // namespace OpalAnimation
