/*
 * Hands out ranges of large shared buffers for geometry that changes from frame to frame.
 * allocate() advances a pool's fill mark and copies the bytes into mapped memory; the range it
 * returns is later turned back into a device buffer by resolve(), which goes by the range's frame
 * stamp. nextFrame() closes the current pool, switches to the other by the parity of the frame
 * counter and maps it with discard. shutdown() must come before a second init(), because init()
 * overwrites the pool records without freeing what they point to.
 */
#include "engine/render/KVertexCache.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <thread>

#include "engine/render/KBufferObject.h"
#include "engine/system/KLog.h"

namespace {

struct CacheState {
    int32_t frameCounter = 0;
    int32_t previousFrameStamp = 0;
    int32_t currentIndex = 0;
    int32_t previousIndex = 0;
    KVertexCachePool persistent;
    KVertexCachePool frames[2];
    int32_t peakVertexBytes = 0;
    int32_t peakIndexBytes = 0;
    // allocate() only tests this for null, as the sign that the cache is open; the buffers
    // themselves were already made in init().
    std::atomic<KBufferObjectAllocator*> allocator{nullptr};
};

CacheState g_cache;
// Number of allocate() calls running. shutdown() takes the allocator out
// first and then waits for this to reach zero, so buffers are never freed
// under a running allocation (and no poll limit can let that happen).
std::atomic<int32_t> g_busy{0};

int32_t roundUp(int32_t value, int32_t to)
{
    return (value + to - 1) / to * to;
}

// A request's size rounded up, counted wide: a size near the int range
// cannot overflow.
int64_t roundUpWide(int32_t value, int32_t to)
{
    // Integer division drops the remainder: 100 rounded to 32 is 131 / 32 = 4, times 32 = 128,
    // while 128 stays 128 because 159 / 32 is 4 as well.
    return (static_cast<int64_t>(value) + to - 1) / to * to;
}

void freePool(KVertexCachePool& pool, bool requireVertexBuffer)
{
    if (!requireVertexBuffer || pool.vertexBuffer != nullptr) {
        if (pool.vertexBuffer) {
            pool.vertexBuffer->freeBufferObject();
            delete pool.vertexBuffer;
        }
        if (pool.indexBuffer) {
            pool.indexBuffer->freeBufferObject();
            delete pool.indexBuffer;
        }
    }
    // Resetting the record also drops the mapped pointers and fill marks, which would otherwise
    // refer to deleted buffers.
    pool = KVertexCachePool{};
}

// The pool a range was allocated from, or none when it is stale.
KVertexCachePool* poolOfRange(const KBufferRange& range)
{
    KVertexCachePool* pool = nullptr;
    if (range.persistent)
        pool = &g_cache.persistent;
    if (range.frame == g_cache.frameCounter)
        pool = &g_cache.frames[g_cache.currentIndex];
    if (range.frame == g_cache.previousFrameStamp)
        pool = &g_cache.frames[g_cache.previousFrameStamp & 1];
    return pool;
}

// A range that names its own buffer bypasses the pools; allocate() leaves that field null. Other
// ranges go by stamp: at frame 7, stamp 7 means frames[1], stamp 6 means frames[0], and stamp 5
// gives null because its pool has been refilled since. Persistent ranges are tested first, as they
// carry a frame stamp too but outlive it.
KBufferObject* resolve(const KBufferRange& range, bool index)
{
    if (range.buffer)
        return range.buffer;
    const KVertexCachePool* pool = nullptr;
    if (range.persistent)
        pool = &g_cache.persistent;
    else if (range.frame == g_cache.frameCounter)
        pool = &g_cache.frames[g_cache.currentIndex];
    else if (range.frame == g_cache.previousFrameStamp)
        pool = &g_cache.frames[g_cache.previousFrameStamp & 1];
    if (!pool)
        return nullptr;
    return index ? pool->indexBuffer : pool->vertexBuffer;
}

}  // namespace

