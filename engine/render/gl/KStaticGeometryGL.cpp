/*
 * Keeps a mesh's vertices, normals and indices in three separate OpenGL buffers, each made when
 * its data is first set. A set call uploads the data and then passes the same arguments to the
 * base class, whose counts the later checks rely on. An update rewrites an existing buffer and is
 * accepted only for an unchanged count. The getters reset the caller's description first, so a
 * mesh that is not ready leaves it in its reset state.
 */
#include "engine/render/gl/KStaticGeometryGL.h"

#include "engine/render/KGeometry.h"
#include "engine/render/gl/KBufferObjectGL.h"

namespace {

// Upload sizes are counts times these constants, so they have to match the element layouts: 100
// vertices upload 3600 bytes.
constexpr int32_t kVertexBytes = 36;
constexpr int32_t kNormalBytes = 12;
constexpr int32_t kIndexBytes = 2;

}  // namespace

KStaticGeometryGL::~KStaticGeometryGL() = default;

void KStaticGeometryGL::setVertices(const KBatchVertex* vertices, int32_t count, KPrimitiveType type)
{
    if (!m_vertices)
        m_vertices = std::make_unique<KVertexBufferGL>();
    m_vertices->allocBufferObject(vertices, count * kVertexBytes);
    KStaticGeometry::setVertices(vertices, count, type);
}

bool KStaticGeometryGL::updateVertices(const KBatchVertex* vertices, int32_t count, int32_t)
{
    if (count != m_vertexCount || !m_vertices)
        return false;
    return m_vertices->update(vertices, count * kVertexBytes);
}

void KStaticGeometryGL::setIndices(const uint16_t* indices, int32_t count)
{
    if (!m_indices)
        m_indices = std::make_unique<KIndexBufferGL>();
    m_indices->allocBufferObject(indices, count * kIndexBytes);
    KStaticGeometry::setIndices(indices, count);
}

bool KStaticGeometryGL::updateIndices(const uint16_t* indices, int32_t count)
{
    if (count != m_indexCount || !m_indices)
        return false;
    return m_indices->update(indices, count * kIndexBytes);
}

void KStaticGeometryGL::setNormals(const float* normals, int32_t count)
{
    if (!m_normals)
        m_normals = std::make_unique<KVertexBufferGL>();
    m_normals->allocBufferObject(normals, count * kNormalBytes);
    KStaticGeometry::setNormals(normals, count);
}

bool KStaticGeometryGL::updateNormals(const float* normals, int32_t count)
{
    if (count != m_normalCount || !m_normals)
        return false;
    return m_normals->update(normals, count * kNormalBytes);
}

bool KStaticGeometryGL::isReady()
{
    // Normals and indices are optional: a count of zero passes without a buffer, but a positive
    // count needs one.
    return m_vertexCount > 0 && m_vertices && (m_normalCount == 0 || m_normals) && (m_indexCount == 0 || m_indices);
}

void KStaticGeometryGL::getGeometryRange(KGeometry& geometry, int32_t first, int32_t count)
{
    geometry.reset();
    if (isReady())
        describeBufferRange(geometry, m_vertices.get(), m_normals.get(), m_indices.get(), first, count);
}

void KStaticGeometryGL::getGeometry(KGeometry& geometry)
{
    geometry.reset();
    if (isReady())
        describeBuffers(geometry, m_vertices.get(), m_normals.get(), m_indices.get());
}
