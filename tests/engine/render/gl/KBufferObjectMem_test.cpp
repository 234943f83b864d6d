// System-memory buffers of the OpenGL back end (no device needed).

#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/gl/KBufferObjectGL.h"
#include "tests/support/log/LogCapture.h"

using Log = testsupport::LogCapture;

// An update size of 0 means that the row ends with the refused allocation. In the other rows the
// allocation succeeds and the update is one byte too long for the requested 100, even though the
// rounded storage could hold it.
TEST(KBufferObjectMem, RefusesBadSizesWithTheirMessages)
{
    struct Case {
        bool index;
        int32_t allocate, update;
        bool allocates, updates;
        const char* message;
    };
    const Case cases[] = {
        {false, 0, 0, false, false, "KVertexBufferMem::allocBufferObject: allocSize = 0"},
        {true, -3, 0, false, false, "KIndexBufferMem::allocBufferObject: allocSize = -3"},
        {false, 100, 101, true, false, "KVertexBufferMem::update: size overrun, 101 > 100"},
        {true, 100, 101, true, false, "KIndexBufferMem::update: size overrun, 101 > 100"},
    };
    for (const Case& c : cases) {
        Log log;
        std::unique_ptr<KBufferObjectMem> buffer;
        if (c.index)
            buffer = std::make_unique<KIndexBufferMem>();
        else
            buffer = std::make_unique<KVertexBufferMem>();
        EXPECT_EQ(buffer->allocBufferObject(nullptr, c.allocate), c.allocates) << c.message;
        if (c.update > 0) {
            std::vector<uint8_t> data(static_cast<size_t>(c.update), 1);
            EXPECT_EQ(buffer->update(data.data(), c.update), c.updates) << c.message;
        }
        EXPECT_TRUE(log.contains(c.message)) << c.message;
    }
}

// Takes one buffer through its whole life. Capacity goes up to multiples of 16, 100 to 112 and
// 1000 to 1008, and a smaller request lowers the size but not the capacity. Freeing does drop the
// storage: the later request for 64 gets exactly 64 and not the old 1008.
TEST(KBufferObjectMem, StorageGrowsRoundedAndNeverShrinks)
{
    KVertexBufferMem buffer;
    ASSERT_TRUE(buffer.allocBufferObject(nullptr, 100));
    EXPECT_EQ(buffer.capacity(), 112);
    ASSERT_TRUE(buffer.allocBufferObject(nullptr, 40));
    EXPECT_EQ(buffer.capacity(), 112);
    EXPECT_EQ(buffer.getSize(), 40);
    const char text[] = "hello";
    // The size of 6 includes the terminating zero, which lets the mapped memory be compared as a
    // string.
    ASSERT_TRUE(buffer.update(text, sizeof text));
    EXPECT_FALSE(buffer.isMapped());
    auto* p = static_cast<const char*>(buffer.mapBuffer(K_BUFFER_MAP_READ, false));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "hello");
    buffer.unmapBuffer(0);
    // Growing keeps what was written.
    ASSERT_TRUE(buffer.allocBufferObject(nullptr, 1000));
    EXPECT_EQ(buffer.capacity(), 1008);
    // Growing may move the storage, so the pointer from the earlier map is replaced by a new one.
    p = static_cast<const char*>(buffer.mapBuffer(K_BUFFER_MAP_READ, false));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "hello");
    buffer.unmapBuffer(0);
    buffer.freeBufferObject();
    EXPECT_EQ(buffer.getSize(), 0);
    EXPECT_EQ(buffer.mapBuffer(K_BUFFER_MAP_WRITE, false), nullptr) << "freed storage cannot be mapped";
    ASSERT_TRUE(buffer.allocBufferObject(nullptr, 64));
    EXPECT_EQ(buffer.capacity(), 64);
    EXPECT_NE(buffer.mapBuffer(K_BUFFER_MAP_WRITE, false), nullptr) << "made again after freeing";
}

// Reading through a map is refused for index buffers, though vertex buffers allow it. The refusal
// leaves the buffer usable: the map for writing right after it succeeds.
TEST(KBufferObjectMem, IndexBuffersMapOnlyForWriting)
{
    Log log;
    KIndexBufferMem buffer;
    ASSERT_TRUE(buffer.allocBufferObject(nullptr, 16));
    EXPECT_EQ(buffer.mapBuffer(K_BUFFER_MAP_READ, false), nullptr);
    EXPECT_TRUE(log.contains("KIndexBuffer::mapBuffer: failed"));
    EXPECT_NE(buffer.mapBuffer(K_BUFFER_MAP_WRITE, false), nullptr);
    EXPECT_TRUE(buffer.isMapped());

    // Here the mode is acceptable and the missing storage is the reason, since nothing was ever
    // allocated.
    KVertexBufferMem empty;
    EXPECT_EQ(empty.mapBuffer(K_BUFFER_MAP_WRITE, false), nullptr);
    EXPECT_TRUE(log.contains("KVertexBufferMem::mapBuffer: failed"));
}
