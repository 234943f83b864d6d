/*
 * Gives a display-object subtree a perspective camera and draws it in the device's 3D mode.
 * ParseDOM stores the field of view and cull mode; GetLocalTransform combines the base 2D
 * transform with the camera and caches the result, while Render brackets the base drawing with
 * begin3D and end3D. Both depend on HasProjection, so a view without a usable size keeps its 2D
 * transform and is not drawn.
 */
#include "sources/opal/Animation/view3d/C3DView.h"

#include <algorithm>
#include <cmath>

#include "engine/render/KRenderSystem.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace OpalAnimation {

namespace {

constexpr float kPi = 3.14159265358979323846f;

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCaseAscii(name.c_str(), expected) == 0;
}

}  // namespace

C3DView::C3DView()
{
    AddTypeName("View3D");
    SetLayout("width=parent.width,height=parent.height");
}

int C3DView::ParseCullMode(const KString& text)
{
    if (NameIs(text, "none"))
        return 0;
    if (NameIs(text, "cw"))
        return 1;
    if (NameIs(text, "ccw"))
        return 2;
    return kCullDefault;
}

void C3DView::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    DisplayObject::ParseDOM(node, library);
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString name = a.GetName();
        if (NameIs(name, "pov") || NameIs(name, "pov_angle") || NameIs(name, "pov_a")) {
            // The finite test precedes the clamp because a NaN would pass through it. An infinite
            // value therefore gives 45, not 90.
            const float value = a.AsFloat(0.0f);
            // A text that is not a number reads as 0 and so as the minimum.
            pov_angle = std::isfinite(value) ? std::clamp(value, kDefaultPov, kMaxPov) : kDefaultPov;
            SetDirty();
        } else if (NameIs(name, "cull")) {
            cull_mode = ParseCullMode(a.GetValue());
        }
    }
}

void C3DView::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    if (writer == nullptr)
        return;
    writer->StartElement("View3D");
    DisplayObjectState::WriteDOM(writer, nameKey);
    // Differences under 0.01 count as the default: 45.005 is not written and reads back as 45.
    if (std::fabs(pov_angle - kDefaultPov) >= 0.01f)
        writer->WriteAttribute("pov", pov_angle);
    WriteChildrenDOM(writer);
    writer->StopElement();
}

bool C3DView::HasProjection() const
{
    // The projection divides by the aspect ratio w / h.
    const float aspect = GetWidth() / GetHeight();
    // Width 0 gives 0, height 0 gives infinity, and 0 / 0 gives NaN; the two tests reject all
    // three.
    return aspect != 0.0f && std::isfinite(aspect);
}

Opal::Matrix4 C3DView::CameraMatrix(float w, float h, float povDegrees)
{
    Opal::Matrix4 projection;
    projection.Perspective(povDegrees * kPi / 180.0f, w / h, -1.0f, 1.0f);
    const float a = povDegrees * 0.5f * kPi / 180.0f;
    Opal::Matrix4 view;
    // The eye stands (h / 2) / tan(pov / 2) from the plane z = 0, the distance at which a height
    // of h just fills the field of view. For h = 200 and 90 degrees the tangent is 1 and the eye
    // is 100 away.
    view.LookAt(Opal::Vector3(w / 2.0f, -h, -(h / 2.0f) / std::tan(a)), Opal::Vector3(w / 2.0f, -h, 0.0f),
                Opal::Vector3(0.0f, -1.0f, 0.0f));
    return view.Multiply(projection);
}

const Opal::Transform& C3DView::GetLocalTransform()
{
    // The stamp test forces a build while the stamp is still 0, when transform_3d has not been
    // filled yet.
    if (!IsDirty() && GetTransformStamp() != 0)
        return transform_3d;
    // The base rebuilds the 2D transform and moves the stamps on.
    Opal::Transform t = DisplayObject::GetLocalTransform();
    if (HasProjection()) {
        const float w = GetWidth();
        const float h = GetHeight();
        t = t * Opal::Transform(CameraMatrix(w, h, pov_angle));
        // The projection leaves visible points in -1..1 around the centre. For w = 200, x = -1
        // scales to -100 and moves to 0, while x = 1 ends at 200.
        t.Scale(w / 2.0f, h / 2.0f);
        t.Translate(w / 2.0f, h / 2.0f, 0.0f);
    }
    transform_3d = t;
    return transform_3d;
}

void C3DView::Render(Opal::Graphics* graphics)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "3D views draw on the update thread only");
    if (graphics == nullptr || !HasProjection())
        return;
    KRenderSystem* device = graphics->GetRenderSystem();
    // Without a device the children are still drawn, just without the 3D bracket.
    if (device != nullptr)
        device->begin3D(true, true, cull_mode);
    DisplayObject::Render(graphics);
    if (device != nullptr)
        device->end3D();
}

void C3DView::OnChildrenChanged()
{
    AddUpdateFlags(kUpdateFlag3D);
}

void C3DView::OnDescendantsChanged()
{
    AddUpdateFlags(kUpdateFlag3D);
}

}  // namespace OpalAnimation
