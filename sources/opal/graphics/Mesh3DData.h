#pragma once

// The drawable form of a 3D model, shared between a mesh display object, its
// loader and its lighter (through Opal::CountedRef): a flat triangle list of
// device vertices with a parallel list of normals, cut into per-material
// batches for every frame, optionally kept in the render device as static
// geometry. The decoded model itself (KModel) is shared read-only by copies.
//
// A frame holds one batch per material in drawing order and a draw list in
// which neighbouring batches of equivalent materials (same texture, same
// sort flag) are merged into one draw that takes the first one's material.
//
// Threads: loading and BuildGeometry run on a worker on data no other thread
// sees yet (a fresh object or a private copy); Draw and
// UpdateStaticGeometry run on the update thread, which draws the frame and
// alone makes, uses and deletes the static geometry. The drawing context calls Draw and
// UpdateStaticGeometry through this class (tests replace them).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/KBatchVertex.h"
#include "engine/render/model/KModel.h"
#include "engine/system/CountedRef.h"

class KRenderSystem;
class KGeometry;
class KStaticGeometry;
class KMaterialSorter;
class KModelGroupCuller;
class KModelShader;
class KModelMaterialLookup;

namespace OpalAnimation {

// Drawing options of one mesh draw, filled by the mesh display object.
struct Mesh3DDrawOptions {
    // Where material textures come from; none draws untextured.
    KModelMaterialLookup* materials = nullptr;
};

// Vertices [first, end) drawn with one material (-1: none, not drawn).
struct Mesh3DBatch {
    int32_t first = 0;
    int32_t end = 0;
    int32_t material = -1;
    bool operator==(const Mesh3DBatch&) const = default;
};

struct Mesh3DFrame {
    std::vector<Mesh3DBatch> batches;  // one per material, in drawing order
    std::vector<Mesh3DBatch> draws;    // equivalent neighbours merged
};

class Mesh3DData {
public:
    // Model types by file extension.
    enum ModelType : int { kModelUnknown = -1, kModelG3dj = 0, kModelG3db = 1, kModelObj = 2 };
    static constexpr int kMaxStepsPerKeyFrame = 4;

    // Empty, static and cache on.
    Mesh3DData();
    // Shares the model; copies the arrays, frames and flags; no static
    // geometry of its own.
    Mesh3DData(const Mesh3DData& other);
    Mesh3DData& operator=(const Mesh3DData&) = delete;
    virtual ~Mesh3DData();
    // New data that shares this one's model and copies its flags and steps,
    // without geometry: the start of a rebuild that reads nothing else of
    // this object (the lighter makes it on the update thread and builds it
    // on a worker).
    std::unique_ptr<Mesh3DData> CloneModelOnly() const;

    // The extension from the last '.' (ASCII case ignored).
    static int GetModelType(const char* path);
    // Decodes an OBJ file (its MTL found beside it) into the model, made when
    // there is none. Other types are recognised but refused with a log line.
    [[nodiscard]] bool LoadFromMemory(const char* path, const unsigned char* bytes, std::size_t size);
    // Reads the whole resource, then LoadFromMemory.
    [[nodiscard]] bool LoadFile(const char* path);

    // Rebuilds vertices, normals and frames from the model (see the .cpp);
    // missing hooks take the defaults; steps per key frame 1..4 (0 gives 1).
    // Drops the static geometry, which the next draw makes again.
    void BuildGeometry(const KMaterialSorter* sorter, const KModelGroupCuller* culler, KModelShader* shader,
                       int stepsPerKeyFrame);

    // Draws the draw list of one frame (taken modulo the frame count);
    // nothing without a render system or without frames.
    virtual void Draw(KRenderSystem* renderSystem, int32_t frame, const Mesh3DDrawOptions* options);
    // Deletes the static geometry when forced or when static is off; then,
    // with static on, makes and uploads it when there is none yet.
    virtual void UpdateStaticGeometry(KRenderSystem* renderSystem, bool force);

    KModel* GetModel() const { return m_model.Get(); }
    const std::vector<KBatchVertex>& GetVertices() const { return m_vertices; }
    const std::vector<float>& GetNormals() const { return m_normals; }
    const std::vector<Mesh3DFrame>& GetFrames() const { return m_frames; }
    int GetStepsPerKeyFrame() const { return m_stepsPerKeyFrame; }
    KStaticGeometry* GetStaticGeometry() const { return m_staticGeometry.get(); }
    bool IsStatic() const { return m_static; }
    bool IsCache() const { return m_cache; }
    void SetStatic(bool value) { m_static = value; }
    void SetCache(bool value) { m_cache = value; }

private:
    // The geometry of one batch: a range of the static geometry, or the
    // batch's vertices and normals; false when there is nothing to draw.
    bool BatchGeometry(const Mesh3DBatch& batch, KGeometry& geometry);
    // Binds the material's texture and shininess around the draw.
    void DrawWithMaterial(KRenderSystem* renderSystem, const KGeometry& geometry, const KModelMaterial& material,
                          KModelMaterialLookup* lookup);

    Opal::CountedRef<KModel> m_model;
    std::vector<KBatchVertex> m_vertices;
    std::vector<float> m_normals;  // three per vertex
    std::vector<Mesh3DFrame> m_frames;
    int m_stepsPerKeyFrame = 1;
    std::unique_ptr<KStaticGeometry> m_staticGeometry;
    bool m_static = true;
    bool m_cache = true;
};

}  // namespace OpalAnimation
