/*
 * Loads OBJ models and draws the triangle lists built from them. Loading fills only the model;
 * BuildGeometry must then run, because Draw reads the frames and returns at once while there are
 * none. With static on, UpdateStaticGeometry must also have uploaded the vertices, and the upload
 * must be ready, before Draw shows anything. With static off, Draw takes the same batch ranges
 * from the arrays in memory.
 */
#include "sources/opal/graphics/Mesh3DData.h"

#include <cstring>

#include "engine/files/KResource.h"
#include "engine/render/KGeometry.h"
#include "engine/render/KGraphic.h"
#include "engine/render/KRenderSystem.h"
#include "engine/render/KStaticGeometry.h"
#include "engine/render/model/KModelGeometryHooks.h"
#include "engine/render/model/KModelHandler.h"
#include "engine/system/KLog.h"
#include "engine/system/KString.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace OpalAnimation {

Mesh3DData::Mesh3DData() = default;

Mesh3DData::Mesh3DData(const Mesh3DData& other)
    : m_model(other.m_model),
      m_vertices(other.m_vertices),
      m_normals(other.m_normals),
      m_frames(other.m_frames),
      m_stepsPerKeyFrame(other.m_stepsPerKeyFrame),
      m_static(other.m_static),
      m_cache(other.m_cache)
{}

// Defined here because deleting the static geometry through its unique_ptr needs the complete
// KStaticGeometry type, which the header only declares.
Mesh3DData::~Mesh3DData() = default;

std::unique_ptr<Mesh3DData> Mesh3DData::CloneModelOnly() const
{
    // The vertices, normals and frames stay empty, so the new object draws nothing until
    // BuildGeometry has run on it.
    auto copy = std::make_unique<Mesh3DData>();
    copy->m_model = m_model;
    copy->m_stepsPerKeyFrame = m_stepsPerKeyFrame;
    copy->m_static = m_static;
    copy->m_cache = m_cache;
    return copy;
}

// ---- loading

int Mesh3DData::GetModelType(const char* path)
{
    // Searches the whole path, so "a.b/model" gives ".b/model" and counts as unknown, as does a
    // null path.
    const char* dot = path != nullptr ? std::strrchr(path, '.') : nullptr;
    if (dot == nullptr)
        return kModelUnknown;
    if (KString::compareNoCaseAscii(dot, ".obj") == 0)
        return kModelObj;
    if (KString::compareNoCaseAscii(dot, ".g3dj") == 0)
        return kModelG3dj;
    if (KString::compareNoCaseAscii(dot, ".g3db") == 0)
        return kModelG3db;
    return kModelUnknown;
}

bool Mesh3DData::LoadFromMemory(const char* path, const unsigned char* bytes, std::size_t size)
{
    // This test also turns away a null path, so the decoder and the log line after it get a real
    // string.
    if (GetModelType(path) != kModelObj) {
        KLog::print("Mesh3DData: %s is not an OBJ model; only OBJ models load", path != nullptr ? path : "(none)");
        return false;
    }
    // An existing model is decoded into again rather than replaced, and copies of this object
    // share it; load into an object whose model nobody else is using.
    if (!m_model && !m_model.Adopt(new KModel()))
        return false;
    KModelHandlerObj handler;
    if (!handler.decode(path, bytes, size, m_model.Get())) {
        KLog::print("Mesh3DData: %s: %s", path, handler.getError().c_str());
        return false;
    }
    return true;
}

bool Mesh3DData::LoadFile(const char* path)
{
    unsigned char* bytes = nullptr;
    std::size_t size = 0;
    if (!KResource::loadFile(path, &bytes, &size)) {
        KLog::print("Mesh3DData: cannot read %s", path != nullptr ? path : "(none)");
        return false;
    }
    // Takes ownership before decoding, so the buffer is freed whichever way LoadFromMemory
    // returns. The bytes are gone once this method ends.
    const std::unique_ptr<unsigned char[]> owned(bytes);
    return LoadFromMemory(path, bytes, size);
}

// ---- drawing

