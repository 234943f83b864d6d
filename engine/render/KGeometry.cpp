/*
 * Builds the description of one draw: vertex data is copied into the dynamic cache's current pool,
 * or a range already in a buffer is taken, and each becomes a stream record. The batch vertices
 * should be added first, because they set the primitive type that later float streams and the
 * index stream copy. The format key is then computed from the collected streams, reordering them
 * in place. Per-kind counters number the streams until a full reset.
 */
#include "engine/render/KGeometry.h"

#include <algorithm>
#include <iterator>

#include "engine/render/KVertexCache.h"

void KVertexStreamArray::reserve(int32_t capacity)
{
    if (capacity <= m_capacity)
        return;
    auto grown = std::make_unique<KVertexStream[]>(capacity);
    // Must run before m_heap is replaced: data() still points at the old storage here, inline or
    // heap.
    std::copy(data(), data() + m_count, grown.get());
    m_heap = std::move(grown);
    m_capacity = capacity;
}

void KVertexStreamArray::push_back(const KVertexStream& stream)
{
    if (m_count == m_capacity)
        reserve(m_capacity * 2);
    data()[m_count++] = stream;
}

void KVertexStreamArray::assign(const KVertexStreamArray& other)
{
    // Zeroed first so that reserve has no old elements to carry over; existing capacity is kept
    // and never shrinks.
    m_count = 0;
    reserve(other.m_count);
    std::copy(other.data(), other.data() + other.m_count, data());
    m_count = other.m_count;
}

KGeometry::KGeometry()
{
    reset();
}

void KGeometry::reset()
{
    m_streams.clear();
    std::fill(std::begin(m_kindCounters), std::end(m_kindCounters), 0);
    m_indexStream = KVertexStream{};
    m_vertexCount = 0;
    m_indexCount = 0;
    m_primitiveType = K_PRIMITIVE_TRIANGLE_LIST;
    std::fill(std::begin(m_lastColor), std::end(m_lastColor), 0.0f);
}

void KGeometry::appendStream(KVertexComponentKind kind, const KBufferRange& range, KPrimitiveType type)
{
    KVertexStream stream;
    stream.kind = kind;
    stream.range = range;
    // The first stream of a kind gets slot 0, the second slot 1; getFormatKey sorts by this
    // number.
    stream.slot = m_kindCounters[kind]++;
    stream.primitiveType = type;
    stream.stride = kindStride(kind);
    m_streams.push_back(stream);
}

void KGeometry::addVertices(const KBatchVertex* vertices, int32_t count, KPrimitiveType type)
{
    // The unsigned cast makes a negative type fail the same test as one above 6.
    if (vertices == nullptr || count == 0 || static_cast<uint32_t>(type) >= 7u)
        return;
    KBufferRange range =
        KVertexCache::allocate(KVertexCache::currentPool(), vertices,
                               count * static_cast<int32_t>(sizeof(KBatchVertex)), KVertexCache::KIND_VERTEX);
    // Leaves before any member changes, so a failed allocation keeps the earlier counts and
    // colour.
    if (range.isEmpty())
        return;
    m_vertexCount = count;
    const KBatchVertex& last = vertices[count - 1];
    m_lastColor[0] = last.r;
    m_lastColor[1] = last.g;
    m_lastColor[2] = last.b;
    m_lastColor[3] = last.a;
    addVertexBuffer(range, count, type);
}

void KGeometry::addVertexBuffer(const KBufferRange& range, int32_t vertexCount, KPrimitiveType type)
{
    if (range.isEmpty())
        return;
    m_vertexCount = vertexCount;
    m_primitiveType = type;
    appendStream(K_STREAM_BATCH_VERTEX, range, type);
}

void KGeometry::addStream3f(const float* data, int32_t count)
{
    if (data == nullptr || count == 0)
        return;
    KBufferRange range = KVertexCache::allocate(
        KVertexCache::currentPool(), data, count * 3 * static_cast<int32_t>(sizeof(float)), KVertexCache::KIND_VERTEX);
    addStream3fBuffer(range);
}

void KGeometry::addStream3fBuffer(const KBufferRange& range)
{
    if (range.isEmpty())
        return;
    appendStream(K_STREAM_FLOAT3, range, m_primitiveType);
}

void KGeometry::setIndexBuffer(const KBufferRange& range)
{
    if (range.isEmpty())
        return;
    // Two bytes per index: a 12-byte range gives 6 indices, and an odd trailing byte is dropped.
    m_indexCount = static_cast<int32_t>(static_cast<uint32_t>(range.size) / 2u);
    // The index stream stays out of m_streams, so it does not affect the format key; a second call
    // replaces it.
    m_indexStream.kind = K_STREAM_INDEX16;
    m_indexStream.range = range;
    m_indexStream.slot = 0;
    m_indexStream.primitiveType = m_primitiveType;
    m_indexStream.stride = kindStride(K_STREAM_INDEX16);
    m_kindCounters[K_STREAM_INDEX16] += 1;
}

void KGeometry::resetCounts()
{
    m_vertexCount = 0;
    m_indexCount = 0;
    m_primitiveType = K_PRIMITIVE_TRIANGLE_LIST;
}

int32_t KGeometry::getFormatKey()
{
    if (m_streams.size() > 9)
        return -1;
    auto order = [](const KVertexStream& s) {
        return static_cast<int32_t>(static_cast<uint32_t>(s.kind) << (s.slot & 31));
    };
    // Insertion sort: stable, and at most nine elements, with no scratch
    // buffer (this runs for every draw).
    KVertexStream* s = m_streams.data();
    for (int32_t i = 1; i < m_streams.size(); ++i) {
        KVertexStream moving = s[i];
        int32_t j = i;
        while (j > 0 && order(moving) < order(s[j - 1])) {
            s[j] = s[j - 1];
            --j;
        }
        s[j] = moving;
    }
    uint32_t key = 0;
    // Three bits per stream, with a final shift: kinds 0, 4, 4 give 0, 32, then (32 | 4) << 3 =
    // 288. Nine streams take 30 bits.
    for (const KVertexStream& stream : m_streams)
        key = (key | static_cast<uint32_t>(stream.kind)) << 3;
    return static_cast<int32_t>(key);
}
