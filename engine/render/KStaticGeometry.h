#pragma once

// A retained mesh in device buffers: KBatchVertex vertices (36 bytes each),
// optional normals (three floats) and optional 16-bit indices.

#include <cstdint>

#include "engine/render/KBatchVertex.h"
#include "engine/render/KVertexFormat.h"

class KGeometry;
class KBufferObject;

class KStaticGeometry {
public:
    KStaticGeometry() = default;
    KStaticGeometry(const KStaticGeometry&) = delete;
    KStaticGeometry& operator=(const KStaticGeometry&) = delete;

    // The base records the counts; the back ends also make and write the
    // buffers.
    virtual ~KStaticGeometry();
    virtual void setVertices(const KBatchVertex* vertices, int32_t count, KPrimitiveType type);
    // True when count equals the recorded vertex count.
    virtual bool updateVertices(const KBatchVertex* vertices, int32_t count, int32_t flags = 0);
    virtual void setIndices(const uint16_t* indices, int32_t count);
    virtual bool updateIndices(const uint16_t* indices, int32_t count);
    virtual void setNormals(const float* normals, int32_t count);
    virtual bool updateNormals(const float* normals, int32_t count);
    virtual bool isReady() = 0;
    // False in every implementation.
    virtual bool isDynamic() { return false; }
    virtual void getGeometryRange(KGeometry& geometry, int32_t first, int32_t count) = 0;
    virtual void getGeometry(KGeometry& geometry) = 0;

    KPrimitiveType getPrimitiveType() const { return m_primitiveType; }
    int32_t getVertexCount() const { return m_vertexCount; }
    int32_t getNormalCount() const { return m_normalCount; }
    int32_t getIndexCount() const { return m_indexCount; }

protected:
    // The draw descriptions of the back ends that keep a mesh in three device
    // buffers (vertices, optional normals, optional indices); the caller has
    // checked that the mesh is ready. The whole mesh:
    void describeBuffers(KGeometry& geometry, KBufferObject* vertices, KBufferObject* normals,
                         KBufferObject* indices) const;
    // count primitives' worth of vertices (or indices) from first on:
    void describeBufferRange(KGeometry& geometry, KBufferObject* vertices, KBufferObject* normals,
                             KBufferObject* indices, int32_t first, int32_t count) const;

    KPrimitiveType m_primitiveType = K_PRIMITIVE_NONE;
    int32_t m_vertexCount = 0;
    int32_t m_normalCount = 0;
    int32_t m_indexCount = 0;
};
