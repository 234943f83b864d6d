#include <array>

#include "sources/opal/buffer/Buffer.h"

namespace Opal {

namespace {

// Table of the polynomial 0x04C11DB7, most significant bit first; built at
// compile time, so it exists once and before any thread reads it.
constexpr std::array<uint32_t, 256> MakeCRCTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCRCTable = MakeCRCTable();

}  // namespace

uint32_t UpdateCRC32(uint32_t crc, const uint8_t* bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        crc = (crc << 8) ^ kCRCTable[((crc >> 24) ^ bytes[i]) & 0xFF];
    return crc;
}

uint32_t Buffer::ComputeCRC32(uint32_t start) const
{
    return UpdateCRC32(start, GetData(), size_t(GetDataSize()));
}

}  // namespace Opal
