// A skeletal movie's geometry (one part per slot in draw order), its drawing
// through one batch per run of texture and blend mode, the debug shapes and
// the hit tests.

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/math/Polygon.h"
#include "engine/math/Transform.h"
#include "engine/render/KBatch.h"
#include "engine/render/KGeometry.h"
#include "engine/render/KGraphic.h"
#include "engine/render/KRenderSystem.h"
#include "engine/system/VeltraAssert.h"
#include "platform/skeletal/SkelData.h"
#include "platform/skeletal/SkelSkeleton.h"
#include "sources/opal/Animation/spine/SpineMovie.h"
#include "sources/opal/Animation/spine/SpineSlotDO.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace OpalAnimation {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Where an image's texels lie for texture coordinates 0..1 of its own
// stored rectangle: an atlas frame sits at its source offset and is stored
// turned when rotated; a whole picture is the texture.
struct TextureSpace {
    float width = 0.0f;
    float height = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
};

// A turned frame swaps its sides here, so BuildPart can map u and v without knowing about the
// turn. A 20 x 10 frame turned at offset (64, 32) gives width 10 and height 20, so u = 0.5 lands
// on texel 0.5 * 10 + 64 = 69.
TextureSpace SpaceOf(const Opal::Image& image)
{
    TextureSpace s;
    const float w = static_cast<float>(image.GetWidth());
    const float h = static_cast<float>(image.GetHeight());
    if (image.IsImageFrame()) {
        const Opal::ImageOffset offset = image.GetSourceOffset();
        s.x = static_cast<float>(offset.x);
        s.y = static_cast<float>(offset.y);
        // A turned frame is stored height x width.
        s.width = image.IsRotated() ? h : w;
        s.height = image.IsRotated() ? w : h;
    } else {
        s.width = w;
        s.height = h;
    }
    return s;
}

// Screen, like any other mode without a case here, is drawn with plain alpha blending.
int DeviceBlendMode(int runtimeMode)
{
    switch (runtimeMode) {
    case kSkelBlendAdditive: return K_BLENDMODE_ADDITIVE;
    case kSkelBlendMultiply: return K_BLENDMODE_MULTIPLY;
    default: return K_BLENDMODE_ALPHA;
    }
}

// The type tag decides the cast, so a new attachment type with a colour needs its own case here.
// Null means there is no colour of its own, and SlotColor then leaves that factor out.
const SkelColor* AttachmentColor(const SkelAttachment* attachment)
{
    if (attachment == nullptr)
        return nullptr;
    switch (attachment->getType()) {
    case kSkelRegion: return &static_cast<const SkelRegionAttachment*>(attachment)->color;
    case kSkelMesh:
    case kSkelLinkedMesh: return &static_cast<const SkelMeshAttachment*>(attachment)->color;
    default: return nullptr;
    }
}

// Null marks an attachment that has no picture, which BuildPart turns into an empty part.
const SkelTextureRegion* RegionOf(const SkelAttachment& attachment)
{
    switch (attachment.getType()) {
    case kSkelRegion: return &static_cast<const SkelRegionAttachment&>(attachment).region;
    case kSkelMesh:
    case kSkelLinkedMesh: return &static_cast<const SkelMeshAttachment&>(attachment).region;
    default: return nullptr;
    }
}

