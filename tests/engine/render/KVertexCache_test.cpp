/*
 * Checks the per-frame cache that hands out pieces of shared vertex and index buffers. An
 * allocation rounds its size up, advances the fill of the current pool and copies its data into
 * mapped memory; the returned range carries offset, size and frame number. flushDynamicGeometry
 * ends the frame and moves to another, emptied pool, after which older ranges stay valid for one
 * more frame. Drawing unmaps the buffers and the next allocation maps them again. The final test
 * runs shutdown against an allocation on another thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

#include "engine/render/KVertexCache.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace {

using mockrender::MockBuffer;

class VertexCacheTest : public ::testing::Test {
protected:
    // Creates the mock window and with it the cache, so a test starts with pool 0 current and
    // already mapped.
    MockDevice mock;

    static KBufferRange vertexBytes(int32_t size, const void* data = nullptr)
    {
        return KVertexCache::allocate(KVertexCache::currentPool(), data, size, KVertexCache::KIND_VERTEX);
    }
};

TEST_F(VertexCacheTest, RequestsAreAlignedTo32ForVerticesAnd16ForIndices)
{
    struct Case {
        int32_t kind;
        int32_t size;
        int32_t consumed;
    } cases[] = {{KVertexCache::KIND_VERTEX, 1, 32},  {KVertexCache::KIND_VERTEX, 36, 64},
                 {KVertexCache::KIND_VERTEX, 64, 64}, {KVertexCache::KIND_INDEX, 1, 16},
                 {KVertexCache::KIND_INDEX, 12, 16},  {KVertexCache::KIND_INDEX, 17, 32}};
    for (const Case& c : cases) {
        KVertexCachePool* pool = KVertexCache::currentPool();
        // The cases share one pool whose fill keeps growing, so consumption is measured as a
        // difference. For example, 36 vertex bytes take 64 and 17 index bytes take 32. As the fill
        // moves in whole steps, the next offset stays aligned.
        const int32_t before = c.kind == 0 ? pool->vertexFill : pool->indexFill;
        KBufferRange range = KVertexCache::allocate(pool, nullptr, c.size, c.kind);
        const int32_t after = c.kind == 0 ? pool->vertexFill : pool->indexFill;
        EXPECT_EQ(after - before, c.consumed) << "kind " << c.kind << " size " << c.size;
        EXPECT_EQ(range.offset, before);
        EXPECT_EQ(range.size, c.size);  // the range keeps the requested size
    }
    // A kind that is neither vertex nor index, and a size of zero, both give an empty range.
    EXPECT_TRUE(KVertexCache::allocate(KVertexCache::currentPool(), nullptr, 8, 2).isEmpty());
    EXPECT_TRUE(vertexBytes(0).isEmpty());
}

TEST_F(VertexCacheTest, OutOfVertexCachePersistsUntilTheNextFrame)
{
    LogCapture log;
    EXPECT_FALSE(vertexBytes(KVertexCache::kFrameVertexBytes - 32).isEmpty());
    // 32 bytes are left, so 64 do not fit, but they are still added to the fill. The following
    // request for 1 byte therefore fails as well, although it would have fitted before.
    EXPECT_TRUE(vertexBytes(64).isEmpty());
    EXPECT_TRUE(vertexBytes(1).isEmpty());  // the fill is not taken back
    EXPECT_EQ(log.count("Out of vertex cache"), 2);

    EXPECT_TRUE(KVertexCache::allocate(KVertexCache::currentPool(), nullptr, KVertexCache::kFrameIndexBytes + 1,
                                       KVertexCache::KIND_INDEX)
                    .isEmpty());
    EXPECT_TRUE(log.contains("Out of index cache"));

    ASSERT_TRUE(mock.device.flushDynamicGeometry());
    EXPECT_FALSE(vertexBytes(1).isEmpty());
    // The peak includes refused requests: (limit - 32) + 64 + 32 = limit + 64. The small
    // allocation of the new frame does not lower it.
    EXPECT_EQ(KVertexCache::peakVertexBytes(), KVertexCache::kFrameVertexBytes + 32 + 32);
}

// A frame that never ends (a benchmark's reference loop) keeps asking: the
// count of refused bytes stops at the int range instead of wrapping round to
// an offset before the buffer.
TEST_F(VertexCacheTest, RefusedRequestsSaturateTheFillInsteadOfWrapping)
{
    LogCapture log;
    // This size is 2147483639; rounded up to a multiple of 32 it would be 2147483648, one more
    // than an int32_t holds. The rounding itself must therefore be guarded, not just the sum.
    const int32_t huge = std::numeric_limits<int32_t>::max() - 8;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(vertexBytes(huge).isEmpty());
    EXPECT_EQ(KVertexCache::currentPool()->vertexFill, std::numeric_limits<int32_t>::max());
    const float data[3] = {1, 2, 3};
    EXPECT_TRUE(vertexBytes(sizeof(data), data).isEmpty());
    EXPECT_EQ(log.count("Out of vertex cache"), 5);
    ASSERT_TRUE(mock.device.flushDynamicGeometry());
    ASSERT_TRUE(mock.device.flushDynamicGeometry());
    EXPECT_FALSE(vertexBytes(sizeof(data), data).isEmpty());
}

TEST_F(VertexCacheTest, ARangeResolvesInItsFrameAndTheNextOnly)
{
    const float data[3] = {1, 2, 3};
    KBufferRange range = vertexBytes(sizeof(data), data);
    KBufferObject* pool = KVertexCache::currentPool()->vertexBuffer;
    EXPECT_EQ(KVertexCache::getVertexBuffer(range), pool);
    mock.device.flushDynamicGeometry();
    // The current pool has changed, yet the range still finds the buffer it was written to,
    // because the lookup goes by the range's frame and not by the current pool.
    EXPECT_EQ(KVertexCache::getVertexBuffer(range), pool);
    EXPECT_NE(KVertexCache::currentPool()->vertexBuffer, pool);
    mock.device.flushDynamicGeometry();
    // Two frames on, the lookup must give null, since the pool may be refilled with other data.
    EXPECT_EQ(KVertexCache::getVertexBuffer(range), nullptr);
    EXPECT_EQ(KVertexCache::getIndexBuffer(range), nullptr);
}

TEST_F(VertexCacheTest, NextFrameRemapsTheNewPoolWithDiscardAndEmptiesIt)
{
    vertexBytes(100);
    mock.device.flushDynamicGeometry();
    KVertexCachePool* pool = KVertexCache::currentPool();
    // The cast holds because the mock device creates its buffers as MockBuffer. Discarding lets
    // the driver hand out fresh memory instead of waiting for draws that still read the old
    // contents.
    auto* buffer = static_cast<MockBuffer*>(pool->vertexBuffer);
    EXPECT_EQ(buffer->discardCount, 1);
    EXPECT_NE(pool->mappedVertices, nullptr);
    EXPECT_EQ(pool->vertexFill, 0);
    EXPECT_EQ(KVertexCache::previousPoolIndex(), 0);
    EXPECT_EQ(KVertexCache::currentPoolIndex(), 1);
}

TEST_F(VertexCacheTest, DrawBracketsUnmapAndTheNextAllocationMapsAgainKeepingEarlierBytes)
{
    const float first[3] = {1, 2, 3};
    KBufferRange a = vertexBytes(sizeof(first), first);
    EXPECT_TRUE(KVertexCache::unmapForDraw(a));
    // The result tells whether something was unmapped, so a second call for the same range returns
    // false.
    EXPECT_FALSE(KVertexCache::unmapForDraw(a));  // nothing mapped any more
    EXPECT_TRUE(KVertexCache::releaseAfterDraw(a));

    const float second[3] = {4, 5, 6};
    KBufferRange b = vertexBytes(sizeof(second), second);
    auto* buffer = static_cast<MockBuffer*>(KVertexCache::getVertexBuffer(b));
    // The buffer was mapped again in the middle of the frame. That mapping must not discard, or
    // the first range would lose its bytes while draws may still need them.
    EXPECT_EQ(reinterpret_cast<const float*>(buffer->storage.get() + a.offset)[2], 3.0f);
    EXPECT_EQ(reinterpret_cast<const float*>(buffer->storage.get() + b.offset)[0], 4.0f);
    EXPECT_FALSE(KVertexCache::releaseAfterDraw(b));  // both pointers mapped

    KBufferRange stale = b;
    // A frame number that is neither the current nor the previous one must not unmap the pool now
    // in use.
    stale.frame = 1000;
    EXPECT_FALSE(KVertexCache::unmapForDraw(stale));
}

TEST_F(VertexCacheTest, APoolThatCannotBeMappedYieldsEmptyRanges)
{
    // The pool starts out mapped, and failMap matters when a new mapping is attempted, so it has
    // to be unmapped first.
    KVertexCache::unmapPool(KVertexCache::currentPool());
    static_cast<MockBuffer*>(KVertexCache::currentPool()->vertexBuffer)->failMap = true;
    const float data[3] = {1, 2, 3};
    EXPECT_TRUE(vertexBytes(sizeof(data), data).isEmpty());
}

// Shutdown on one thread while an allocation runs on another: the buffers
// must stay alive until the allocation has left.
TEST_F(VertexCacheTest, ShutdownNeverFreesBuffersWhileAnAllocationRuns)
{
    // Unmapping forces the next allocation to map the buffer, and the hook below holds it there,
    // in the middle of its work.
    KVertexCache::unmapPool(KVertexCache::currentPool());
    auto* buffer = static_cast<MockBuffer*>(KVertexCache::currentPool()->vertexBuffer);
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    buffer->onMap = [&] {
        inside = true;
        while (!release)
            std::this_thread::yield();
    };
    // The counter is static and runs on across tests, so it is compared with its value from
    // before.
    const int freedBefore = MockBuffer::s_freed.load();
    KBufferRange result;
    std::thread allocator([&] {
        const float data[3] = {1, 2, 3};
        result = vertexBytes(sizeof(data), data);
    });
    // Shutdown may start once the allocation is known to be inside the map call; if it came first,
    // the allocation would find no cache and the overlap would not be tested.
    while (!inside)
        std::this_thread::yield();
    std::atomic<bool> shutDown{false};
    std::thread closer([&] {
        mock.device.cleanup();
        shutDown = true;
    });
    // Gives the closer time to reach cleanup. A slow thread can at worst hide a missing wait; it
    // cannot make a correct cache fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(shutDown.load());
    EXPECT_EQ(MockBuffer::s_freed.load(), freedBefore);
    // Must come before the joins: the closer waits for the allocation, which spins until this flag
    // is set.
    release = true;
    allocator.join();
    closer.join();
    EXPECT_TRUE(shutDown.load());
    EXPECT_EQ(MockBuffer::s_freed.load(), freedBefore + 6);
    EXPECT_FALSE(KVertexCache::hasAllocator());
    EXPECT_TRUE(vertexBytes(16).isEmpty());  // no allocator any more
}

}  // namespace
