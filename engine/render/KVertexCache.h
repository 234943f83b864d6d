#pragma once

// The process-wide cache of dynamic vertices and indices: two per-frame pools
// that alternate by frame parity (so the pool being refilled is never the one
// the device may still read from the previous frame) and one persistent pool.
// A request only advances a fill offset and copies bytes.

#include <cstdint>

#include "engine/render/KGeometry.h"

class KBufferObject;
class KBufferObjectAllocator;

struct KVertexCachePool {
    KBufferObject* indexBuffer = nullptr;
    KBufferObject* vertexBuffer = nullptr;
    uint8_t* mappedVertices = nullptr;
    uint8_t* mappedIndices = nullptr;
    int32_t indexFill = 0;
    int32_t vertexFill = 0;
    int32_t allocationCount = 0;
};

class KVertexCache {
public:
    static constexpr int32_t kFrameIndexBytes = 32768;
    static constexpr int32_t kFrameVertexBytes = 16777216;
    static constexpr int32_t kPersistentIndexBytes = 8192;
    static constexpr int32_t kPersistentVertexBytes = 32768;

    enum : int32_t { KIND_VERTEX = 0, KIND_INDEX = 1 };

    // Takes ownership of the allocator and makes the pools' buffers. Called
    // by a back end when it creates (or re-creates) its device.
    static void init(KBufferObjectAllocator* allocator);
    // Frees the buffers and the allocator. Waits for every allocate() that is
    // running on another thread to leave first; allocations that start after
    // shutdown began return empty ranges.
    static void shutdown();
    static bool hasAllocator();

    // Reserves `size` bytes (kind 0 vertex bytes aligned to 32, kind 1 index
    // bytes aligned to 16) and copies `data` there when given.
    static KBufferRange allocate(KVertexCachePool* pool, const void* data, int32_t size, int32_t kind);
    static void nextFrame();

    static KBufferObject* getVertexBuffer(const KBufferRange& range);
    static KBufferObject* getIndexBuffer(const KBufferRange& range);
    static bool unmapForDraw(const KBufferRange& range);
    static bool releaseAfterDraw(const KBufferRange& range);
    static void mapPool(KVertexCachePool* pool, bool discard);
    static void unmapPool(KVertexCachePool* pool);

    static KVertexCachePool* currentPool();
    static KVertexCachePool* persistentPool();
    static KVertexCachePool* framePool(int32_t index);
    static int32_t frameCounter();
    static int32_t previousFrameStamp();
    static int32_t currentPoolIndex();
    static int32_t previousPoolIndex();
    static int32_t peakVertexBytes();
    static int32_t peakIndexBytes();
};