bool Mesh3DData::BatchGeometry(const Mesh3DBatch& batch, KGeometry& geometry)
{
    // Counted in vertices, three to a triangle.
    const int32_t count = batch.end - batch.first;
    if (m_static) {
        if (!m_staticGeometry || !m_staticGeometry->isReady())
            return false;
        m_staticGeometry->getGeometryRange(geometry, batch.first, count);
        if (!m_cache) {
            // The device holds the triangles now; the memory stays reserved.
            m_vertices.clear();
            m_normals.clear();
        }
        return true;
    }
    // A negative end becomes a huge value in the cast and is refused as well.
    if (batch.first < 0 || static_cast<std::size_t>(batch.end) > m_vertices.size())
        return false;
    geometry.addVertices(&m_vertices[static_cast<std::size_t>(batch.first)], count, K_PRIMITIVE_TRIANGLE_LIST);
    // Normals are added only when they cover the whole batch. For vertices 6 to 12 the array needs
    // at least 36 floats, and the stream starts at float 18.
    if (m_normals.size() >= static_cast<std::size_t>(batch.end) * 3)
        geometry.addStream3f(&m_normals[static_cast<std::size_t>(batch.first) * 3], count);
    return true;
}

void Mesh3DData::DrawWithMaterial(KRenderSystem* renderSystem, const KGeometry& geometry,
                                  const KModelMaterial& material, KModelMaterialLookup* lookup)
{
    KGraphic* texture = lookup != nullptr ? lookup->GetTexture(material.diffuseTexture) : nullptr;
    // Set even when the texture is null, so that an untextured batch does not inherit the one
    // bound for the batch before it.
    renderSystem->setTexture(texture, 0);
    renderSystem->setGlobalShaderConstant("kMatShininess", material.shininess, 0.0f, 0.0f, 0.0f);
    renderSystem->drawGeometry(geometry);
    // The constant is global to the render system, so it goes back to zero and later draws do not
    // pick up this material's shininess.
    renderSystem->setGlobalShaderConstant("kMatShininess", 0.0f, 0.0f, 0.0f, 0.0f);
}

void Mesh3DData::Draw(KRenderSystem* renderSystem, int32_t frame, const Mesh3DDrawOptions* options)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "mesh data is drawn on the update thread only");
    if (renderSystem == nullptr || m_frames.empty())
        return;
    const int32_t frameCount = static_cast<int32_t>(m_frames.size());
    // The second modulo brings negative frames into range: with 4 frames, -1 gives -1, then 3,
    // then 3, while 9 gives 1. The empty check above keeps the divisor from being zero.
    const int32_t index = ((frame % frameCount) + frameCount) % frameCount;
    KModelMaterialLookup* lookup = options != nullptr ? options->materials : nullptr;
    const KModel* model = m_model.Get();
    for (const Mesh3DBatch& batch : m_frames[static_cast<std::size_t>(index)].draws) {
        // Materials without faces still have a batch. Its start may equal the vertex count, which
        // must not be used as an index.
        if (batch.first == batch.end)
            continue;
        KGeometry geometry;
        if (!BatchGeometry(batch, geometry)) {
            if (m_static)
                return;  // no static geometry yet: the draw after the upload shows the mesh
            continue;
        }
        if (model == nullptr || batch.material < 0 ||
            static_cast<std::size_t>(batch.material) >= model->materials.size())
            continue;
        DrawWithMaterial(renderSystem, geometry, model->materials[static_cast<std::size_t>(batch.material)], lookup);
    }
}

void Mesh3DData::UpdateStaticGeometry(KRenderSystem* renderSystem, bool force)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "static geometry is made on the update thread only");
    // Deleting comes first, so that a forced call goes on to make a new upload below. Without
    // force, an existing upload ends the call there, which makes repeated calls cheap.
    if (m_staticGeometry && (force || !m_static))
        m_staticGeometry.reset();
    if (!m_static || m_vertices.empty() || m_staticGeometry || renderSystem == nullptr)
        return;
    std::unique_ptr<KStaticGeometry> geometry(renderSystem->createStaticGeometry());
    if (!geometry)
        return;
    const int32_t count = static_cast<int32_t>(m_vertices.size());
    geometry->setVertices(m_vertices.data(), count, K_PRIMITIVE_TRIANGLE_LIST);
    if (!m_normals.empty())
        geometry->setNormals(m_normals.data(), static_cast<int32_t>(m_normals.size() / 3));
    // Stored only after vertices and normals are set, so Draw cannot meet a half-filled object.
    // BatchGeometry still waits until it reports ready.
    m_staticGeometry = std::move(geometry);
}

}  // namespace OpalAnimation
