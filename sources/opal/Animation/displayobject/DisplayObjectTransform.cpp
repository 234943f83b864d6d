// Transforms, point mapping, outlines, inherited colour and clip, and the
// drawing pass of display objects.

#include <algorithm>
#include <cmath>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/shell/AppRandom.h"
#include "sources/opal/shell/LayoutServices.h"

namespace OpalAnimation {

namespace {

// Magnitudes below this count as zero (scales within it of 1 count as 1).
constexpr float kNegligible = 0.001f;

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// Written as a negated >= so that NaN counts as negligible too: a NaN rotation, skew or scale is
// then left out of the transform.
bool IsNegligible(float v)
{
    return !(std::fabs(v) >= kNegligible);
}

// Turns about a centre measured from the middle point (already at the origin).
template <typename Rotate>
void RotateAbout(Opal::Transform& t, const Opal::PointF& centre, Rotate rotate)
{
    t.Translate(-centre.x, -centre.y, 0.0f);
    rotate(t);
    t.Translate(centre.x, centre.y, 0.0f);
}

}  // namespace

// ---- setters that move the object

void DisplayObject::SetDirty()
{
    // Descendants are not told; they notice on their next query, when IsChainCurrentFrom meets
    // this flag. Code that writes the fields directly, as EvaluateLayout does through its bound
    // variables, has to call this afterwards.
    transform_dirty = true;
    parent_stamp = 0;
}

void DisplayObject::SetX(float value)
{
    SetDirty();
    x = value;
}

void DisplayObject::SetY(float value)
{
    SetDirty();
    y = value;
}

// Resizing shifts the middle point while the stored rotation centres keep their offset from it. An
// x offset of -40 lies at 10 when the width is 100 and at 60 when it is 200.
void DisplayObject::SetWidth(float value)
{
    SetDirty();
    width = value;
}

void DisplayObject::SetHeight(float value)
{
    SetDirty();
    height = value;
}

void DisplayObject::SetRotation(float radians)
{
    SetDirty();
    rotation = radians;
}

void DisplayObject::SetXRotation(float radians)
{
    SetDirty();
    x_rotation = radians;
}

void DisplayObject::SetYRotation(float radians)
{
    SetDirty();
    y_rotation = radians;
}

void DisplayObject::SetScaleX(float value)
{
    SetDirty();
    scale_x = value;
}

void DisplayObject::SetScaleY(float value)
{
    SetDirty();
    scale_y = value;
}

void DisplayObject::SetSkewX(float value)
{
    SetDirty();
    skew_x = value;
}

void DisplayObject::SetSkewY(float value)
{
    SetDirty();
    skew_y = value;
}

void DisplayObject::SetMirrorX(bool flag)
{
    SetDirty();
    mirror_x = flag;
}

void DisplayObject::SetMirrorY(bool flag)
{
    SetDirty();
    mirror_y = flag;
}

void DisplayObject::SetAlwaysDirty(bool flag)
{
    // Stamp 0 fails every cache test, here and in descendants, and AdvanceStamp leaves it at 0, so
    // the transforms are rebuilt on each query until the flag is cleared and a nonzero stamp is
    // set again.
    if (flag)
        transform_stamp = 0;
    else if (transform_stamp == 0)
        transform_stamp = DrawStamp();
}

// ---- rotation centres

Opal::PointF DisplayObject::MiddlePoint() const
{
    return {std::floor(GetWidth() * 0.5f), std::floor(GetHeight() * 0.5f)};
}

void DisplayObject::SetRotationCenter(const Opal::PointF& point, bool centred)
{
    SetDirty();
    // With a size of 100 x 50, the uncentred point (10, 10) is stored as (-40, -15). The size must
    // be set first, because a later change of size does not convert the offset again.
    rotation_center = centred ? point : point - MiddlePoint();
}

Opal::PointF DisplayObject::GetRotationCenter(bool centred) const
{
    return centred ? rotation_center : rotation_center + MiddlePoint();
}

void DisplayObject::SetXRotationCenter(const Opal::PointF& point, bool centred)
{
    SetDirty();
    x_rotation_center = centred ? point : point - MiddlePoint();
}

Opal::PointF DisplayObject::GetXRotationCenter(bool centred) const
{
    return centred ? x_rotation_center : x_rotation_center + MiddlePoint();
}

void DisplayObject::SetYRotationCenter(const Opal::PointF& point, bool centred)
{
    SetDirty();
    y_rotation_center = centred ? point : point - MiddlePoint();
}

Opal::PointF DisplayObject::GetYRotationCenter(bool centred) const
{
    return centred ? y_rotation_center : y_rotation_center + MiddlePoint();
}

// ---- transforms

void DisplayObject::AdvanceStamp()
{
    // Stamps are opaque counters: only equality matters, so wrapping is fine
    // (done in unsigned arithmetic); 0 is skipped because it means "none".
    if (transform_stamp == 0)
        return;
    transform_stamp = static_cast<int>(static_cast<unsigned>(transform_stamp) + 1u);
    if (transform_stamp == 0)
        transform_stamp = 1;
}

const Opal::Transform& DisplayObject::GetLocalTransform()
{
    if (!transform_dirty && transform_stamp != 0)
        return local_transform;
    const float hw = std::floor(width * 0.5f);
    const float hh = std::floor(height * 0.5f);
    Opal::Transform t;
    // Moving the middle point to the origin first makes scale, mirror, skew and the turns work
    // about the middle instead of the corner. With width 100, x 20 and scale_x 2, the left edge
    // goes 0, -50, -100 and ends at -30, the right edge at 170.
    t.Translate(-hw, -hh, 0.0f);
    if (mirror_x || mirror_y || !IsNegligible(scale_x - 1.0f) || !IsNegligible(scale_y - 1.0f))
        t.Scale(mirror_x ? -scale_x : scale_x, mirror_y ? -scale_y : scale_y);
    if (!IsNegligible(skew_x) || !IsNegligible(skew_y))
        t.Skew(skew_x, skew_y);
    if (!IsNegligible(x_rotation))
        RotateAbout(t, x_rotation_center, [this](Opal::Transform& m) { m.RotateX(x_rotation); });
    if (!IsNegligible(y_rotation))
        RotateAbout(t, y_rotation_center, [this](Opal::Transform& m) { m.RotateY(y_rotation); });
    if (!IsNegligible(rotation))
        RotateAbout(t, rotation_center, [this](Opal::Transform& m) { m.RotateRad(rotation); });
    t.Translate(x + hw, y + hh, 0.0f);
    local_transform = t;
    transform_dirty = false;
    // The new stamp no longer equals the one the children recorded, so their world transforms
    // become stale. The own world transform was built from the old local one, hence parent_stamp
    // is cleared as well.
    AdvanceStamp();
    parent_stamp = 0;
    return local_transform;
}

// Walks up to the root, comparing each ancestor's stamp with the one recorded by the object below
// it. If this object recorded 7 and its parent still has 7, but the parent recorded 3 while the
// grandparent is now at 4, the result is false and the world transform is rebuilt.
bool DisplayObject::IsChainCurrentFrom(const DisplayObject* ancestor, int stamp) const
{
    for (const DisplayObject* a = ancestor; a != nullptr; a = a->parent) {
        if (a->transform_stamp == 0 || a->transform_dirty || a->transform_stamp != stamp)
            return false;
        if (a->parent == nullptr)
            return true;
        stamp = a->parent_stamp;
        if (stamp == 0)
            return false;
    }
    return true;
}

// Answers only for the ancestors. The object's own changes show up because SetDirty clears
// parent_stamp; a root has nothing above it and is current by definition.
bool DisplayObject::IsTransformCurrent() const
{
    if (parent == nullptr)
        return true;
    if (parent_stamp == 0)
        return false;
    return IsChainCurrentFrom(parent, parent_stamp);
}

const Opal::Transform& DisplayObject::GetWorldTransform()
{
    if (transform_stamp != 0 && !transform_dirty && parent_stamp != 0 &&
        (parent == nullptr || IsChainCurrentFrom(parent, parent_stamp)))
        return world_transform;
    const Opal::Transform& local = GetLocalTransform();
    if (parent != nullptr) {
        world_transform = local * parent->GetWorldTransform();
        // Read only after the parent's GetWorldTransform, which may itself advance that stamp; a
        // value taken earlier would make this result look stale at once. A parent with stamp 0
        // leaves 0 here, so its children are rebuilt each time too.
        parent_stamp = parent->transform_stamp;
        // Advanced a second time because the world transform changed even if the local one did
        // not; children that multiplied by the old one must see a difference.
        AdvanceStamp();
    } else {
        world_transform = local;
    }
    inverse_valid = false;
    return world_transform;
}

Opal::Transform DisplayObject::GetInverseWorldTransform()
{
    if (inverse_valid && transform_stamp != 0 && !transform_dirty && parent_stamp != 0 && IsTransformCurrent())
        return inverse_world_transform;
    inverse_world_transform = Opal::Transform(GetWorldTransform().GetInverse());
    // Has to follow the GetWorldTransform call, which clears this flag whenever it rebuilds.
    inverse_valid = true;
    return inverse_world_transform;
}

Opal::PointF DisplayObject::LocalToGlobal(const Opal::PointF& point)
{
    return GetWorldTransform().TransformPoint(point);
}

Opal::PointF DisplayObject::GlobalToLocal(const Opal::PointF& point)
{
    const Opal::Transform inverse = GetInverseWorldTransform();
    if ((update_flags & kUpdateFlag3D) == 0)
        return inverse.TransformPoint(point);
    // Inside a 3D view the screen point is a ray through the view; the
    // result is where it meets the object's plane z = 0.
    const float h = static_cast<float>(Opal::GetGameHeight());
    // Two depths of the same screen point, one view height to either side of the view plane, give
    // two points of the ray in local space.
    const Opal::Vector3 a = inverse.TransformPoint(Opal::Vector3(point.x, point.y, -h));
    const Opal::Vector3 b = inverse.TransformPoint(Opal::Vector3(point.x, point.y, h));
    Opal::Vector3 d(b.x - a.x, b.y - a.y, b.z - a.z);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > 1e-7f)
        d = Opal::Vector3(d.x / length, d.y / length, d.z / length);
    // A ray parallel to the plane never meets it: the mapped point stands in.
    if (!(std::fabs(d.z) > 1e-7f))
        return {a.x, a.y};
    // Solves a.z + d.z * t = 0. For a = (10, 20, -400) and d = (0.6, 0, 0.8), t is 500 and the
    // result (310, 20).
    const float t = -a.z / d.z;
    return {a.x + d.x * t, a.y + d.y * t};
}

