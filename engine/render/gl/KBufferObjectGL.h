#pragma once

// The buffer objects of the OpenGL back end: system-memory buffers for the
// per-frame pools of the dynamic vertex cache (drawn from client memory) and
// OpenGL buffer objects for the persistent pool and retained meshes, plus the
// factory the vertex cache gets them from.

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/render/KBufferObject.h"

// A buffer in system memory. The storage grows to the requested size
// rounded up to 16 bytes and never shrinks. It is not cleared: a page of it
// becomes resident only when something is written there, so the large
// per-frame pools cost what a frame fills, not their size. Bytes read
// before they are written are unspecified.
class KBufferObjectMem : public KBufferObject {
public:
    ~KBufferObjectMem() override;
    bool allocBufferObject(const void* data, int32_t size) override;
    void freeBufferObject() override;
    bool update(const void* data, int32_t size) override;
    void* mapBuffer(int32_t mode, bool discard) override;
    void unmapBuffer(int32_t bytesWritten) override;

    // The bytes that can be mapped now (0 after freeBufferObject, which
    // keeps the allocation for the next allocBufferObject).
    int32_t capacity() const { return static_cast<int32_t>(m_length); }

protected:
    // name: "KVertexBufferMem" or "KIndexBufferMem"; index buffers map for
    // writing only.
    KBufferObjectMem(const char* name, bool index) : m_name(name), m_index(index) {}

private:
    std::unique_ptr<uint8_t[]> m_storage;
    std::size_t m_allocated = 0;
    std::size_t m_length = 0;
    const char* m_name;
    bool m_index;
};

class KVertexBufferMem : public KBufferObjectMem {
public:
    KVertexBufferMem() : KBufferObjectMem("KVertexBufferMem", false) {}
};

class KIndexBufferMem : public KBufferObjectMem {
public:
    KIndexBufferMem() : KBufferObjectMem("KIndexBufferMem", true) {}
};

// An OpenGL buffer object. Its storage is always the requested size rounded
// up to 16 bytes; updates write into it with glBufferSubData, so a later map
// of the rounded size always stays inside the storage.
class KBufferObjectGL : public KBufferObject {
public:
    ~KBufferObjectGL() override;
    bool allocBufferObject(const void* data, int32_t size) override;
    void freeBufferObject() override;
    bool update(const void* data, int32_t size) override;
    void* mapBuffer(int32_t mode, bool discard) override;
    void unmapBuffer(int32_t bytesWritten) override;

    int32_t storageSize() const { return (m_size + 15) / 16 * 16; }

protected:
    KBufferObjectGL(const char* name, GLenum target) : m_name(name), m_target(target) {}

private:
    void bind();

    const char* m_name;  // "KVertexBufferGL" or "KIndexBufferGL"
    GLenum m_target;
};

class KVertexBufferGL : public KBufferObjectGL {
public:
    KVertexBufferGL() : KBufferObjectGL("KVertexBufferGL", GL_ARRAY_BUFFER) {}
};

class KIndexBufferGL : public KBufferObjectGL {
public:
    KIndexBufferGL() : KBufferObjectGL("KIndexBufferGL", GL_ELEMENT_ARRAY_BUFFER) {}
};

class KBufferObjectAllocatorGL : public KBufferObjectAllocator {
public:
    KBufferObject* createFrameIndexBuffer() override { return new KIndexBufferMem(); }
    KBufferObject* createFrameVertexBuffer() override { return new KVertexBufferMem(); }
    KBufferObject* createPersistentIndexBuffer() override { return new KIndexBufferGL(); }
    KBufferObject* createPersistentVertexBuffer() override { return new KVertexBufferGL(); }
};