// The left and top edges are inside, the right and bottom ones outside. A rectangle of zero size
// therefore contains no point, which keeps cleared parts out of the hit tests.
bool InRect(const Opal::RectF& r, float x, float y)
{
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

bool SameColor(const Opal::Color& a, const Opal::Color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The winding of the outline around the point, edges with a cross product of
// less than one unit not counting.
bool PointInSpinePolygon(const Opal::PointF& p, const std::vector<Opal::Vector2>& points, int n)
{
    // Rejects an empty outline, and a count larger than the list, before the loop indexes points
    // by it.
    if (n < 1 || static_cast<std::size_t>(n) > points.size())
        return false;
    int winding = 0;
    for (int i = 0; i < n; ++i) {
        const Opal::Vector2& a = points[static_cast<std::size_t>(i)];
        const Opal::Vector2& b = points[static_cast<std::size_t>((i + 1) % n)];
        const float crossF = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        // The cast to long drops the fraction, so 0.9 becomes 0 and counts for neither side.
        // Clamping first keeps the value within a 32-bit long, and a result that is not finite
        // becomes 0 because converting it would be undefined.
        const long cross = std::isfinite(crossF) ? static_cast<long>(std::clamp(crossF, -1e9f, 1e9f)) : 0;
        // The half-open test on y lets a corner shared by two edges count once. For the square
        // (0,0), (10,0), (10,10), (0,10) and the point (5,5), the edge at x = 10 has cross 50 and
        // raises the winding to 1, while the edge at x = 0 also has 50 but runs the other way and
        // changes nothing.
        if (a.y <= p.y && p.y < b.y && cross > 0)
            ++winding;
        else if (b.y <= p.y && p.y < a.y && cross < 0)
            --winding;
    }
    return winding != 0;
}

}  // namespace

// ---- geometry

Opal::Color SpineMovie::SlotColor(const SkelSlot& slot, const SkelAttachment* attachment, const Opal::Color& tint) const
{
    // Skeleton, slot, tint and attachment colours multiply channel by channel. With a slot alpha
    // of 0.5, a tint alpha of 0.5 and the others at 1, the vertex alpha is 0.25.
    const SkelColor& s = skeleton->color;
    const SkelColor& c = slot.color;
    Opal::Color out(s.r * c.r * tint.r, s.g * c.g * tint.g, s.b * c.b * tint.b, s.a * c.a * tint.a);
    if (const SkelColor* own = AttachmentColor(attachment)) {
        out.r *= own->r;
        out.g *= own->g;
        out.b *= own->b;
        out.a *= own->a;
    }
    return out;
}

void SpineMovie::RebuildGeometry(const Opal::Color& tint)
{
    if (!skeleton)
        return;
    // World transforms have to be current before the loop, which reads them for the slot objects'
    // matrices and for the attachments' points.
    skeleton->updateWorldTransform();
    const std::size_t slotCount = skeleton->drawOrder.size();
    // The list only grows here, so the parts keep the capacity of their vectors from one rebuild
    // to the next. Entries past the slot count are cleared further down.
    if (parts.size() < slotCount)
        parts.resize(slotCount);
    bool complete = true;
    for (std::size_t i = 0; i < slotCount; ++i) {
        const SkelSlot& slot = *skeleton->drawOrder[i];
        SpineSlotPart& part = parts[i];
        const Binding* binding = nullptr;
        if (!slotTable.empty()) {
            const auto found = slotTable.find(KString(slot.data->name.c_str()));
            if (found != slotTable.end() && found->second.object != nullptr)
                binding = &found->second;
        }
        SpineSlotDO* object = binding != nullptr ? binding->object : nullptr;
        if (object != nullptr) {
            const SkelBone& bone = *slot.bone;
            // The matrix is written anew on every rebuild, so a fitting applied by FitToRegion
            // below does not pile up on the one before.
            object->SetBoneMatrix(bone.a, bone.b, bone.c, bone.d, bone.worldX, bone.worldY);
        }
        const SkelAttachment* attachment = slot.attachment;
        // With nothing shown in the slot, only an object without a filter keeps its place. One
        // with a filter waits for its attachment and is not drawn.
        if (attachment == nullptr) {
            part.Clear();
            if (object != nullptr && binding->filter.empty())
                part.slotObject = object;
            continue;
        }
        // Filter and attachment name are compared without regard to ASCII case.
        const bool named = object != nullptr &&
                           KString::compareNoCaseAscii(binding->filter.c_str(), attachment->getName().c_str()) == 0;
        const bool takeover = object != nullptr && (binding->filter.empty() || named);
        SpineSlotPart* record = &part;
        // On a takeover the movie's own part keeps only the object pointer, and the attachment's
        // geometry goes into the object's part. DrawParts then draws the object instead of the
        // attachment, while DrawDebug can still show the attachment's shape.
        if (takeover) {
            part.Clear();
            part.slotObject = object;
            record = &object->GetPart();
        } else {
            // An earlier rebuild may have left an object here, which DrawDebug would follow to the
            // wrong part.
            part.slotObject = nullptr;
        }
        if (object != nullptr && !binding->filter.empty() && named)
            FitToRegion(*object, *attachment);
        record->attachmentName = attachment->getName().c_str();
        record->blendMode = slot.data->blendMode;
        // BuildPart stands to the left of && so that it runs for every attachment, even after an
        // earlier one reported a picture without a size.
        complete = BuildPart(*record, *attachment, slot, SlotColor(slot, attachment, tint)) && complete;
    }
    for (std::size_t i = slotCount; i < parts.size(); ++i)
        parts[i].Clear();

    bounds = Opal::RectF(0.0f, 0.0f, 0.0f, 0.0f);
    std::size_t run = 0;
    std::size_t longestRun = 0;
    const SpineSlotPart* previous = nullptr;
    for (const SpineSlotPart& part : parts) {
        const Opal::RectF& r = part.bounds;
        // Parts without area, among them cleared ones and slots taken over by an object, do not
        // widen the movie's bounds.
        if (r.width * r.height != 0.0f) {
            if (bounds.width * bounds.height == 0.0f) {
                bounds = r;
            } else {
                // The far edges are taken before x and y move, since they depend on the old
                // values. Joining (0, 0, 10, 10) with (5, -5, 10, 10) gives x1 = 15 and y1 = 10,
                // hence (0, -5, 15, 15).
                const float x1 = std::max(bounds.x + bounds.width, r.x + r.width);
                const float y1 = std::max(bounds.y + bounds.height, r.y + r.height);
                bounds.x = std::min(bounds.x, r.x);
                bounds.y = std::min(bounds.y, r.y);
                bounds.width = x1 - bounds.x;
                bounds.height = y1 - bounds.y;
            }
        }
        // Runs are counted the way DrawParts breaks them: a slot object ends a run, while an empty
        // part lets it go on. Three regions in a row with the same texture and blend mode make a
        // run of 18 vertices. Change both places together.
        if (part.texture == nullptr) {
            if (part.slotObject != nullptr)
                run = 0;
            continue;
        }
        if (previous == nullptr || previous->texture != part.texture || previous->blendMode != part.blendMode)
            run = 0;
        run += part.vertices.size();
        longestRun = std::max(longestRun, run);
        previous = &part;
    }
    EnsureBatchFor(longestRun);
    appliedTint = tint;
    // A picture still loading has no size yet: build again when drawn next.
    geometryDirty = !complete;
}

bool SpineMovie::BuildPart(SpineSlotPart& part, const SkelAttachment& attachment, const SkelSlot& slot,
                           const Opal::Color& color)
{
    const SkelTextureRegion* region = RegionOf(attachment);
    auto* image = region != nullptr ? static_cast<Opal::Image*>(region->rendererObject) : nullptr;
    // A missing picture counts as complete, so it does not keep the geometry dirty; only a picture
    // whose size is still zero does.
    if (image == nullptr) {
        part.Clear();
        return true;
    }
    const TextureSpace space = SpaceOf(*image);
    const float o = KRenderSystem::pixelOffset;
    // Turns a skeleton point, y down, into a batch vertex, y up, and texture coordinates into
    // texels. The pixel offset is added before y is negated, so it shifts both axes in skeleton
    // space.
    auto vertexAt = [&](float x, float y, float u, float v) {
        KBatchVertex vertex;
        vertex.x = x + o;
        vertex.y = -(y + o);
        vertex.z = 0.0f;
        vertex.u = u * space.width + space.x;
        vertex.v = v * space.height + space.y;
        vertex.r = color.r;
        vertex.g = color.g;
        vertex.b = color.b;
        vertex.a = color.a;
        return vertex;
    };
    part.texture = image;
    if (attachment.getType() == kSkelRegion) {
        const auto& r = static_cast<const SkelRegionAttachment&>(attachment);
        float world[8];
        r.computeWorldVertices(*slot.bone, world);
        part.points.resize(4);
        for (std::size_t k = 0; k < 4; ++k)
            part.points[k] = Opal::Vector2(world[2 * k], world[2 * k + 1]);
        part.hullCount = 4;
        // The quad is split along the diagonal from corner 1 to corner 3, giving two triangles of
        // three vertices each without an index list.
        static const int kCorners[6] = {0, 1, 3, 1, 2, 3};
        part.vertices.resize(6);
        for (std::size_t k = 0; k < 6; ++k) {
            const int c = kCorners[k];
            part.vertices[k] = vertexAt(world[2 * c], world[2 * c + 1], r.uvs[2 * c], r.uvs[2 * c + 1]);
        }
    } else {
        const auto& mesh = static_cast<const SkelMeshAttachment&>(attachment);
        const std::size_t count = static_cast<std::size_t>(mesh.worldVerticesLength) / 2;
        // This buffer is shared by all meshes and overwritten by the next one, so whatever is
        // needed later is copied into the part below.
        worldScratch.resize(count * 2);
        mesh.computeWorldVertices(*skeleton, slot, worldScratch.data());
        part.points.resize(count);
        for (std::size_t k = 0; k < count; ++k)
            part.points[k] = Opal::Vector2(worldScratch[2 * k], worldScratch[2 * k + 1]);
        part.hullCount = mesh.hullLength;
        // The reader checked every index against the vertices.
        const SkelVector<uint16_t>& triangles = mesh.getTriangles();
        // Each index becomes a vertex of its own, so a mesh of 4 points and 2 triangles yields 6
        // vertices. The outline tests use the unexpanded points instead.
        part.vertices.resize(triangles.size());
        for (std::size_t k = 0; k < triangles.size(); ++k) {
            const std::size_t t = triangles[k];
            float u;
            float v;
            mesh.uvAt(t, u, v);
            part.vertices[k] = vertexAt(worldScratch[2 * t], worldScratch[2 * t + 1], u, v);
        }
    }
    part.ComputeBounds();
    // With a zero size all texture coordinates collapse onto the offset. Returning false keeps the
    // geometry dirty, so the next draw builds it again.
    return space.width > 0.0f && space.height > 0.0f;
}

// The cheap path when only the tint changed: positions and texture coordinates stay as they are.
// It pairs parts with slots by index, so the draw order must still be the one the last rebuild
// used.
void SpineMovie::RecolorVertices(const Opal::Color& tint)
{
    if (!skeleton)
        return;
    const std::size_t count = std::min(skeleton->drawOrder.size(), parts.size());
    for (std::size_t i = 0; i < count; ++i) {
        const SkelSlot& slot = *skeleton->drawOrder[i];
        const Opal::Color c = SlotColor(slot, slot.attachment, tint);
        for (KBatchVertex& v : parts[i].vertices) {
            v.r = c.r;
            v.g = c.g;
            v.b = c.b;
            v.a = c.a;
        }
    }
    appliedTint = tint;
}

void SpineMovie::FitToRegion(SpineSlotDO& object, const SkelAttachment& attachment)
{
    if (attachment.getType() != kSkelRegion)
        return;
    const auto& r = static_cast<const SkelRegionAttachment&>(attachment);
    // A region without a stored size falls back to the attachment's own, which makes the ratio
    // below 1. A 200 wide region shown 100 wide at scaleX 1 scales by 0.5, and a width of zero on
    // both sides leaves just scaleX instead of dividing by zero.
    const float regionWidth = r.region.width > 0.0f ? r.region.width : r.width;
    const float regionHeight = r.region.height > 0.0f ? r.region.height : r.height;
    Opal::Transform t;
    t.Scale(regionWidth != 0.0f ? r.width / regionWidth * r.scaleX : r.scaleX,
            regionHeight != 0.0f ? r.height / regionHeight * r.scaleY : r.scaleY);
    t.RotateRadFast((90.0f - r.rotation) * kPi / 180.0f);
    t.Translate(-0.5f * r.x, -0.5f * r.y, 0.0f);
    object.PrependTransform(t);
}

void SpineMovie::EnsureBatchFor(std::size_t vertices)
{
    // A run of one texture and blend mode is drawn with one device call.
    const std::size_t wanted = (vertices + 2) / 3 * 3;
    if (batch && wanted > static_cast<std::size_t>(batch->getCapacity()))
        (void)batch->allocate(static_cast<int32_t>(wanted));
}

// ---- drawing

void SpineMovie::Draw(Opal::Graphics* graphics)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "skeletal movies draw on the update thread only");
    if (graphics == nullptr)
        return;
    if (skeleton) {
        // The context's colour replaces the movie's world colour while it colorizes images. A full
        // rebuild applies the tint as well, so recolouring is needed only when the geometry is
        // otherwise current.
        const Opal::Color tint = graphics->colorizeImages ? graphics->color : GetWorldColor();
        if (geometryDirty)
            RebuildGeometry(tint);
        else if (!SameColor(tint, appliedTint))
            RecolorVertices(tint);
    }
    // Image quads the context gathered so far come first.
    graphics->_FlushImageBatch();
    graphics->_ApplyRenderState();
    // This flag also hides the slot objects, since DrawParts draws them together with the images.
    if ((debugFlags & kSpineDebugNoImages) == 0)
        DrawParts(graphics);
    DrawDebug(graphics);
}