void KVertexCache::init(KBufferObjectAllocator* allocator)
{
    g_cache.frameCounter = 0;
    g_cache.previousFrameStamp = 0;
    g_cache.currentIndex = 0;
    g_cache.previousIndex = 0;
    g_cache.peakVertexBytes = 0;
    g_cache.peakIndexBytes = 0;
    for (KVertexCachePool& pool : g_cache.frames) {
        pool = KVertexCachePool{};
        pool.indexBuffer = allocator->createFrameIndexBuffer();
        pool.vertexBuffer = allocator->createFrameVertexBuffer();
        if (pool.vertexBuffer)
            pool.vertexBuffer->allocBufferObject(nullptr, kFrameVertexBytes);
        if (pool.indexBuffer)
            pool.indexBuffer->allocBufferObject(nullptr, kFrameIndexBytes);
    }
    KVertexCachePool& persistent = g_cache.persistent;
    persistent = KVertexCachePool{};
    persistent.indexBuffer = allocator->createPersistentIndexBuffer();
    persistent.vertexBuffer = allocator->createPersistentVertexBuffer();
    if (persistent.vertexBuffer)
        persistent.vertexBuffer->allocBufferObject(nullptr, kPersistentVertexBytes);
    if (persistent.indexBuffer)
        persistent.indexBuffer->allocBufferObject(nullptr, kPersistentIndexBytes);
    // Stored only once the pools are complete, since a non-null allocator is what lets allocate()
    // go on. Only the current frame pool is mapped here; the persistent one is mapped by the first
    // allocate() that brings data.
    g_cache.allocator.store(allocator);
    mapPool(&g_cache.frames[g_cache.currentIndex], false);
}

void KVertexCache::shutdown()
{
    KBufferObjectAllocator* allocator = g_cache.allocator.exchange(nullptr);
    // This can precede the wait because allocate() never dereferences the allocator; it is the
    // pools that a running call still uses.
    delete allocator;
    while (g_busy.load() != 0)
        std::this_thread::yield();
    for (KVertexCachePool& pool : g_cache.frames)
        freePool(pool, true);
    freePool(g_cache.persistent, true);
}

bool KVertexCache::hasAllocator()
{
    return g_cache.allocator.load() != nullptr;
}

KBufferRange KVertexCache::allocate(KVertexCachePool* pool, const void* data, int32_t size, int32_t kind)
{
    if (size <= 0)
        return {};
    // Raised before the allocator is read. In the other order shutdown() could see a zero count
    // between the two steps and free the pools under this call. The destructor lowers the count on
    // every return path.
    struct BusyMark {
        BusyMark() { g_busy.fetch_add(1); }
        ~BusyMark() { g_busy.fetch_sub(1); }
    } busy;
    if (g_cache.allocator.load() == nullptr || pool == nullptr)
        return {};
    if (kind != KIND_VERTEX && kind != KIND_INDEX)
        return {};

    const bool vertex = kind == KIND_VERTEX;
    const int64_t aligned = roundUpWide(size, vertex ? 32 : 16);
    KBufferObject* buffer = vertex ? pool->vertexBuffer : pool->indexBuffer;
    int32_t& fill = vertex ? pool->vertexFill : pool->indexFill;
    const int32_t capacity = buffer ? roundUp(buffer->getSize(), 16) : 0;
    // Refused requests still count (the frame's peak shows what was asked
    // for, and every later request of the frame fails too), but the count
    // saturates instead of wrapping round to a small offset.
    fill = static_cast<int32_t>(std::min<int64_t>(fill + aligned, std::numeric_limits<int32_t>::max()));
    // A pool may be filled exactly. With 32768 index bytes and a fill of 32752, a 16-byte request
    // fits, while a 20-byte one counts as 32, brings the fill to 32784 and is refused.
    if (fill > capacity) {
        KLog::print(vertex ? "Out of vertex cache" : "Out of index cache");
        return {};
    }
    pool->allocationCount += 1;
    // The fill mark has already moved past this request, so its start lies one aligned size back:
    // from a fill of 64, 100 vertex bytes move it to 192 and start at 64.
    const int32_t start = fill - static_cast<int32_t>(aligned);

    uint8_t* mapped = nullptr;
    if (data != nullptr) {
        // The pool may have been unmapped for a draw. Mapping without discard keeps the ranges
        // written earlier. If mapping fails, the reserved bytes stay counted.
        mapPool(pool, false);
        mapped = vertex ? pool->mappedVertices : pool->mappedIndices;
        if (mapped == nullptr)
            return {};
        std::memcpy(mapped + start, data, static_cast<size_t>(size));
    }

    KBufferRange range;
    range.buffer = nullptr;
    range.size = size;
    range.offset = start;
    range.frame = g_cache.frameCounter;
    if (mapped == nullptr)
        mapped = vertex ? pool->mappedVertices : pool->mappedIndices;
    // This is the start of the whole mapping, not of the range, so range.offset still has to be
    // added. It can be null when no data was given and the pool is unmapped.
    range.data = (buffer->getDeviceName() == 0) ? mapped : nullptr;
    range.persistent = pool == &g_cache.persistent;
    return range;
}

