/*
 * Unpacks one zip entry held in memory. The refusal check needs only the header fields, so it can
 * run before the entry is read. The decode step deciphers the raw buffer in place, skips the
 * cipher header, copies or inflates the rest into a new block and compares its CRC-32; the caller
 * receives the block only after these checks pass. Run refusal first: decode treats every method
 * but stored as deflate and takes for granted that an enciphered entry has its full header.
 */
#include "engine/files/KZipEntryDecoder.h"

#include <cstring>
#include <new>

#include <zlib.h>

namespace {
constexpr std::uint16_t kFlagEnciphered = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::uint16_t kFlagStrongCipher = 0x0040;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint16_t kMethodWinZipAes = 99;
constexpr std::size_t kCipherHeader = 12;

// The traditional zip password cipher (three 32-bit keys updated per byte).
class TraditionalCipher {
public:
    explicit TraditionalCipher(const std::string& password)
    {
        for (unsigned char c : password)
            update(c);
    }
    // Each plain byte feeds the keys for the next one, so the data must be deciphered in order
    // from its first byte, without gaps.
    void decipher(unsigned char* p, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            // The mask keeps t at 0xFFFF or below, so the product on the next line fits in 32
            // bits.
            std::uint32_t t = (m_keys[2] & 0xFFFFu) | 2u;
            unsigned char plain = static_cast<unsigned char>(p[i] ^ ((t * (t ^ 1u)) >> 8));
            update(plain);
            p[i] = plain;
        }
    }

private:
    static std::uint32_t crcStep(std::uint32_t crc, unsigned char b)
    {
        static const z_crc_t* table = get_crc_table();
        return table[(crc ^ b) & 0xFFu] ^ (crc >> 8);
    }
    void update(unsigned char c)
    {
        m_keys[0] = crcStep(m_keys[0], c);
        m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFFu)) * 134775813u + 1u;
        m_keys[2] = crcStep(m_keys[2], static_cast<unsigned char>(m_keys[1] >> 24));
    }
    std::uint32_t m_keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

bool inflateRaw(const unsigned char* in, std::uint64_t inSize, unsigned char* out, std::uint64_t outSize)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // Negative window bits tell zlib to expect bare deflate data, which is what zip stores,
    // without a zlib header or trailer.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    int rc = Z_OK;
    std::uint64_t inLeft = inSize, outLeft = outSize;
    z.next_in = const_cast<unsigned char*>(in);
    z.next_out = out;
    // zlib counts in 32-bit units: feed at most 1 GiB per step.
    const std::uint64_t chunk = 1u << 30;
    unsigned char spare = 0;
    for (;;) {
        // An input of 2.5 GiB goes in as 1, 1 and 0.5 GiB. The input pointer is set only once,
        // because inflate advances it itself.
        if (z.avail_in == 0 && inLeft > 0) {
            z.avail_in = static_cast<uInt>(inLeft < chunk ? inLeft : chunk);
            inLeft -= z.avail_in;
        }
        if (z.avail_out == 0) {
            if (outLeft > 0) {
                z.avail_out = static_cast<uInt>(outLeft < chunk ? outLeft : chunk);
                outLeft -= z.avail_out;
            } else {
                // One byte of room past the promised size shows an entry that
                // is longer than its header says.
                z.next_out = &spare;
                z.avail_out = 1;
            }
        }
        rc = inflate(&z, Z_NO_FLUSH);
        // Z_OK means there is more to do. Truncated input also ends the loop, since inflate
        // reports Z_BUF_ERROR once it can make no progress. If 100 bytes were promised, a 101st
        // lands in the spare byte and total_out stops the loop.
        if (rc != Z_OK || z.total_out > outSize)
            break;
    }
    // The end of the stream alone is not enough: an entry that unpacks to fewer bytes than
    // promised must fail too.
    bool ok = rc == Z_STREAM_END && z.total_out == outSize;
    inflateEnd(&z);
    return ok;
}
}  // namespace

