/*
 * Declares the buffer-backed form of KStaticGeometry, which owns its buffers and lends them out
 * when it describes a geometry.
 */
#pragma once

// A retained mesh in OpenGL buffer objects: KBatchVertex vertices, optional
// normals (three floats) and optional 16-bit indices.

#include <memory>

#include "engine/render/KStaticGeometry.h"

class KRenderSystemGL;
class KBufferObjectGL;

class KStaticGeometryGL : public KStaticGeometry {
public:
    explicit KStaticGeometryGL(KRenderSystemGL* renderSystem) : m_renderSystem(renderSystem) {}
    // Defined out of line, because unique_ptr must see the complete KBufferObjectGL to delete it
    // and only a forward declaration is given here.
    ~KStaticGeometryGL() override;

    void setVertices(const KBatchVertex* vertices, int32_t count, KPrimitiveType type) override;
    bool updateVertices(const KBatchVertex* vertices, int32_t count, int32_t flags = 0) override;
    void setIndices(const uint16_t* indices, int32_t count) override;
    bool updateIndices(const uint16_t* indices, int32_t count) override;
    void setNormals(const float* normals, int32_t count) override;
    bool updateNormals(const float* normals, int32_t count) override;
    bool isReady() override;
    void getGeometryRange(KGeometry& geometry, int32_t first, int32_t count) override;
    void getGeometry(KGeometry& geometry) override;

    KRenderSystemGL* getRenderSystem() const { return m_renderSystem; }

private:
    // Held as a plain pointer and not deleted by this class.
    KRenderSystemGL* m_renderSystem;
    // Each buffer stays null until its first set call; the update methods return false while it is
    // null.
    std::unique_ptr<KBufferObjectGL> m_vertices;
    std::unique_ptr<KBufferObjectGL> m_normals;
    std::unique_ptr<KBufferObjectGL> m_indices;
};
