/*
 * Holds the byte-level core of the buffer. The integer, boolean and block operations come down to
 * ReadByte and WriteByte, which do the bit shifting and advance the two cursors. Blocks carry a
 * 32-bit length in front, which is checked on reading against a process-wide limit.
 */
#include "sources/opal/buffer/Buffer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "engine/system/KLog.h"

namespace Opal {

namespace {
std::atomic<uint32_t> g_maxBlockSize{Buffer::kDefaultMaxBlockSize};
}

void Buffer::SetMaxBlockSize(uint32_t bytes)
{
    // Relaxed order is enough because the limit is a single number that publishes no other data.
    g_maxBlockSize.store(bytes, std::memory_order_relaxed);
}

uint32_t Buffer::GetMaxBlockSize()
{
    return g_maxBlockSize.load(std::memory_order_relaxed);
}

void Buffer::Clear()
{
    m_data.clear();
    m_size = 0;
    m_readPos = 0;
    m_writePos = 0;
}

int Buffer::GetDataSize() const
{
    // Never more than is stored, so GetData()[0 .. GetDataSize()) is always
    // readable, even after SetData shrank the data below the write position.
    return int(std::min<int64_t>((m_size + 7) / 8, int64_t(m_data.size())));
}

// A null pointer or a length of zero or less empties the content. A caller that has already read
// from this buffer needs ResetReadPosition to start at the new first byte.
void Buffer::SetData(const void* bytes, int length)
{
    if (bytes == nullptr || length <= 0) {
        m_data.clear();
        m_size = 0;
        return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    m_data.assign(p, p + length);
    m_size = 8 * int64_t(length);
}

void Buffer::SetDataVector(const std::vector<uint8_t>& bytes)
{
    m_data = bytes;
    m_size = 8 * int64_t(bytes.size());
}

uint8_t Buffer::ReadByte()
{
    const int64_t index = m_readPos / 8;
    // The left side is the last byte this read touches: position 16 needs byte 2 alone, position
    // 17 needs bytes 2 and 3. Past the end the cursor stays put, so repeated reads keep giving 0.
    if ((m_readPos + 7) / 8 >= int64_t(m_data.size()))
        return 0;
    const int s = int(m_readPos % 8);
    uint8_t b = m_data[size_t(index)];
    // Bits are taken from the low end up: with s = 3, the upper five bits of this byte become the
    // low five of the result, and the next byte's low three go on top.
    if (s != 0)
        b = uint8_t((b >> s) | (m_data[size_t(index) + 1] << (8 - s)));
    m_readPos += 8;
    return b;
}

void Buffer::ReadBytes(void* destination, int n)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (int i = 0; i < n; ++i)
        out[i] = ReadByte();
}

bool Buffer::ReadBool()
{
    return ReadByte() != 0;
}

int16_t Buffer::ReadInt16()
{
    // Two statements fix the order of the reads; within one expression the compiler could take the
    // high byte first.
    const uint16_t lo = ReadByte();
    const uint16_t hi = ReadByte();
    return int16_t(uint16_t(lo | (hi << 8)));
}

int32_t Buffer::ReadInt32()
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(ReadByte()) << (8 * i);
    return int32_t(v);
}

void Buffer::ReadBufferTo(Buffer& target)
{
    // Taken as unsigned, so a negative stored length becomes a huge one and fails the limit test.
    // In that case only the four length bytes have been consumed, not the block behind them.
    const uint32_t n = uint32_t(ReadInt32());
    std::vector<uint8_t> bytes;
    if (n > GetMaxBlockSize()) {
        KLog::print("Opal::Buffer::ReadBufferTo: block of %u bytes is larger than the limit of %u, ignored", n,
                    GetMaxBlockSize());
    } else if (n > 0) {
        try {
            bytes.resize(n);
            // If the data ends before n bytes, the rest of the block is zeros and the target still
            // gets the full length n.
            ReadBytes(bytes.data(), int(n));
        } catch (const std::bad_alloc&) {
            KLog::print("Opal::Buffer::ReadBufferTo: cannot allocate a block of %u bytes", n);
            bytes.clear();
        }
    }
    // Filled through a local array, so reading a buffer into itself works.
    target.m_data = std::move(bytes);
    target.m_size = 8 * int64_t(target.m_data.size());
    target.m_readPos = 0;
}

Buffer Buffer::ReadBuffer()
{
    Buffer result;
    ReadBufferTo(result);
    return result;
}

void Buffer::WriteByte(uint8_t b)
{
    const int s = int(m_writePos % 8);
    const size_t index = size_t(m_writePos / 8);
    if (s == 0 || index >= m_data.size()) {
        m_data.push_back(b);
    } else {
        // The reverse of the join in ReadByte: with s = 3, the low five bits of b fill the top of
        // the current byte and its upper three start a new one.
        m_data[index] |= uint8_t(b << s);
        m_data.push_back(uint8_t(b >> (8 - s)));
    }
    m_writePos += 8;
    m_size = std::max(m_size, m_writePos);
}

void Buffer::WriteBytes(const void* bytes, int n)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (int i = 0; i < n; ++i)
        WriteByte(p[i]);
}

void Buffer::WriteBool(bool b)
{
    WriteByte(b ? 1 : 0);
}

void Buffer::WriteInt16(int16_t v)
{
    const uint16_t u = uint16_t(v);
    WriteByte(uint8_t(u));
    WriteByte(uint8_t(u >> 8));
}

void Buffer::WriteInt32(int32_t v)
{
    const uint32_t u = uint32_t(v);
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        WriteByte(uint8_t(u >> (8 * i)));
}

void Buffer::WriteByteVector(const std::vector<uint8_t>& bytes)
{
    WriteInt32(int32_t(uint32_t(bytes.size())));
    WriteBytes(bytes.data(), int(bytes.size()));
}

void Buffer::WriteBuffer(const Buffer& other)
{
    // GetDataSize is capped by the bytes stored, which keeps begin() + n within the vector.
    const int n = other.GetDataSize();
    // Copy first: `other` may be this buffer.
    const std::vector<uint8_t> bytes(other.m_data.begin(), other.m_data.begin() + n);
    WriteByteVector(bytes);
}

}  // namespace Opal
