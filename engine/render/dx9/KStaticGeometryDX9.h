/*
 * Adds device storage to the base class's mesh: three buffer objects, each made on demand by its
 * set call and owned by the mesh. Vertices must be set before the mesh can be ready, while normals
 * and indices may be left out. A set call has to come before the matching update, which returns
 * false when there is no buffer.
 */
#pragma once

// A retained mesh in managed Direct3D 9 buffers: KBatchVertex vertices,
// optional normals and optional 16-bit indices.

#include <cstdint>
#include <memory>

#include "engine/render/KStaticGeometry.h"

class KBufferObjectDX9;
class KRenderSystemDX9;

class KStaticGeometryDX9 : public KStaticGeometry {
public:
    explicit KStaticGeometryDX9(KRenderSystemDX9* renderSystem) : m_renderSystem(renderSystem) {}
    ~KStaticGeometryDX9() override;

    void setVertices(const KBatchVertex* vertices, int32_t count, KPrimitiveType type) override;
    bool updateVertices(const KBatchVertex* vertices, int32_t count, int32_t flags = 0) override;
    void setIndices(const uint16_t* indices, int32_t count) override;
    bool updateIndices(const uint16_t* indices, int32_t count) override;
    void setNormals(const float* normals, int32_t count) override;
    bool updateNormals(const float* normals, int32_t count) override;
    bool isReady() override;
    bool isDynamic() override { return m_flag != 0; }
    void getGeometryRange(KGeometry& geometry, int32_t first, int32_t count) override;
    void getGeometry(KGeometry& geometry) override;

private:
    // Not owned; handed to each buffer object when it is made.
    KRenderSystemDX9* m_renderSystem;
    std::unique_ptr<KBufferObjectDX9> m_vertices;
    std::unique_ptr<KBufferObjectDX9> m_normals;
    std::unique_ptr<KBufferObjectDX9> m_indices;
    uint8_t m_flag = 0;
};
