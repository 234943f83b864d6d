// Mesh3DData::BuildGeometry: the model's key frames turned into flat
// per-material triangle lists.
//
// With K key frames and s steps per key frame, K x s frames are built; frame
// f blends key frame k0 = min(K - 1, floor(f / s)) towards k1 = min(K - 1,
// k0 + 1) by w = f / s - k0 (positions, normals and texture coordinates; the
// blended normal is normalised). Groups are matched between the two key
// frames by their slot in the key frame's group list, faces by their slot in
// the group; a culled group of k1 falls back to k0's. For every material in
// sorted order, one batch (even an empty one) is appended; faces without a
// valid material are never emitted.

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/render/model/KModelGeometryHooks.h"
#include "engine/render/KStaticGeometry.h"
#include "sources/opal/graphics/Mesh3DData.h"

namespace OpalAnimation {

namespace {

// One key-frame pair of one output frame.
struct Blend {
    // Both point into the model's key-frame list, which must not change during the build. They are
    // the same set on the last key frame.
    const KModelGroupSet* from = nullptr;
    const KModelGroupSet* to = nullptr;
    float weight = 0.0f;
};

void Normalize3(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector stays zero instead of being divided by zero. Blending (0, 0, 1) and (0, 0, -1)
    // at weight 0.5 gives such a normal.
    if (length > 0.0f)
        for (int c = 0; c < 3; ++c)
            v[c] /= length;
}

// Writes count floats of element `vertex` of both arrays blended by w.
void BlendElement(const std::vector<float>& array, int32_t v0, int32_t v1, int count, float w, float* out)
{
    // Elements are packed, so vertex 5 with count 3 reads floats 15 to 17. Values 2 and 6 at
    // weight 0.25 give 1.5 + 1.5 = 3. Nothing is range-checked here; ValidCorners has vetted the
    // indices.
    for (int c = 0; c < count; ++c) {
        const float a = array[static_cast<std::size_t>(v0) * count + c];
        const float b = array[static_cast<std::size_t>(v1) * count + c];
        out[c] = a * (1.0f - w) + b * w;
    }
}

// Appends the corners of one material at a time to the caller's vertex and normal arrays. It holds
// references only, so the model, hooks and arrays must outlive it.
class GeometryBuilder {
public:
    GeometryBuilder(const KModel& model, const KModelGroupCuller& culler, KModelShader& shader,
                    std::vector<KBatchVertex>& vertices, std::vector<float>& normals)
        : m_model(model), m_culler(culler), m_shader(shader), m_vertices(vertices), m_normals(normals)
    {}

    // The faces of material m in one frame.
    void EmitMaterial(const Blend& blend, int32_t material)
    {
        // The earlier key frame decides what is drawn: a group slot that exists only in the later
        // one is not emitted.
        const std::size_t slots = blend.from->groups.size();
        for (std::size_t slot = 0; slot < slots; ++slot) {
            const KModelGroup* g0 = Group(blend.from->groups[slot]);
            if (g0 == nullptr || m_culler.Cull(*g0))
                continue;
            // A group that is missing, out of range or culled in the later key frame is blended
            // with itself, so it holds still for these steps instead of vanishing.
            const KModelGroup* g1 = slot < blend.to->groups.size() ? Group(blend.to->groups[slot]) : nullptr;
            if (g1 == nullptr || m_culler.Cull(*g1))
                g1 = g0;
            EmitGroup(*g0, *g1, blend.weight, material);
        }
    }

