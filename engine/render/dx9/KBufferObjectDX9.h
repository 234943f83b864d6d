#pragma once

// Direct3D 9 vertex and index buffers: KVertexBufferDX9 and KIndexBufferDX9.
// Both kinds share one implementation, KBufferObjectDX9, because the device
// treats them alike but for which buffer it creates and locks; the two names
// only fix the kind. Dynamic buffers (the vertex cache's) live in the default
// pool, write-only, locked with discard or no-overwrite, and do not survive a
// device reset; static buffers (retained meshes) live in the managed pool.

#include <cstdint>

#include "engine/render/KBufferObject.h"
#include "platform/d3d9/D3D9Api.h"

class KRenderSystemDX9;

class KBufferObjectDX9 : public KBufferObject {
public:
    ~KBufferObjectDX9() override;

    bool allocBufferObject(const void* data, int32_t size) override;
    void freeBufferObject() override;
    bool update(const void* data, int32_t size) override;
    void* mapBuffer(int32_t mode, bool discard) override;
    void unmapBuffer(int32_t bytesWritten) override;

    bool allocStaticBufferObject(const void* data, int32_t size);
    bool updateStatic(const void* data, int32_t size);

    d3d9::VertexBuffer* vertexBuffer() const { return m_vertex; }
    d3d9::IndexBuffer* indexBuffer() const { return m_index; }
    bool isIndex() const { return m_isIndex; }

protected:
    KBufferObjectDX9(KRenderSystemDX9* renderSystem, bool index);

private:
    [[nodiscard]] bool create(int32_t size, bool dynamic);
    bool checkSize(int32_t size) const;
    void* lock(uint32_t flags);
    void unlock();

    KRenderSystemDX9* m_renderSystem;
    bool m_isIndex;
    d3d9::VertexBuffer* m_vertex = nullptr;
    d3d9::IndexBuffer* m_index = nullptr;
};

class KVertexBufferDX9 : public KBufferObjectDX9 {
public:
    explicit KVertexBufferDX9(KRenderSystemDX9* renderSystem) : KBufferObjectDX9(renderSystem, false) {}
};

class KIndexBufferDX9 : public KBufferObjectDX9 {
public:
    explicit KIndexBufferDX9(KRenderSystemDX9* renderSystem) : KBufferObjectDX9(renderSystem, true) {}
};

class KBufferObjectAllocatorDX9 : public KBufferObjectAllocator {
public:
    explicit KBufferObjectAllocatorDX9(KRenderSystemDX9* renderSystem) : m_renderSystem(renderSystem) {}
    KBufferObject* createFrameIndexBuffer() override;
    KBufferObject* createFrameVertexBuffer() override;
    KBufferObject* createPersistentIndexBuffer() override;
    KBufferObject* createPersistentVertexBuffer() override;

private:
    KRenderSystemDX9* m_renderSystem;
};