void SpineMovie::DrawParts(Opal::Graphics* graphics)
{
    const Opal::Image* previous = nullptr;
    int previousBlend = -1;
    for (SpineSlotPart& part : parts) {
        if (part.texture == nullptr && part.slotObject == nullptr)
            continue;  // nothing here: the run goes on
        // A slot object has no texture, so reaching one after an image ends the batch and flushes
        // what lies beneath it, which preserves the draw order. The blend mode starts at -1, a
        // value no mode uses.
        if (part.texture != previous || part.blendMode != previousBlend) {
            if (previous != nullptr)
                batch->flush();
            if (part.texture != nullptr) {
                KGraphic* picture = part.texture->GetKGraphic();
                batch->begin(picture);
                if (picture != nullptr)
                    picture->setBlendMode(DeviceBlendMode(part.blendMode));
            }
            previous = part.texture;
            previousBlend = part.blendMode;
        }
        if (part.texture != nullptr) {
            batch->addTriangles(part.vertices.data(), static_cast<int32_t>(part.vertices.size() / 3), false);
        } else {
            // The qualified call bypasses the empty override in SpineSlotDO and runs the base
            // class's rendering. The render state is applied again afterwards because the object's
            // drawing may have changed it.
            part.slotObject->DisplayObject::Render(graphics);
            graphics->_ApplyRenderState();
        }
    }
    // The loop flushes only when a run ends, so the last one is still pending here.
    batch->flush();
}