void KVertexCache::nextFrame()
{
    KVertexCachePool& current = g_cache.frames[g_cache.currentIndex];
    g_cache.peakVertexBytes = std::max(g_cache.peakVertexBytes, current.vertexFill);
    g_cache.peakIndexBytes = std::max(g_cache.peakIndexBytes, current.indexFill);
    // Unmapped before the counters change, while the pool is still the current one; unmapPool()
    // hands its fill marks to the buffers as the bytes written.
    unmapPool(&current);
    unmapPool(&g_cache.persistent);
    g_cache.frameCounter += 1;
    g_cache.previousIndex = g_cache.currentIndex;
    g_cache.previousFrameStamp = g_cache.frameCounter - 1;
    g_cache.currentIndex = g_cache.frameCounter & 1;
    KVertexCachePool& next = g_cache.frames[g_cache.currentIndex];
    // Discard is possible because the ranges in this pool are two frames old and no longer
    // resolve. The persistent pool is neither mapped again here nor emptied: its fill mark keeps
    // growing until init().
    mapPool(&next, true);
    next.indexFill = 0;
    next.vertexFill = 0;
    next.allocationCount = 0;
}

KBufferObject* KVertexCache::getVertexBuffer(const KBufferRange& range)
{
    return resolve(range, false);
}

KBufferObject* KVertexCache::getIndexBuffer(const KBufferRange& range)
{
    return resolve(range, true);
}

// Direct3D 9 does not draw from a locked buffer, so the pool has to be unmapped first. True means
// that the pool had a mapping; a stale range gives false.
bool KVertexCache::unmapForDraw(const KBufferRange& range)
{
    KVertexCachePool* pool = poolOfRange(range);
    if (!pool || (pool->mappedVertices == nullptr && pool->mappedIndices == nullptr))
        return false;
    unmapPool(pool);
    return true;
}

bool KVertexCache::releaseAfterDraw(const KBufferRange& range)
{
    KVertexCachePool* pool = poolOfRange(range);
    if (!pool || (pool->mappedVertices != nullptr && pool->mappedIndices != nullptr))
        return false;
    unmapPool(pool);
    return true;
}

// Buffers that are already mapped are left alone, whatever `discard` says. A failed mapping leaves
// the pointer null, so the next call tries again.
void KVertexCache::mapPool(KVertexCachePool* pool, bool discard)
{
    if (pool->mappedVertices == nullptr && pool->vertexBuffer)
        pool->mappedVertices = static_cast<uint8_t*>(pool->vertexBuffer->mapBuffer(K_BUFFER_MAP_WRITE, discard));
    if (pool->mappedIndices == nullptr && pool->indexBuffer)
        pool->mappedIndices = static_cast<uint8_t*>(pool->indexBuffer->mapBuffer(K_BUFFER_MAP_WRITE, discard));
}

void KVertexCache::unmapPool(KVertexCachePool* pool)
{
    if (pool->vertexBuffer == nullptr || pool->indexBuffer == nullptr)
        return;
    if (pool->mappedVertices && pool->vertexBuffer->isMapped()) {
        pool->vertexBuffer->unmapBuffer(pool->vertexFill);
        // Cleared so that the next mapPool() maps afresh instead of handing out an address that is
        // no longer valid.
        pool->mappedVertices = nullptr;
    }
    if (pool->mappedIndices && pool->indexBuffer->isMapped()) {
        pool->indexBuffer->unmapBuffer(pool->indexFill);
        pool->mappedIndices = nullptr;
    }
}

KVertexCachePool* KVertexCache::currentPool()
{
    return &g_cache.frames[g_cache.currentIndex];
}
KVertexCachePool* KVertexCache::persistentPool()
{
    return &g_cache.persistent;
}
KVertexCachePool* KVertexCache::framePool(int32_t index)
{
    // Only the lowest bit counts, so a frame number works as well as an index: 6 gives pool 0 and
    // 7 gives pool 1.
    return &g_cache.frames[index & 1];
}
int32_t KVertexCache::frameCounter()
{
    return g_cache.frameCounter;
}
int32_t KVertexCache::previousFrameStamp()
{
    return g_cache.previousFrameStamp;
}
int32_t KVertexCache::currentPoolIndex()
{
    return g_cache.currentIndex;
}
int32_t KVertexCache::previousPoolIndex()
{
    return g_cache.previousIndex;
}
// Updated by nextFrame(), so the running frame is not included yet. The value can exceed the
// pool's size, because refused requests count too; the persistent pool is left out.
int32_t KVertexCache::peakVertexBytes()
{
    return g_cache.peakVertexBytes;
}
int32_t KVertexCache::peakIndexBytes()
{
    return g_cache.peakIndexBytes;
}