    // An upper bound used for reserving memory: it also counts faces that EmitGroup will skip for
    // a bad index, material or corner.
    std::size_t FaceCountInUse(const KModelGroupSet& keyFrame) const
    {
        std::size_t count = 0;
        for (int32_t index : keyFrame.groups)
            if (const KModelGroup* g = Group(index); g != nullptr && !m_culler.Cull(*g))
                count += g->triangles.size();
        return count;
    }

private:
    // Null for an index outside the model, negative ones included. Callers skip the slot or fall
    // back to the earlier key frame.
    const KModelGroup* Group(int32_t index) const
    {
        return index >= 0 && static_cast<std::size_t>(index) < m_model.groups.size()
                   ? &m_model.groups[static_cast<std::size_t>(index)]
                   : nullptr;
    }
    const KModelTriangle* Face(int32_t index) const
    {
        return index >= 0 && static_cast<std::size_t>(index) < m_model.triangles.size()
                   ? &m_model.triangles[static_cast<std::size_t>(index)]
                   : nullptr;
    }
    bool ValidCorners(const KModelTriangle& face) const
    {
        // The arrays must cover every vertex of the model, not just this face's. With 100 vertices
        // that means 200 texture floats and 300 normal floats; if either is short, no face is
        // valid and every batch stays empty.
        const int32_t count = m_model.vertexCount();
        const bool texCoords = m_model.texCoords.size() >= static_cast<std::size_t>(count) * 2;
        const bool normals = m_model.normals.size() >= static_cast<std::size_t>(count) * 3;
        return texCoords && normals &&
               std::all_of(face.vertex, face.vertex + 3, [count](int32_t v) { return v >= 0 && v < count; });
    }

    void EmitGroup(const KModelGroup& g0, const KModelGroup& g1, float w, int32_t material)
    {
        const KModelMaterial& m = m_model.materials[static_cast<std::size_t>(material)];
        for (std::size_t slot = 0; slot < g0.triangles.size(); ++slot) {
            const KModelTriangle* f0 = Face(g0.triangles[slot]);
            // The earlier face alone picks the material. The later face lends its corner
            // positions, normals and texture coordinates, and its own material is not looked at.
            if (f0 == nullptr || f0->material != material || !ValidCorners(*f0))
                continue;
            const KModelTriangle* f1 = slot < g1.triangles.size() ? Face(g1.triangles[slot]) : nullptr;
            if (f1 == nullptr || !ValidCorners(*f1))
                f1 = f0;
            // Corners are paired by position and kept in order, so the triangle's winding is that
            // of the model.
            for (int corner = 0; corner < 3; ++corner)
                EmitCorner(f0->vertex[corner], f1->vertex[corner], w, m);
        }
    }

    void EmitCorner(int32_t v0, int32_t v1, float w, const KModelMaterial& material)
    {
        float position[3];
        float normal[3];
        float texCoord[2];
        BlendElement(m_model.positions, v0, v1, 3, w, position);
        BlendElement(m_model.normals, v0, v1, 3, w, normal);
        BlendElement(m_model.texCoords, v0, v1, 2, w, texCoord);
        // Done before shading, so the shader and the stored normal both get the blended direction
        // at unit length.
        Normalize3(normal);
        KBatchVertex vertex;
        m_shader.Shade(vertex, position, texCoord, normal, material);
        m_vertices.push_back(vertex);
        // One normal per pushed vertex keeps the arrays parallel; BatchGeometry finds a batch's
        // normals at three times its first vertex.
        m_normals.insert(m_normals.end(), normal, normal + 3);
    }

