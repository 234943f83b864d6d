#pragma once

// The retained mesh the recording renderer hands out. The arrays given to
// its set and update operations are copied into the recorded command, so the
// caller may free its own at once; the device mesh receives them at replay.

#include <cstddef>

#include "engine/render/KStaticGeometry.h"

class KDeferredRenderer;
struct KRenderCommand;

class KStaticGeometryDeferred : public KStaticGeometry {
public:
    KStaticGeometryDeferred(KDeferredRenderer* renderer, KStaticGeometry* device);
    ~KStaticGeometryDeferred() override;

    void setVertices(const KBatchVertex* vertices, int32_t count, KPrimitiveType type) override;
    bool updateVertices(const KBatchVertex* vertices, int32_t count, int32_t flags = 0) override;
    void setIndices(const uint16_t* indices, int32_t count) override;
    bool updateIndices(const uint16_t* indices, int32_t count) override;
    void setNormals(const float* normals, int32_t count) override;
    bool updateNormals(const float* normals, int32_t count) override;
    bool isReady() override;
    void getGeometryRange(KGeometry& geometry, int32_t first, int32_t count) override;
    void getGeometry(KGeometry& geometry) override;

    KStaticGeometry* getDeviceGeometry() const { return m_device; }

private:
    // Records the call with a copy of `bytes` bytes; false when the call must
    // go to the device directly.
    bool recordCopy(int32_t code, const void* data, size_t bytes, int32_t count, int32_t third);
    static bool execute(KRenderCommand& command, bool skipDrawing);
    static bool release(KRenderCommand& command, bool flag);

    KDeferredRenderer* m_renderer;
    KStaticGeometry* m_device;
};
