#pragma once

// The container that turns the flat display-object tree below it into a
// perspective scene. Its local transform is a perspective camera set up from
// the view's own width and height, and while it renders, the render device
// tests and writes depth and culls faces as the document asks. The camera
// looks along +z at the point (w / 2, h) of its children's plane z = 0,
// turned half round: a plane point (X, Y) appears at (w - X, 1.5 h - Y) of
// the view, which shows models made with y up upright (a model's y is
// negated into screen space when its geometry is built); the light
// container converts point-light positions to match. Children that rotate
// about their x or y axes show true perspective; the 3D meshes and light
// containers sit below it. Registered as "View3D".
//
// Document: "pov" (also "pov_angle", "pov_a") is the vertical field of view
// in degrees, clamped to 45..90 (45 when absent); "cull" is "none" 0, "cw" 1,
// "ccw" 2 or anything else 3, the back end's default (ASCII case ignored).
//
// A view of width or height 0 has no usable aspect ratio: it builds no
// projection (its transform is the plain 2D one) and draws nothing.
//
// Update thread only, like the rest of the tree.

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace OpalAnimation {

class C3DView : public DisplayObject {
public:
    static constexpr float kDefaultPov = 45.0f;
    static constexpr float kMaxPov = 90.0f;
    static constexpr int kCullDefault = 3;

    C3DView();
    C3DView(const C3DView& other) = default;
    ~C3DView() override = default;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    // The state attributes, "pov" when it is not the default, the children.
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    // begin3D, the view and its children, end3D.
    void Render(Opal::Graphics* graphics) override;
    KString GetTypeName() const override { return "View3D"; }
    // The 2D local transform followed by the camera's view and projection,
    // mapped back onto the view's rectangle; rebuilt when dirty.
    const Opal::Transform& GetLocalTransform() override;

    // Update flag bit 0 (points are mapped through a 3D view) on the whole
    // subtree whenever it changes.
    void OnChildrenChanged() override;
    void OnDescendantsChanged() override;

    float GetPovAngle() const { return pov_angle; }
    int GetCullMode() const { return cull_mode; }

    // The "cull" word as a cull mode.
    static int ParseCullMode(const KString& text);
    // The camera of a view of w x h seen with a vertical field of view of
    // `povDegrees`: view then projection, before the mapping onto the
    // rectangle. Neither size may be 0.
    static Opal::Matrix4 CameraMatrix(float w, float h, float povDegrees);

private:
    bool HasProjection() const;

    float pov_angle = kDefaultPov;
    Opal::Transform transform_3d;
    int cull_mode = kCullDefault;
};

// Documents create C3DView by the name "View3D".
static const OpalAnimation::CDisplayObjectConcreteCreator<C3DView> kC3DViewCreator("View3D", 0);

}  // namespace OpalAnimation
