/*
 * Implements the Direct3D 9 buffers that the vertex cache and static meshes write to. create()
 * makes either a dynamic or a static device buffer, and lock() and unlock() are the pair through
 * which the writing paths go, with m_mapped recording whether a lock is open. Dynamic data passes
 * through update() and mapBuffer(), static data through updateStatic(), which locks without the
 * dynamic flags. The device must exist before anything is allocated, and default-pool buffers have
 * to be freed before it is reset.
 */
#include "engine/render/dx9/KBufferObjectDX9.h"

#include <cstring>

#include "engine/render/dx9/KRenderSystemDX9.h"
#include "engine/system/KLog.h"

using namespace d3d9;

KBufferObjectDX9::KBufferObjectDX9(KRenderSystemDX9* renderSystem, bool index)
    : m_renderSystem(renderSystem), m_isIndex(index)
{}

KBufferObjectDX9::~KBufferObjectDX9()
{
    KBufferObjectDX9::freeBufferObject();
}

bool KBufferObjectDX9::create(int32_t size, bool dynamic)
{
    // Any earlier storage goes first, so allocating again replaces the buffer, and a failure below
    // leaves the object empty rather than holding the old one.
    freeBufferObject();
    Device* device = m_renderSystem->device();
    if (device == nullptr)
        return false;
    // Rounds up to a multiple of 16: 100 becomes 115 with the low four bits cleared, which is 112.
    const uint32_t rounded = (static_cast<uint32_t>(size) + 15u) & ~15u;
    Result r;
    if (m_isIndex) {
        // Usage and pool are chosen together, because Direct3D 9 does not accept dynamic usage in
        // the managed pool.
        const uint32_t usage = dynamic ? (USAGE_DYNAMIC | USAGE_WRITE_ONLY) : USAGE_WRITE_ONLY;
        r = device->createIndexBuffer(rounded, usage, INDEX_16, dynamic ? POOL_DEFAULT : POOL_MANAGED, &m_index);
        if (failed(r)) {
            KLog::print("D3D9: KIndexBufferDX9 returned 0x%X for %d indices, error", static_cast<uint32_t>(r),
                        size / 2);
            return false;
        }
    } else {
        const uint32_t usage =
            dynamic ? (USAGE_DYNAMIC | USAGE_DO_NOT_CLIP | USAGE_WRITE_ONLY) : (USAGE_DO_NOT_CLIP | USAGE_WRITE_ONLY);
        r = device->createVertexBuffer(rounded, usage, dynamic ? POOL_DEFAULT : POOL_MANAGED, &m_vertex);
        if (failed(r)) {
            KLog::print(dynamic ? "D3D9: CreateVertexBuffer returned 0x%X for %d DYNL vertices, error"
                                : "D3D9: allocStaticBufferObject returned 0x%X for %d DYNL vertices, error",
                        static_cast<uint32_t>(r), size / 36);
            return false;
        }
    }
    // The requested size is kept, not the rounded one, so checkSize() refuses writes into the
    // padding.
    m_size = size;
    return true;
}

bool KBufferObjectDX9::allocBufferObject(const void* data, int32_t size)
{
    if (size <= 0) {
        KLog::print(m_isIndex ? "KIndexBufferDX9::allocBufferObject: allocSize = %i"
                              : "KVertexBufferDX9::allocBufferObject: allocSize = %i",
                    size);
        return false;
    }
    if (!create(size, true))
        return false;
    return data == nullptr || update(data, size);
}

bool KBufferObjectDX9::allocStaticBufferObject(const void* data, int32_t size)
{
    if (size <= 0) {
        KLog::print(m_isIndex ? "KIndexBufferDX9::allocBufferObject: allocSize = %i"
                              : "KVertexBufferDX9::allocBufferObject: allocSize = %i",
                    size);
        return false;
    }
    if (!create(size, false))
        return false;
    return data == nullptr || updateStatic(data, size);
}

void KBufferObjectDX9::freeBufferObject()
{
    // An open lock is closed while the device buffer still exists; after the release there would
    // be nothing left to unlock.
    if (m_mapped)
        unlock();
    if (m_ownsStorage) {
        releaseObject(m_vertex);
        releaseObject(m_index);
    }
    m_vertex = nullptr;
    m_index = nullptr;
    m_size = 0;
    m_baseOffset = 0;
    m_mapped = false;
    m_ownsStorage = true;
}