    const KModel& m_model;
    const KModelGroupCuller& m_culler;
    KModelShader& m_shader;
    std::vector<KBatchVertex>& m_vertices;
    std::vector<float>& m_normals;
};

// The draw list: equivalent neighbours of the batch list merged.
std::vector<Mesh3DBatch> MergeBatches(const std::vector<Mesh3DBatch>& batches, const KModel& model,
                                      const KMaterialSorter& sorter)
{
    // Moving only the end is enough because each batch starts where the one before it ended.
    // Equivalent batches 0-6, 6-6 and 6-18 become one draw, 0-18. Every batch must carry a valid
    // material index, since it is used here unchecked.
    std::vector<Mesh3DBatch> draws;
    for (const Mesh3DBatch& batch : batches) {
        if (!draws.empty()) {
            Mesh3DBatch& last = draws.back();
            const KModelMaterial& a = model.materials[static_cast<std::size_t>(last.material)];
            const KModelMaterial& b = model.materials[static_cast<std::size_t>(batch.material)];
            if (sorter.Equivalent(a, b)) {
                last.end = batch.end;
                continue;
            }
        }
        draws.push_back(batch);
    }
    return draws;
}

}  // namespace

void Mesh3DData::BuildGeometry(const KMaterialSorter* sorter, const KModelGroupCuller* culler, KModelShader* shader,
                               int stepsPerKeyFrame)
{
    static const KMaterialSorter defaultSorter;
    static const KModelGroupCuller defaultCuller;
    // The shader is called through a non-const reference and may change while shading, so each
    // build gets its own. The const sorter and culler can be shared between builds.
    KModelShader defaultShader;
    if (sorter == nullptr)
        sorter = &defaultSorter;
    if (culler == nullptr)
        culler = &defaultCuller;
    if (shader == nullptr)
        shader = &defaultShader;
    // Out-of-range requests are adjusted, not refused: 0 gives 1 and 9 gives 4.
    const int steps = std::clamp(stepsPerKeyFrame, 1, kMaxStepsPerKeyFrame);

    // Frames hold ranges into the vertex array, so they are cleared together, and before the model
    // check: without a model the object ends up empty rather than keeping old frames.
    m_frames.clear();
    m_vertices.clear();
    m_normals.clear();
    m_stepsPerKeyFrame = steps;
    // The old upload matches the old ranges and must not be drawn with the new batches.
    m_staticGeometry.reset();
    const KModel* model = m_model.Get();
    if (model == nullptr)
        return;

    // Sorts indices, leaving the shared model untouched. The stable sort keeps materials that
    // compare equal in model order, so the batch order is repeatable.
    std::vector<int32_t> order(model->materials.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return sorter->Less(model->materials[static_cast<std::size_t>(a)],
                            model->materials[static_cast<std::size_t>(b)]);
    });

    GeometryBuilder builder(*model, *culler, *shader, m_vertices, m_normals);
    const int32_t keyFrames = static_cast<int32_t>(model->groupSets.size());
    std::size_t faces = 0;
    for (const KModelGroupSet& keyFrame : model->groupSets)
        faces += builder.FaceCountInUse(keyFrame);
    // Each key frame is the starting one for as many frames as there are steps, and a face takes 3
    // vertices and 9 normal floats. Two key frames of 10 faces at 4 steps reserve 240 vertices and
    // 720 floats.
    m_vertices.reserve(static_cast<std::size_t>(steps) * 3 * faces);
    m_normals.reserve(static_cast<std::size_t>(steps) * 9 * faces);

    for (int32_t f = 0; f < keyFrames * steps; ++f) {
        // With 2 key frames and 4 steps, frame 2 gives t = 0.5 and blends key frames 0 and 1
        // equally. Frame 6 gives t = 1.5, where both indices are 1, so the last pose is held and
        // does not blend back to the first.
        const float t = static_cast<float>(f) / static_cast<float>(steps);
        const int32_t k0 = std::min(keyFrames - 1, static_cast<int32_t>(std::floor(t)));
        const int32_t k1 = std::min(keyFrames - 1, k0 + 1);
        const Blend blend{&model->groupSets[static_cast<std::size_t>(k0)],
                          &model->groupSets[static_cast<std::size_t>(k1)], t - static_cast<float>(k0)};
        Mesh3DFrame frame;
        for (int32_t material : order) {
            // The batch is whatever EmitMaterial appends between the two size readings, which
            // keeps a frame's batches contiguous, as MergeBatches needs.
            const int32_t start = static_cast<int32_t>(m_vertices.size());
            builder.EmitMaterial(blend, material);
            frame.batches.push_back({start, static_cast<int32_t>(m_vertices.size()), material});
        }
        frame.draws = MergeBatches(frame.batches, *model, *sorter);
        m_frames.push_back(std::move(frame));
    }
}

}  // namespace OpalAnimation
