/*
 * Mirrors mesh data into device buffers beside the record kept by the base class. A set call makes
 * the buffer object on first use, fills it and then passes the data to the base; an update call
 * asks the base first and touches the device buffer only if the base accepts. The geometry getters
 * describe the buffers only when isReady finds a device buffer for each stream in use.
 */
#include "engine/render/dx9/KStaticGeometryDX9.h"

#include "engine/render/KGeometry.h"
#include "engine/render/dx9/KBufferObjectDX9.h"

namespace {

// Bytes per element, which turn counts into buffer sizes: 100 vertices take 3600 bytes, 100
// normals of three floats 1200, and 100 indices 200.
constexpr int32_t kVertexBytes = 36;
constexpr int32_t kNormalBytes = 12;
constexpr int32_t kIndexBytes = 2;

template <typename Kind>
void make(std::unique_ptr<KBufferObjectDX9>& buffer, KRenderSystemDX9* renderSystem)
{
    if (buffer == nullptr)
        buffer = std::make_unique<Kind>(renderSystem);
}

}  // namespace

// Defaulted here because the header only declares KBufferObjectDX9, and unique_ptr needs the
// complete type to delete it.
KStaticGeometryDX9::~KStaticGeometryDX9() = default;

void KStaticGeometryDX9::setVertices(const KBatchVertex* vertices, int32_t count, KPrimitiveType type)
{
    make<KVertexBufferDX9>(m_vertices, m_renderSystem);
    m_vertices->allocStaticBufferObject(vertices, count * kVertexBytes);
    KStaticGeometry::setVertices(vertices, count, type);
}

bool KStaticGeometryDX9::updateVertices(const KBatchVertex* vertices, int32_t count, int32_t flags)
{
    if (!KStaticGeometry::updateVertices(vertices, count, flags) || m_vertices == nullptr)
        return false;
    return m_vertices->updateStatic(vertices, count * kVertexBytes);
}

void KStaticGeometryDX9::setIndices(const uint16_t* indices, int32_t count)
{
    make<KIndexBufferDX9>(m_indices, m_renderSystem);
    m_indices->allocStaticBufferObject(indices, count * kIndexBytes);
    KStaticGeometry::setIndices(indices, count);
}

bool KStaticGeometryDX9::updateIndices(const uint16_t* indices, int32_t count)
{
    if (!KStaticGeometry::updateIndices(indices, count) || m_indices == nullptr)
        return false;
    return m_indices->updateStatic(indices, count * kIndexBytes);
}

void KStaticGeometryDX9::setNormals(const float* normals, int32_t count)
{
    make<KVertexBufferDX9>(m_normals, m_renderSystem);
    m_normals->allocStaticBufferObject(normals, count * kNormalBytes);
    KStaticGeometry::setNormals(normals, count);
}

bool KStaticGeometryDX9::updateNormals(const float* normals, int32_t count)
{
    if (!KStaticGeometry::updateNormals(normals, count) || m_normals == nullptr)
        return false;
    return m_normals->updateStatic(normals, count * kNormalBytes);
}

bool KStaticGeometryDX9::isReady()
{
    // Vertices are required; the checks below skip normals and indices whose count is zero, so a
    // mesh without them can still be ready.
    if (m_vertexCount <= 0 || m_vertices == nullptr || m_vertices->vertexBuffer() == nullptr)
        return false;
    if (m_normalCount > 0 && (m_normals == nullptr || m_normals->vertexBuffer() == nullptr))
        return false;
    if (m_indexCount > 0 && (m_indices == nullptr || m_indices->indexBuffer() == nullptr))
        return false;
    return true;
}

void KStaticGeometryDX9::getGeometryRange(KGeometry& geometry, int32_t first, int32_t count)
{
    // Reset comes before the test, so a reused geometry does not keep its former content when the
    // mesh is not ready.
    geometry.reset();
    if (isReady())
        describeBufferRange(geometry, m_vertices.get(), m_normals.get(), m_indices.get(), first, count);
}

void KStaticGeometryDX9::getGeometry(KGeometry& geometry)
{
    geometry.reset();
    if (isReady())
        describeBuffers(geometry, m_vertices.get(), m_normals.get(), m_indices.get());
}
