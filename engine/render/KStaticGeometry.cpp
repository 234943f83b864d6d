#include "engine/render/KStaticGeometry.h"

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