void DisplayObject::SetPosition(const Opal::PointF& point, bool global)
{
    SetDirty();
    Opal::PointF p = point;
    // x and y are measured in the parent's space, so a global point goes through the parent's
    // inverse. Without a parent both spaces are the same.
    if (global && parent != nullptr)
        p = parent->GetInverseWorldTransform().TransformPoint(point);
    x = p.x;
    y = p.y;
}

Opal::PointF DisplayObject::GetPosition(bool global)
{
    // The global form is where the top-left corner lands after scaling and turning. It equals the
    // point given to SetPosition only while the object's own transform leaves that corner in
    // place.
    return global ? LocalToGlobal(Opal::PointF(0.0f, 0.0f)) : Opal::PointF(x, y);
}

Opal::Polygon DisplayObject::GetWorldPolygon()
{
    const Opal::Transform& world = GetWorldTransform();
    Opal::Polygon polygon;
    polygon.points.reserve(5);
    polygon.points.push_back(world.TransformPoint(0.0f, 0.0f));
    polygon.points.push_back(world.TransformPoint(width, 0.0f));
    polygon.points.push_back(world.TransformPoint(width, height));
    polygon.points.push_back(world.TransformPoint(0.0f, height));
    // The first corner is repeated to close the outline, which FillShape hands to DrawPolyline.
    polygon.points.push_back(polygon.points.front());
    return polygon;
}

