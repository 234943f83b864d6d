#pragma once

// Turns the raw (still packed, possibly enciphered) bytes of one zip entry
// into its content: the traditional zip password cipher, then stored or
// raw-deflate data, checked against the entry's size and CRC-32.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct KZipEntryInfo {
    std::uint16_t flags = 0;   // general-purpose bits (bit 0: enciphered)
    std::uint16_t method = 0;  // 0 stored, 8 deflate
    std::uint32_t crc = 0;
    std::uint32_t dosDateTime = 0;  // date in the high 16 bits
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
};

class KZipEntryDecoder {
public:
    // Why an entry cannot be unpacked before any byte is read, or null when it
    // can: unsupported method or cipher, or a size above the limits.
    static const char* refusal(const KZipEntryInfo& info, std::uint64_t maxSize, std::uint64_t maxRatio);

    // Decodes `raw` (compressedSize bytes; consumed and modified). On success
    // `out` holds uncompressedSize bytes; on failure `error` says why.
    [[nodiscard]] static bool decode(const KZipEntryInfo& info, const std::string& password, unsigned char* raw,
                                     std::unique_ptr<unsigned char[]>* out, const char** error);
};
