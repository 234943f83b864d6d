/*
 * Implements one buffer interface twice, over heap memory and over OpenGL buffer names. In both,
 * allocBufferObject sets the size, data enters through update or a map and unmap pair, and
 * freeBufferObject returns the object to its empty state, ready for another allocation. m_size
 * holds the requested bytes and limits updates, while maps cover the size rounded up to 16. The
 * OpenGL half binds through the shared state cache before it works on a buffer, because the calls
 * act on whatever is bound to the target.
 */
#include "engine/render/gl/KBufferObjectGL.h"

#include <algorithm>
#include <cstring>

#include "engine/render/gl/KGLDriver.h"
#include "engine/render/gl/KGLStateCache.h"
#include "engine/system/KLog.h"

namespace {

// 1 and 16 give 16, 17 gives 32. The sum must fit an int32_t, so size may be at most INT32_MAX -
// 15.
int32_t roundUp16(int32_t size)
{
    return (size + 15) / 16 * 16;
}

}  // namespace

// ---- system memory ----------------------------------------------------------

KBufferObjectMem::~KBufferObjectMem()
{
    freeBufferObject();
}

bool KBufferObjectMem::allocBufferObject(const void* data, int32_t size)
{
    if (size < 1) {
        KLog::print("%s::allocBufferObject: allocSize = %i", m_name, size);
        return false;
    }
    m_size = size;
    const size_t rounded = static_cast<size_t>(roundUp16(size));
    // Allocates only to grow. After 100 bytes the storage holds 112; a free and a request for 50
    // reuse it, with 64 bytes mappable. Without a free in between, the bytes already mappable are
    // copied over and m_length does not drop.
    if (m_allocated < rounded) {
        auto larger = std::make_unique_for_overwrite<uint8_t[]>(rounded);
        if (m_length > 0)
            std::memcpy(larger.get(), m_storage.get(), m_length);
        m_storage = std::move(larger);
        m_allocated = rounded;
    }
    m_length = std::max(m_length, rounded);
    if (data)
        update(data, size);
    return true;
}

bool KBufferObjectMem::update(const void* data, int32_t size)
{
    // The limit is the requested size, not the rounded one: after a request for 100, an update of
    // 110 is refused although 112 bytes exist.
    if (size > m_size) {
        KLog::print("%s::update: size overrun, %i > %i", m_name, size, m_size);
        return false;
    }
    // Maps for writing because index buffers refuse other modes.
    auto* mapped = static_cast<uint8_t*>(mapBuffer(K_BUFFER_MAP_WRITE, false));
    if (mapped == nullptr)
        return false;
    if (size > 0)
        std::memcpy(mapped, data, static_cast<size_t>(size));
    unmapBuffer(size);
    return true;
}

void* KBufferObjectMem::mapBuffer(int32_t mode, bool)
{
    if (m_index && mode != K_BUFFER_MAP_WRITE) {
        KLog::print("KIndexBuffer::mapBuffer: failed");
        return nullptr;
    }
    // Tests the length, not the pointer, since the storage outlives freeBufferObject. The returned
    // address holds until an allocation grows the storage.
    if (m_length == 0) {
        KLog::print("%s::mapBuffer: failed", m_name);
        return nullptr;
    }
    m_mapped = true;
    return m_storage.get() + m_baseOffset;
}

void KBufferObjectMem::unmapBuffer(int32_t)
{
    m_mapped = false;
}

void KBufferObjectMem::freeBufferObject()
{
    if (m_mapped)
        unmapBuffer(0);
    if (m_ownsStorage)
        m_length = 0;  // keeps the allocation
    m_size = 0;
    m_baseOffset = 0;
    m_deviceName = 0;
    m_mapped = false;
    m_ownsStorage = true;
}

// ---- OpenGL buffer objects --------------------------------------------------

KBufferObjectGL::~KBufferObjectGL()
{
    freeBufferObject();
}

void KBufferObjectGL::bind()
{
    const auto name = static_cast<GLuint>(m_deviceName);
    if (m_target == GL_ARRAY_BUFFER)
        KGLStateCache::get().bindArrayBuffer(name);
    else
        KGLStateCache::get().bindElementBuffer(name);
}