bool KBufferObjectDX9::checkSize(int32_t size) const
{
    if (size > m_size) {
        KLog::print(m_isIndex ? "KIndexBufferDX9::update: size overrun, %i > %i"
                              : "KVertexBufferDX9::update: size overrun, %i > %i",
                    size, m_size);
        return false;
    }
    return size >= 0;
}

void* KBufferObjectDX9::lock(uint32_t flags)
{
    // Offset 0 and size 0 lock the entire buffer. A missing device buffer is treated like a failed
    // lock, and m_mapped is set only on success, so each successful lock is matched by one
    // unlock().
    void* data = nullptr;
    Result r = m_isIndex ? (m_index ? m_index->lock(0, 0, &data, flags) : result(RESULT_INVALID_CALL))
                         : (m_vertex ? m_vertex->lock(0, 0, &data, flags) : result(RESULT_INVALID_CALL));
    if (failed(r))
        return nullptr;
    m_mapped = true;
    return data;
}

void KBufferObjectDX9::unlock()
{
    if (m_isIndex && m_index)
        m_index->unlock();
    else if (!m_isIndex && m_vertex)
        m_vertex->unlock();
    m_mapped = false;
}

bool KBufferObjectDX9::update(const void* data, int32_t size)
{
    if (!checkSize(size))
        return false;
    // mapBuffer() returns null for a buffer that is already mapped, so an update during an open
    // mapping fails instead of closing the mapping its owner still writes through.
    auto* target = static_cast<uint8_t*>(mapBuffer(K_BUFFER_MAP_WRITE, false));
    if (target == nullptr)
        return false;
    if (data != nullptr && size > 0)
        std::memcpy(target + m_baseOffset, data, static_cast<size_t>(size));
    if (m_mapped)
        unmapBuffer(size);
    return true;
}

bool KBufferObjectDX9::updateStatic(const void* data, int32_t size)
{
    if (!checkSize(size))
        return false;
    if ((m_vertex == nullptr && m_index == nullptr) || m_renderSystem->isDeviceLost())
        return false;
    // Static buffers are not dynamic, and the discard and no-overwrite flags are meant for dynamic
    // buffers only, so this locks directly instead of going through mapBuffer().
    auto* target = static_cast<uint8_t*>(lock(LOCK_NONE));
    if (target == nullptr)
        return false;
    if (data != nullptr && size > 0)
        std::memcpy(target + m_baseOffset, data, static_cast<size_t>(size));
    unlock();
    return true;
}

void* KBufferObjectDX9::mapBuffer(int32_t, bool discard)
{
    if ((m_vertex == nullptr && m_index == nullptr) || m_renderSystem->isDeviceLost())
        return nullptr;
    if (m_mapped)
        return nullptr;
    // Discard lets the driver supply fresh memory while the device still reads the old contents.
    // No-overwrite is a promise to leave bytes already in use alone, which the cache keeps by
    // writing only past its fill mark.
    return lock(discard ? LOCK_DISCARD : LOCK_NO_OVERWRITE);
}

// The byte count is not needed, since lock() covered the whole buffer.
void KBufferObjectDX9::unmapBuffer(int32_t)
{
    if (m_mapped)
        unlock();
}

// Frame and persistent buffers are of the same classes here; they differ only in the sizes
// KVertexCache::init() gives them. The cache deletes them in shutdown().
KBufferObject* KBufferObjectAllocatorDX9::createFrameIndexBuffer()
{
    return new KIndexBufferDX9(m_renderSystem);
}

KBufferObject* KBufferObjectAllocatorDX9::createFrameVertexBuffer()
{
    return new KVertexBufferDX9(m_renderSystem);
}

KBufferObject* KBufferObjectAllocatorDX9::createPersistentIndexBuffer()
{
    return new KIndexBufferDX9(m_renderSystem);
}

KBufferObject* KBufferObjectAllocatorDX9::createPersistentVertexBuffer()
{
    return new KVertexBufferDX9(m_renderSystem);
}