void SpineMovie::DrawDebug(Opal::Graphics* graphics)
{
    if ((debugFlags & kSpineDebugAabb) != 0) {
        graphics->SetColor(Opal::Color(0.0f, 1.0f, 0.0f, 1.0f));
        for (const SpineSlotPart& part : parts) {
            // A slot taken over by an object has an empty part of its own; the attachment's shape
            // is in the object's part.
            const Opal::RectF& r = part.slotObject != nullptr ? part.slotObject->GetPart().bounds : part.bounds;
            graphics->DrawRect(r.x, r.y, r.width, r.height);
        }
        graphics->SetColor(Opal::Color(1.0f, 0.0f, 0.0f, 1.0f));
        graphics->DrawRect(bounds.x, bounds.y, bounds.width, bounds.height);
    }
    if ((debugFlags & kSpineDebugHull) != 0) {
        graphics->SetColor(Opal::Color(0.0f, 0.0f, 1.0f, 1.0f));
        for (const SpineSlotPart& part : parts) {
            const SpineSlotPart& p = part.slotObject != nullptr ? part.slotObject->GetPart() : part;
            // Guards the iterator range below against an outline count that exceeds the points.
            if (p.hullCount <= 0 || static_cast<std::size_t>(p.hullCount) > p.points.size())
                continue;
            Opal::Polygon outline;
            outline.points.assign(p.points.begin(), p.points.begin() + p.hullCount);
            // Repeating the first point closes the outline.
            outline.points.push_back(p.points.front());
            graphics->DrawPolyline(outline);
        }
    }
    if ((debugFlags & kSpineDebugMesh) != 0) {
        for (const SpineSlotPart& part : parts) {
            const SpineSlotPart& p = part.slotObject != nullptr ? part.slotObject->GetPart() : part;
            if (p.vertices.empty())
                continue;
            KGeometry lines;
            lines.addVertices(p.vertices.data(), static_cast<int32_t>(p.vertices.size()), K_PRIMITIVE_LINE_STRIP);
            graphics->DrawGeometry(lines);
            const KBatchVertex& first = p.vertices[0];
            graphics->SetColor(Opal::Color(first.r, first.g, first.b, first.a));
            // The strip does not close its first triangle, so this line joins its third vertex
            // back to the first. Vertices hold y negated, and the minus signs turn it back for
            // DrawLine.
            if (p.vertices.size() >= 3)
                graphics->DrawLine(first.x, -first.y, p.vertices[2].x, -p.vertices[2].y);
        }
    }
    if ((debugFlags & kSpineDebugBones) != 0 && skeleton)
        DrawBones(graphics);
}

