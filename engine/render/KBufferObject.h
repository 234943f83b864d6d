#pragma once

// Vertex and index storage as the render system sees it: system-memory
// buffers or device buffers behind one interface, and the factory through
// which the dynamic vertex cache gets its buffers. The implementations belong
// to the back ends.

#include <cstdint>

class KBufferObject {
public:
    KBufferObject() = default;
    KBufferObject(const KBufferObject&) = delete;
    KBufferObject& operator=(const KBufferObject&) = delete;

    // Implementations free their storage as freeBufferObject does.
    virtual ~KBufferObject() = default;
    // Allocates `size` bytes (storage rounded up to 16), copying `data` when
    // given.
    virtual bool allocBufferObject(const void* data, int32_t size) = 0;
    virtual void freeBufferObject() = 0;
    virtual bool update(const void* data, int32_t size) = 0;
    // mode 1 maps for writing, mode 0 for reading; none on failure.
    virtual void* mapBuffer(int32_t mode, bool discard) = 0;
    virtual void unmapBuffer(int32_t bytesWritten) = 0;
    virtual bool isMapped() const { return m_mapped; }

    int32_t getSize() const { return m_size; }
    int32_t getBaseOffset() const { return m_baseOffset; }
    // The device's buffer name; 0 for buffers that live in system memory.
    int32_t getDeviceName() const { return m_deviceName; }

protected:
    int32_t m_size = 0;
    int32_t m_baseOffset = 0;
    int32_t m_deviceName = 0;
    bool m_mapped = false;
    bool m_ownsStorage = true;
};

enum : int32_t {
    K_BUFFER_MAP_READ = 0,
    K_BUFFER_MAP_WRITE = 1,
};

class KBufferObjectAllocator {
public:
    virtual ~KBufferObjectAllocator() = default;
    // Buffers of the two per-frame pools (system memory on OpenGL).
    virtual KBufferObject* createFrameIndexBuffer() = 0;
    virtual KBufferObject* createFrameVertexBuffer() = 0;
    // Buffers of the persistent pool (device buffers).
    virtual KBufferObject* createPersistentIndexBuffer() = 0;
    virtual KBufferObject* createPersistentVertexBuffer() = 0;
};
