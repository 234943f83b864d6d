/*
 * Records a mesh's primitive type and element counts, and turns them, with the device buffers a
 * back end passes in, into the description a KGeometry draws from. The set calls store counts and
 * never read the arrays. The update calls change nothing and answer whether the count equals the
 * recorded one, so an update cannot resize a mesh. Both describe functions depend on those counts,
 * so the set calls must come before them.
 */
#include "engine/render/KStaticGeometry.h"

#include "engine/render/KBufferObject.h"
#include "engine/render/KGeometry.h"

namespace {

// Strides that turn element positions into byte offsets below. They must match the layout of the
// data in the buffers.
constexpr int32_t kVertexBytes = 36;
constexpr int32_t kNormalBytes = 12;
constexpr int32_t kIndexBytes = 2;

// A range of a device buffer: no system memory behind it, so attribute
// addresses are offsets.
KBufferRange rangeOf(KBufferObject* buffer, int32_t offset, int32_t size)
{
    KBufferRange range;
    range.buffer = buffer;
    range.offset = offset;
    range.size = size;
    return range;
}

}  // namespace

KStaticGeometry::~KStaticGeometry()
{
    m_primitiveType = K_PRIMITIVE_NONE;
    m_vertexCount = 0;
    m_normalCount = 0;
    m_indexCount = 0;
}

void KStaticGeometry::setVertices(const KBatchVertex*, int32_t count, KPrimitiveType type)
{
    m_vertexCount = count;
    m_primitiveType = type;
}

bool KStaticGeometry::updateVertices(const KBatchVertex*, int32_t count, int32_t)
{
    return count == m_vertexCount;
}

void KStaticGeometry::setIndices(const uint16_t*, int32_t count)
{
    m_indexCount = count;
}

bool KStaticGeometry::updateIndices(const uint16_t*, int32_t count)
{
    return count == m_indexCount;
}

void KStaticGeometry::setNormals(const float*, int32_t count)
{
    m_normalCount = count;
}

bool KStaticGeometry::updateNormals(const float*, int32_t count)
{
    return count == m_normalCount;
}

// The vertex buffer is dereferenced unchecked, so it must exist. Normals and indices join only
// when their count is above zero and their buffer is given.
void KStaticGeometry::describeBuffers(KGeometry& geometry, KBufferObject* vertices, KBufferObject* normals,
                                      KBufferObject* indices) const
{
    geometry.addVertexBuffer(rangeOf(vertices, 0, vertices->getSize()), m_vertexCount, m_primitiveType);
    if (m_normalCount > 0 && normals)
        geometry.addStream3fBuffer(rangeOf(normals, 0, normals->getSize()));
    if (m_indexCount > 0 && indices)
        geometry.setIndexBuffer(rangeOf(indices, 0, indices->getSize()));
}

void KStaticGeometry::describeBufferRange(KGeometry& geometry, KBufferObject* vertices, KBufferObject* normals,
                                          KBufferObject* indices, int32_t first, int32_t count) const
{
    const bool withNormals = m_normalCount > 0 && normals;
    if (m_indexCount > 0 && indices) {
        // Indices may refer to any vertex, so the vertex and normal buffers stay whole and only
        // the index range moves: first 6, count 12 gives offset 12, size 24.
        geometry.addVertexBuffer(rangeOf(vertices, 0, vertices->getSize()), count, m_primitiveType);
        if (withNormals)
            geometry.addStream3fBuffer(rangeOf(normals, 0, normals->getSize()));
        geometry.setIndexBuffer(rangeOf(indices, first * kIndexBytes, count * kIndexBytes));
    } else {
        // Without indices the vertices themselves are cut out: first 10, count 3 gives offset 360
        // and size 108, with normals at offset 120, size 36.
        geometry.addVertexBuffer(rangeOf(vertices, first * kVertexBytes, count * kVertexBytes), count, m_primitiveType);
        if (withNormals)
            geometry.addStream3fBuffer(rangeOf(normals, first * kNormalBytes, count * kNormalBytes));
    }
}
