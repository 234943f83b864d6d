#pragma once

// The description of one draw: where its vertex streams and index stream lie,
// how many vertices and indices it has and which primitives it draws.

#include <cstdint>
#include <memory>

#include "engine/render/KBatchVertex.h"
#include "engine/render/KVertexFormat.h"

class KBufferObject;

// A reference to bytes inside a buffer object. Ranges from the dynamic vertex
// cache have no buffer and are resolved through the cache (KVertexCache).
struct KBufferRange {
    KBufferObject* buffer = nullptr;
    int32_t size = 0;         // bytes requested (not rounded)
    int32_t offset = 0;       // byte offset inside the buffer
    int32_t frame = 0;        // cache frame counter at allocation
    uint8_t* data = nullptr;  // buffer memory for system-memory buffers, else none
    bool persistent = false;  // from the cache's persistent pool

    // Empty: size, offset and frame 0 and not persistent (buffer and data are
    // not examined).
    bool isEmpty() const { return size == 0 && offset == 0 && frame == 0 && !persistent; }
};

struct KVertexStream {
    KVertexComponentKind kind = K_STREAM_NONE;
    KBufferRange range;
    int32_t slot = 0;  // ordinal among the geometry's streams of the same kind
    KPrimitiveType primitiveType = K_PRIMITIVE_TRIANGLE_LIST;
    int32_t stride = 0;
};

// A growable array of streams that keeps up to four inline, so a geometry
// built on the stack for one draw never touches the heap; copying into an
// existing array reuses its storage.
class KVertexStreamArray {
public:
    static constexpr int32_t kInline = 4;

    KVertexStreamArray() = default;
    KVertexStreamArray(const KVertexStreamArray& other) { assign(other); }
    KVertexStreamArray& operator=(const KVertexStreamArray& other)
    {
        if (this != &other)
            assign(other);
        return *this;
    }

    int32_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    KVertexStream* data() { return m_heap ? m_heap.get() : m_inline; }
    const KVertexStream* data() const { return m_heap ? m_heap.get() : m_inline; }
    KVertexStream& operator[](int32_t i) { return data()[i]; }
    const KVertexStream& operator[](int32_t i) const { return data()[i]; }
    const KVertexStream* begin() const { return data(); }
    const KVertexStream* end() const { return data() + m_count; }

    void push_back(const KVertexStream& stream);
    void clear() { m_count = 0; }

private:
    void assign(const KVertexStreamArray& other);
    void reserve(int32_t capacity);

    KVertexStream m_inline[kInline];
    std::unique_ptr<KVertexStream[]> m_heap;
    int32_t m_capacity = kInline;
    int32_t m_count = 0;
};

class KGeometry {
public:
    KGeometry();

    // Copies `count` vertices into the dynamic vertex cache and adds a kind-0
    // stream over them. Null vertices, a count of 0 or a type outside 0..6
    // leave the geometry unchanged, as does a cache that cannot hold them.
    void addVertices(const KBatchVertex* vertices, int32_t count, KPrimitiveType type);
    // Adds a kind-0 stream over vertices already in a buffer.
    void addVertexBuffer(const KBufferRange& range, int32_t vertexCount, KPrimitiveType type);
    // Copies count x 3 floats into the cache and adds a kind-4 stream.
    void addStream3f(const float* data, int32_t count);
    void addStream3fBuffer(const KBufferRange& range);
    // Sets the 16-bit index stream; the index count is size / 2.
    void setIndexBuffer(const KBufferRange& range);
    // Vertex and index counts 0, triangle list; the streams stay.
    void resetCounts();
    // Back to the state of a new geometry (streams, counters, counts, colour).
    void reset();

    // One key per stream layout; -1 with more than 9 streams. Sorts the
    // streams (stably, by kind shifted left by slot) as a side effect.
    int32_t getFormatKey();
    int32_t getPrimitiveCount() const { return primitiveCount(m_primitiveType, m_vertexCount); }
    const KVertexStream& getIndexStream() const { return m_indexStream; }
    const float* getLastColor() const { return m_lastColor; }
    KPrimitiveType getPrimitiveType() const { return m_primitiveType; }
    int32_t getVertexCount() const { return m_vertexCount; }
    int32_t getIndexCount() const { return m_indexCount; }
    const KVertexStreamArray& getStreams() const { return m_streams; }

private:
    void appendStream(KVertexComponentKind kind, const KBufferRange& range, KPrimitiveType type);

    KVertexStreamArray m_streams;
    int32_t m_kindCounters[K_STREAM_KIND_COUNT];
    KVertexStream m_indexStream;
    int32_t m_vertexCount;
    int32_t m_indexCount;
    KPrimitiveType m_primitiveType;
    float m_lastColor[4];
};