bool DisplayObject::HitTest(int px, int py)
{
    // Tests the transformed outline alone; visibility, alpha and clipping play no part.
    return GetWorldPolygon().ContainsPoint(static_cast<float>(px), static_cast<float>(py));
}

// ---- inherited colour, highlight and clip

Opal::Color DisplayObject::GetWorldColor()
{
    Opal::Color c = parent != nullptr ? parent->GetWorldColor() : Opal::Color(1.0f, 1.0f, 1.0f, 1.0f);
    // The two shades add their darkening: shade 0.8 with r_shade 0.7 gives 0.5, and 0.4 with 0.4
    // is held at 0. The result multiplies the parent's colour, so shades and alpha build up along
    // the chain.
    c = c * Opal::Color(Clamp01(shade + r_shade - 1.0f), Clamp01(shade + g_shade - 1.0f),
                        Clamp01(shade + b_shade - 1.0f), alpha);
    c.Clamp();
    return c;
}

float DisplayObject::GetWorldHighlight()
{
    // The strongest highlight in the chain wins; values are not added or multiplied.
    return parent != nullptr ? std::max(highlight, parent->GetWorldHighlight()) : highlight;
}

Opal::RectF DisplayObject::GetClipRect() const
{
    // A size of 0 still counts as a valid, empty clip; only a negative one falls back to the
    // covered screen area.
    if (clip_rect.width >= 0.0f && clip_rect.height >= 0.0f)
        return clip_rect;
    return {0.0f, 0.0f, Opal::GetCoveredWidth(), Opal::GetCoveredHeight()};
}