const char* KZipEntryDecoder::refusal(const KZipEntryInfo& info, std::uint64_t maxSize, std::uint64_t maxRatio)
{
    if (info.method == kMethodWinZipAes || (info.flags & kFlagStrongCipher))
        return "AES-enciphered entries are not supported";
    if (info.method != kMethodStored && info.method != kMethodDeflate)
        return "unsupported compression method";
    // The 12 extra bytes let an enciphered stored entry of exactly maxSize through.
    if (info.uncompressedSize > maxSize || info.compressedSize > maxSize + kCipherHeader)
        return "entry larger than the size limit";
    // A maxRatio of 0 turns this test off. The division keeps the product from overflowing; where
    // it would overflow, no 64-bit size could exceed the true product. With a ratio of 1000, 50
    // packed bytes may claim at most 50000.
    if (info.method == kMethodDeflate && maxRatio > 0 && info.compressedSize <= UINT64_MAX / maxRatio &&
        info.uncompressedSize > info.compressedSize * maxRatio)
        return "entry claims an impossible compression ratio";
    std::uint64_t header = (info.flags & kFlagEnciphered) ? kCipherHeader : 0;
    // Must come before the subtraction below, which would wrap around for a shorter entry. An
    // enciphered stored entry of 100 bytes has a packed size of 112.
    if (info.compressedSize < header)
        return "entry shorter than its cipher header";
    if (info.method == kMethodStored && info.compressedSize - header != info.uncompressedSize)
        return "stored entry with mismatched sizes";
    return nullptr;
}

bool KZipEntryDecoder::decode(const KZipEntryInfo& info, const std::string& password, unsigned char* raw,
                              std::unique_ptr<unsigned char[]>* out, const char** error)
{
    const char* dummy = nullptr;
    if (!error)
        error = &dummy;
    unsigned char* data = raw;
    std::uint64_t dataSize = info.compressedSize;
    if (info.flags & kFlagEnciphered) {
        if (password.empty()) {
            *error = "entry needs a password";
            return false;
        }
        TraditionalCipher cipher(password);
        // The header is deciphered together with the data because it advances the keys. This
        // overwrites raw, so the same buffer cannot be decoded twice.
        cipher.decipher(raw, dataSize);
        // The last header byte repeats the high byte of the CRC, or of the DOS
        // time when sizes and CRC follow the data.
        unsigned char check = (info.flags & kFlagDataDescriptor) ? static_cast<unsigned char>(info.dosDateTime >> 8)
                                                                 : static_cast<unsigned char>(info.crc >> 24);
        // A single byte is compared, so about one wrong password in 256 gets past here and is left
        // to the inflate and CRC checks.
        if (raw[kCipherHeader - 1] != check) {
            *error = "wrong password";
            return false;
        }
        data += kCipherHeader;
        dataSize -= kCipherHeader;
    }

    std::size_t outSize = static_cast<std::size_t>(info.uncompressedSize);
    // With nothrow, a failed allocation comes back as null and is reported through error instead
    // of as an exception.
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[outSize ? outSize : 1]);
    if (!bytes) {
        *error = "out of memory";
        return false;
    }
    if (info.method == kMethodStored) {
        if (dataSize != info.uncompressedSize) {
            *error = "stored entry with mismatched sizes";
            return false;
        }
        if (outSize)
            std::memcpy(bytes.get(), data, outSize);
    } else if (!inflateRaw(data, dataSize, bytes.get(), info.uncompressedSize)) {
        *error = (info.flags & kFlagEnciphered) ? "corrupt data or wrong password" : "corrupt data";
        return false;
    }

    // The length zlib takes is a uInt, so the sum runs in steps of 1 GiB, each continuing from the
    // last. Empty content skips the loop and matches only a stored CRC of 0.
    uLong crc = crc32(0L, Z_NULL, 0);
    const std::size_t chunk = 1u << 30;
    for (std::size_t done = 0; done < outSize; done += chunk) {
        std::size_t n = outSize - done < chunk ? outSize - done : chunk;
        crc = crc32(crc, bytes.get() + done, static_cast<uInt>(n));
    }
    if (static_cast<std::uint32_t>(crc) != info.crc) {
        *error = (info.flags & kFlagEnciphered) ? "CRC mismatch (wrong password?)" : "CRC mismatch";
        return false;
    }
    *out = std::move(bytes);
    return true;
}