void SpineMovie::DrawBones(Opal::Graphics* graphics)
{
    // Bones that serve as ik targets are not used as starting points below, though one is still
    // drawn when a descendant's walk to the root passes through it.
    std::set<const SkelBone*> targets;
    for (const SkelIkConstraint& ik : skeleton->ikConstraints)
        targets.insert(ik.target);
    const float o = KRenderSystem::pixelOffset;
    auto drawBone = [&](const SkelBone& from, const SkelBone& to) {
        const Opal::Vector2 a(from.worldX, from.worldY);
        const Opal::Vector2 c(to.worldX, to.worldY);
        // The perpendicular of the bone, brought to 8 units. From (0,0) to (100,0) it becomes
        // (0,8), and with b at (20,0) the widest corners are (20,8) and (20,-8). A bone of almost
        // no length skips the division.
        Opal::Vector2 n(-(c.y - a.y), c.x - a.x);
        const float length = std::sqrt(n.x * n.x + n.y * n.y);
        if (length > 1e-7f) {
            n.x /= length;
            n.y /= length;
        }
        n.x *= 8.0f;
        n.y *= 8.0f;
        const Opal::Vector2 b(a.x + 0.2f * (c.x - a.x), a.y + 0.2f * (c.y - a.y));
        // One strip draws the diamond, then the axis from a to c, and returns along one side to
        // add the crossbar at b.
        const Opal::Vector2 path[8] = {
            a, {b.x + n.x, b.y + n.y}, c, {b.x - n.x, b.y - n.y}, a, c, {b.x - n.x, b.y - n.y}, {b.x + n.x, b.y + n.y}};
        KBatchVertex vertices[8];
        for (int i = 0; i < 8; ++i) {
            vertices[i].x = path[i].x + o;
            vertices[i].y = -(path[i].y + o);
            vertices[i].r = 1.0f;
            vertices[i].g = 1.0f;
            vertices[i].b = 0.0f;
            vertices[i].a = 1.0f;
        }
        KGeometry strip;
        strip.addVertices(vertices, 8, K_PRIMITIVE_LINE_STRIP);
        graphics->DrawGeometry(strip);
    };
    for (const SkelBone& bone : skeleton->bones) {
        if (targets.count(&bone) != 0)
            continue;
        // Each step joins a bone to its parent, so the root alone draws nothing.
        for (const SkelBone* b = &bone; b->parent != nullptr; b = b->parent)
            drawBone(*b->parent, *b);
    }
}

// ---- hit tests

bool SpineMovie::HitTest(int x, int y)
{
    // The test uses the bounds and points of the last rebuild and does not update them itself.
    const Opal::PointF p = GlobalToLocal(Opal::PointF(static_cast<float>(x), static_cast<float>(y)));
    if (!InRect(bounds, p.x, p.y))
        return false;
    if (hitLevel == kSpineHitDefault)
        return true;
    for (const SpineSlotPart& part : parts) {
        if (!InRect(part.bounds, p.x, p.y))
            continue;
        // At slot level the rectangle is enough; at mesh level the point must also lie inside the
        // outline, and a miss moves on to the next part.
        if (hitLevel != kSpineHitMesh || PointInSpinePolygon(p, part.points, part.hullCount))
            return true;
    }
    return false;
}

}  // namespace OpalAnimation
