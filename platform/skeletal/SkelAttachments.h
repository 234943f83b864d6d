#pragma once

// What a slot can show: a region (a quad of a picture), a mesh (textured
// triangles whose vertices follow one bone or are weighted over several), a
// linked mesh (a mesh that takes its shape from another mesh and only its
// picture from its own region) and a bounding box (an outline for hit tests).
// Attachments are made by an attachment loader and owned by their skin.
//
// Coordinates: attachment vertices are in bone space (y up, as the skeleton
// data writes them); world vertices come out in the skeleton's world space
// (y down when SkelBone::setYDown is on).

#include <cstddef>
#include <cstdint>

#include "platform/skeletal/SkelMemory.h"

class SkelBone;
class SkelSlot;
class SkelSkeleton;

// The numbering the attachment loader receives.
enum SkelAttachmentType : int {
    kSkelRegion = 0,
    kSkelBoundingBox = 1,
    kSkelMesh = 2,
    kSkelLinkedMesh = 3,
    kSkelPath = 4,
};

struct SkelColor {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

class SkelAttachment {
public:
    SkelAttachment(SkelAttachmentType type, const char* name) : m_type(type), m_name(name) {}
    SkelAttachment(const SkelAttachment&) = delete;
    SkelAttachment& operator=(const SkelAttachment&) = delete;
    virtual ~SkelAttachment() = default;

    SkelAttachmentType getType() const { return m_type; }
    const SkelString& getName() const { return m_name; }

private:
    SkelAttachmentType m_type;
    SkelString m_name;
};

// Where a picture's part lies in its texture and how it was cut: what an
// atlas region or a whole picture gives an attachment.
struct SkelTextureRegion {
    void* rendererObject = nullptr;  // the program's picture
    float u = 0.0f;                  // the stored rectangle in the texture, 0..1
    float v = 0.0f;
    float u2 = 1.0f;
    float v2 = 1.0f;
    bool rotate = false;  // stored a quarter turn counter-clockwise
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float width = 0.0f;  // the stored part as shown
    float height = 0.0f;
    float originalWidth = 0.0f;  // before transparent borders were stripped
    float originalHeight = 0.0f;
};

class SkelRegionAttachment : public SkelAttachment {
public:
    explicit SkelRegionAttachment(const char* name) : SkelAttachment(kSkelRegion, name) {}

    // Takes the picture's placement; the texture coordinates follow from it.
    void setRegion(const SkelTextureRegion& region);
    // The four corners in bone space; call after the placement fields change.
    void updateOffset();
    // Corners bottom-left, top-left, top-right, bottom-right (as shown, y up)
    // into out[0..7] as x, y pairs, through the bone's world transform.
    void computeWorldVertices(const SkelBone& bone, float* out) const;

    SkelString path;
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;  // degrees
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float width = 0.0f;
    float height = 0.0f;
    SkelColor color;
    SkelTextureRegion region;
    float uvs[8] = {};  // per corner, in the order of computeWorldVertices
    float offset[8] = {};
};

// Vertices in bone space: unweighted, x, y pairs of the slot's bone; weighted,
// per vertex a bone count followed by (bone index, x, y, weight) entries, the
// counts and indices in `bones`, the x, y, weight triples in `vertices`.
class SkelVertexAttachment : public SkelAttachment {
public:
    using SkelAttachment::SkelAttachment;

    // World x, y pairs of every vertex (worldVerticesLength floats): through
    // the slot's bone, or weighted over the skeleton's bones.
    virtual void computeWorldVertices(const SkelSkeleton& skeleton, const SkelSlot& slot, float* out) const;
    bool isWeighted() const { return !bones.empty(); }

    SkelVector<int> bones;
    SkelVector<float> vertices;
    int worldVerticesLength = 0;  // 2 per vertex
};

class SkelMeshAttachment : public SkelVertexAttachment {
public:
    // A mesh, or a linked mesh waiting for its parent.
    SkelMeshAttachment(const char* name, bool linked) : SkelVertexAttachment(linked ? kSkelLinkedMesh : kSkelMesh, name)
    {}

    void setRegion(const SkelTextureRegion& placement) { region = placement; }
    // A linked mesh shows its parent's shape (vertices, triangles, region
    // coordinates, hull) with its own picture; the parent, owned by a skin of
    // the same data, lives as long as it does. Linking copies nothing, so
    // many links to one large mesh cost no more than the text that names them.
    void linkTo(const SkelMeshAttachment& parent);
    // The mesh whose shape this one shows: its parent, or itself.
    const SkelMeshAttachment& geometry() const { return parentMesh != nullptr ? *parentMesh : *this; }
    void computeWorldVertices(const SkelSkeleton& skeleton, const SkelSlot& slot, float* out) const override;
    // The texture coordinates of vertex `index` (below the vertex count)
    // from the shape's region coordinates and this mesh's own picture.
    void uvAt(std::size_t index, float& u, float& v) const;
    std::size_t getVertexCount() const { return geometry().regionUVs.size() / 2; }
    const SkelVector<uint16_t>& getTriangles() const { return geometry().triangles; }

    SkelString path;
    SkelColor color;
    SkelTextureRegion region;
    SkelVector<float> regionUVs;  // per vertex, 0..1 of the picture as shown (v down)
    SkelVector<uint16_t> triangles;
    int hullLength = 0;  // leading vertices that form the outline
    float width = 0.0f;
    float height = 0.0f;
    // A linked mesh before linking: its parent's name and skin (empty: the
    // skin that holds it).
    SkelString parentName;
    SkelString parentSkin;

private:
    const SkelMeshAttachment* parentMesh = nullptr;
};

class SkelBoundingBoxAttachment : public SkelVertexAttachment {
public:
    explicit SkelBoundingBoxAttachment(const char* name) : SkelVertexAttachment(kSkelBoundingBox, name) {}
};
