/*
 * Turns attachments into what is drawn: world positions of their corners or vertices, and matching
 * texture coordinates. A region attachment works in two stages: updateOffset() bakes its placement
 * into bone-space corners, and computeWorldVertices() puts those through the bone's transform.
 * Vertex attachments go straight to world space, through the slot's bone or as a weighted sum over
 * several. A linked mesh borrows its parent's shape but maps it onto its own picture.
 */
#include "platform/skeletal/SkelAttachments.h"

#include <cmath>

#include "platform/skeletal/SkelMath.h"
#include "platform/skeletal/SkelSkeleton.h"

// Updates only the picture and uvs. The corners depend on the region's size and offsets too, so
// updateOffset() has to follow.
void SkelRegionAttachment::setRegion(const SkelTextureRegion& placement)
{
    region = placement;
    const float u = region.u;
    const float v = region.v;
    const float u2 = region.u2;
    const float v2 = region.v2;
    // Corners bottom-left, top-left, top-right, bottom-right as shown. A
    // turned picture is stored with its x running up the texture.
    const float straight[8] = {u, v2, u, v, u2, v, u2, v2};
    const float turned[8] = {u2, v2, u, v2, u, v, u2, v};
    const float* from = region.rotate ? turned : straight;
    for (int i = 0; i < 8; ++i)
        uvs[i] = from[i];
}

void SkelRegionAttachment::updateOffset()
{
    float left = -width / 2.0f * scaleX;
    float bottom = -height / 2.0f * scaleY;
    float right = -left;
    float top = -bottom;
    // A picture of unknown size fills the attachment's rectangle; a known one
    // keeps the place its stripped borders leave it.
    if (region.width > 0.0f && region.height > 0.0f && region.originalWidth > 0.0f && region.originalHeight > 0.0f) {
        // Scales from original picture pixels to attachment units. With width 200, originalWidth
        // 100 and scaleX 1 the factor is 2; offsetX 10 and a stored width of 60 then give left
        // -100 + 20 = -80 and right -80 + 120 = 40.
        const float regionScaleX = width / region.originalWidth * scaleX;
        const float regionScaleY = height / region.originalHeight * scaleY;
        left += region.offsetX * regionScaleX;
        bottom += region.offsetY * regionScaleY;
        right = left + region.width * regionScaleX;
        top = bottom + region.height * regionScaleY;
    }
    // Scale is already in the corners, so the order is scale, rotate about the attachment's
    // origin, then move by x, y. Changing it would skew or shift the quad.
    const float cosine = std::cos(rotation * kSkelDegRad);
    const float sine = std::sin(rotation * kSkelDegRad);
    const float corners[8] = {left, bottom, left, top, right, top, right, bottom};
    for (int i = 0; i < 8; i += 2) {
        const float cx = corners[i];
        const float cy = corners[i + 1];
        offset[i] = cx * cosine - cy * sine + x;
        offset[i + 1] = cx * sine + cy * cosine + y;
    }
}

void SkelRegionAttachment::computeWorldVertices(const SkelBone& bone, float* out) const
{
    for (int i = 0; i < 8; i += 2) {
        const float ox = offset[i];
        const float oy = offset[i + 1];
        out[i] = bone.a * ox + bone.b * oy + bone.worldX;
        out[i + 1] = bone.c * ox + bone.d * oy + bone.worldY;
    }
}

void SkelVertexAttachment::computeWorldVertices(const SkelSkeleton& skeleton, const SkelSlot& slot, float* out) const
{
    if (bones.empty()) {
        const SkelBone& bone = *slot.bone;
        const std::size_t count = static_cast<std::size_t>(worldVerticesLength);
        for (std::size_t i = 0; i + 1 < count && i + 1 < vertices.size(); i += 2) {
            const float vx = vertices[i];
            const float vy = vertices[i + 1];
            out[i] = bone.a * vx + bone.b * vy + bone.worldX;
            out[i + 1] = bone.c * vx + bone.d * vy + bone.worldY;
        }
        return;
    }
    // The reader checked every count and index against the arrays.
    std::size_t b = 0;
    std::size_t v = 0;
    for (int i = 0; i < worldVerticesLength; i += 2) {
        float wx = 0.0f;
        float wy = 0.0f;
        // `bones` and `vertices` advance at different rates: a run 2, 0, 3 means two bones, 0 and
        // 3, and uses six floats. Weights are applied as stored, without normalising, and a vertex
        // with no bones lands at 0, 0.
        const int n = bones[b++];
        for (int k = 0; k < n; ++k, v += 3) {
            const SkelBone& bone = skeleton.bones[static_cast<std::size_t>(bones[b++])];
            const float vx = vertices[v];
            const float vy = vertices[v + 1];
            const float weight = vertices[v + 2];
            wx += (bone.a * vx + bone.b * vy + bone.worldX) * weight;
            wy += (bone.c * vx + bone.d * vy + bone.worldY) * weight;
        }
        out[i] = wx;
        out[i + 1] = wy;
    }
}

void SkelMeshAttachment::computeWorldVertices(const SkelSkeleton& skeleton, const SkelSlot& slot, float* out) const
{
    const SkelMeshAttachment& shape = geometry();
    // The qualified name bypasses the virtual call, which would come back to this override and
    // recurse without end.
    shape.SkelVertexAttachment::computeWorldVertices(skeleton, slot, out);
}

void SkelMeshAttachment::uvAt(std::size_t index, float& u, float& v) const
{
    const SkelVector<float>& shape = geometry().regionUVs;
    const float ru = shape[2 * index];
    const float rv = shape[2 * index + 1];
    const float width = region.u2 - region.u;
    const float height = region.v2 - region.v;
    if (region.rotate) {
        // Stored turned: the picture's y runs along the texture's x, its x up
        // the texture.
        u = region.u + rv * width;
        v = region.v + (1.0f - ru) * height;
    } else {
        u = region.u + ru * width;
        v = region.v + rv * height;
    }
}

void SkelMeshAttachment::linkTo(const SkelMeshAttachment& parent)
{
    // geometry() follows one link only, so the parent must hold its own vertices. The sizes below
    // are copied and do not follow later changes to the parent.
    parentMesh = &parent;
    worldVerticesLength = parent.worldVerticesLength;
    hullLength = parent.hullLength;
    width = parent.width;
    height = parent.height;
}