bool KBufferObjectGL::allocBufferObject(const void* data, int32_t size)
{
    if (size <= 0) {
        KLog::print("%s::allocBufferObject: allocSize = %i", m_name, size);
        return false;
    }
    m_size = size;
    // Reads off an earlier error, so that the out-of-memory test below does not pick it up.
    glGetError();
    // A start value that reveals a glGenBuffers call that wrote nothing; 0 is never a valid buffer
    // name.
    GLuint name = 0xFFFF;
    glGenBuffers(1, &name);
    if (name == 0xFFFF || name == 0) {
        if (m_target == GL_ARRAY_BUFFER)
            KLog::print("KVertexBufferGL::allocBufferObject: failed");
        else
            KLog::print("KIndexBufferGL::allocBufferObject: failed - GL_Error %d", static_cast<int>(glGetError()));
        return false;
    }
    m_deviceName = static_cast<int32_t>(name);
    bind();
    // Allocated without data because the rounded storage can be up to 15 bytes longer than the
    // caller's block; update then copies just size bytes.
    glBufferData(m_target, storageSize(), nullptr, GL_STREAM_DRAW);
    KGLDriver& driver = KGLDriver::current();
    if (driver.hasExtension("GL_APPLE_flush_buffer_range") && !driver.hasExtension("GL_ARB_map_buffer_range"))
        glBufferParameteriAPPLE(m_target, GL_BUFFER_FLUSHING_UNMAP_APPLE, GL_FALSE);
    if (glGetError() == GL_OUT_OF_MEMORY) {
        KLog::print("%s::allocBufferObject: allocation failed", m_name);
        // Leave the object usable: no storage and no name.
        const GLuint failed = static_cast<GLuint>(m_deviceName);
        glDeleteBuffers(1, &failed);
        m_deviceName = 0;
        return false;
    }
    if (data)
        update(data, size);
    return true;
}

bool KBufferObjectGL::update(const void* data, int32_t size)
{
    if (size > m_size) {
        KLog::print("%s::update: size overrun, %i > %i", m_name, size, m_size);
        return false;
    }
    if (m_deviceName == 0)
        return false;
    bind();
    glGetError();
    // The storage keeps its rounded size: re-specifying it at exactly `size`
    // would leave later maps of the rounded size outside the storage.
    glBufferSubData(m_target, 0, size, data);
    return glGetError() == GL_NO_ERROR;
}

void* KBufferObjectGL::mapBuffer(int32_t mode, bool discard)
{
    if (m_deviceName == 0) {
        KLog::print("%s::mapBuffer: failed", m_name);
        return nullptr;
    }
    bind();
    void* pointer = nullptr;
    KGLDriver& driver = KGLDriver::current();
    if (mode == K_BUFFER_MAP_WRITE) {
        if (driver.hasExtension("GL_ARB_map_buffer_range")) {
            // Maps the whole storage, leaves its old content undefined and does not wait for
            // pending draws, so the caller must not overwrite bytes that such draws still read.
            // The discard argument has no effect on this path.
            pointer = glMapBufferRange(m_target, 0, storageSize(),
                                       GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
        } else {
            // Specifying the storage anew detaches the old one, so the map need not wait for draws
            // that still use it.
            if (discard && m_target == GL_ARRAY_BUFFER)
                glBufferData(m_target, storageSize(), nullptr, GL_STREAM_DRAW);
            pointer = glMapBuffer(m_target, GL_WRITE_ONLY);
        }
    } else if (mode == K_BUFFER_MAP_READ) {
        pointer = glMapBuffer(m_target, GL_READ_ONLY);
    }
    if (pointer == nullptr) {
        KLog::print("%s::mapBuffer: failed", m_name);
        return nullptr;
    }
    m_mapped = true;
    return static_cast<uint8_t*>(pointer) + m_baseOffset;
}

void KBufferObjectGL::unmapBuffer(int32_t)
{
    if (m_deviceName != 0) {
        // Another buffer may have been bound to the target since the map.
        bind();
        if (glUnmapBuffer(m_target) == GL_FALSE)
            KLog::print("%s::unmapBuffer failed", m_name);
    }
    m_mapped = false;
}

void KBufferObjectGL::freeBufferObject()
{
    // Must come before m_deviceName is cleared, since unmapBuffer skips the OpenGL call without a
    // name.
    if (m_mapped)
        unmapBuffer(0);
    // A name the object does not own is only dropped, not deleted.
    if (m_ownsStorage && m_deviceName != 0) {
        const auto name = static_cast<GLuint>(m_deviceName);
        KGLStateCache& cache = KGLStateCache::get();
        // A deleted name must not stay cached as bound: a new buffer may get
        // the same name and its bind would be skipped.
        if (m_target == GL_ARRAY_BUFFER && cache.arrayBuffer() == name)
            cache.bindArrayBuffer(0);
        glDeleteBuffers(1, &name);
    }
    m_size = 0;
    m_baseOffset = 0;
    m_deviceName = 0;
    m_mapped = false;
    m_ownsStorage = true;
}