Opal::RectF DisplayObject::GetWorldClipRect()
{
    Opal::RectF r = clip_rect;
    const Opal::RectF pc = parent != nullptr ? parent->GetWorldClipRect() : Opal::RectF(0.0f, 0.0f, -1.0f, -1.0f);
    const bool valid = r.width >= 0.0f && r.height >= 0.0f;
    if (valid) {
        // Only positions are added up, starting with the object's own; scale and rotation do not
        // enter. A clip x of 5 on an object at 30 inside a root at 100 becomes 135.
        for (const DisplayObject* o = this; o != nullptr; o = o->parent) {
            r.x += o->x;
            r.y += o->y;
        }
    }
    // Without a valid clip of its own the object takes over the parent's. A negative size in the
    // result means that nobody in the chain clips.
    if (pc.width >= 0.0f && pc.height >= 0.0f)
        r = valid ? Opal::Graphics::IntersectRects(pc, r) : pc;
    return r;
}

// ---- drawing

void DisplayObject::Draw(Opal::Graphics*) {}

void DisplayObject::ApplyOwnDrawState(Opal::Graphics* g)
{
    if (blendmode != 0)
        g->SetDrawMode(blendmode);
    // When all own factors are 1 nothing is set, and the colour the parent set stays in effect,
    // since children are rendered inside the parent's state. GetWorldColor already includes the
    // whole chain.
    if (alpha < 1.0f || shade < 1.0f || r_shade < 1.0f || g_shade < 1.0f || b_shade < 1.0f) {
        g->SetColorizeImages(true);
        g->SetColor(GetWorldColor());
    }
    // Pushed without a matching pop, so callers have to bracket this method with PushState and
    // PopState, as Render does.
    g->PushTransform(GetLocalTransform());
}

void DisplayObject::Render(Opal::Graphics* g)
{
    // Leaving here skips the whole subtree, because children are drawn only from within this
    // method.
    if (!visible || alpha < 0.001f)
        return;
    g->PushState();
    if (clip_ignore)
        g->ClearClipRect();
    g->ClipRect(clip_rect.x, clip_rect.y, clip_rect.width, clip_rect.height);
    ApplyOwnDrawState(g);
    if (HasChildrenBehind()) {
        g->PushState();
        DrawChildren(g, true);
        g->PopState();
    }
    // A state of its own keeps whatever Draw changes away from the highlight pass and the children
    // in front.
    g->PushState();
    Draw(g);
    g->PopState();
    // A highlight on an ancestor brightens this object as well. Draw then runs twice in one pass,
    // so an override should not advance animation or other state. With alpha 0.8 and highlight 0.5
    // the second pass uses alpha 0.4.
    const float h = GetWorldHighlight();
    if (h > 0.0f) {
        // The object's own content once more, added on top as strongly as
        // the highlight.
        g->PushState();
        g->SetColorizeImages(true);
        Opal::Color c = GetWorldColor();
        c.a *= h;
        g->SetColor(c);
        g->SetDrawMode(1);
        Draw(g);
        g->PopState();
    }
    DrawChildren(g, false);
    g->PopState();
}

bool DisplayObject::HasChildrenBehind() const
{
    // The first live entry decides, which relies on the children being kept in ascending z_order;
    // DrawChildren stops early on the same ground.
    for (const auto& entry : children)
        if (entry.child != nullptr)
            return entry.child->z_order < 0;
    return false;
}

void DisplayObject::DrawChildren(Opal::Graphics* g, bool before)
{
    if (clip_children) {
        // Starting from the far screen corner and 0 keeps the box from ever having a negative
        // size. A turned object clips its children to the upright box around its outline, not to
        // the outline itself.
        float minX = static_cast<float>(Opal::GetGameWidth());
        float minY = static_cast<float>(Opal::GetGameHeight());
        float maxX = 0.0f;
        float maxY = 0.0f;
        // The corners of the world outline (GetWorldPolygon without its
        // heap-held point list: drawing allocates nothing).
        const Opal::Transform& world = GetWorldTransform();
        const Opal::Vector2 corners[4] = {world.TransformPoint(0.0f, 0.0f), world.TransformPoint(width, 0.0f),
                                          world.TransformPoint(width, height), world.TransformPoint(0.0f, height)};
        for (const Opal::Vector2& p : corners) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        g->ClipRect(minX, minY, maxX - minX, maxY - minY);
    }
    IterationScope walk(*this);
    // Entries can be null, and index and size are read afresh at each step, so no iterator is held
    // while a child's Render runs.
    for (std::size_t i = 0; i < children.size(); ++i) {
        DisplayObject* c = children[i].child;
        if (c == nullptr)
            continue;
        if (before) {
            if (c->z_order >= 0)
                break;
            c->Render(g);
        } else if (c->z_order >= 0) {
            c->Render(g);
        }
    }
}

void DisplayObject::FillShape(Opal::Graphics* g, const Opal::Color& color)
{
    g->PushState();
    g->SetColor(color);
    // The polygon is already in world coordinates; with the transforms left on, they would be
    // applied twice.
    g->ClearTransforms();
    g->DrawPolyline(GetWorldPolygon());
    g->PopState();
}

}  // namespace OpalAnimation
