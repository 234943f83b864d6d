#pragma once

// Films that cannot be played, made in memory from a good Ogg Theora file
// (a fixture or the game's own film): empty, garbage, a picture header with
// a frame rate of 0/0 or 1/0 or a frame wider than a video may be, and a
// missing file; and a film whose sound header is bent (no channels, rate 0),
// which plays without its sound. A header is changed in place and its page's
// checksum made right again, so only the codec's own checks refuse it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// The Ogg page checksum: CRC-32 with the polynomial 0x04C11DB7, not
// reflected, starting from 0, over the page with its checksum field zeroed.
inline uint32_t OggChecksum(const unsigned char* bytes, std::size_t count)
{
    uint32_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= static_cast<uint32_t>(bytes[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Overwrites bytes of the first packet of the stream whose first page's
// body starts with `magic` (at `offset` from the body's start) and makes
// that page's checksum right again. Throws when the file holds no such
// stream, or when the change would not fit in the page.
inline void PatchStreamHeader(std::string& file, const std::string& magic, std::size_t offset, const std::string& bytes)
{
    for (std::size_t at = 0; at + 27 <= file.size();) {
        if (file.compare(at, 4, "OggS") != 0)
            throw std::runtime_error("PatchStreamHeader: not an Ogg page at " + std::to_string(at));
        const auto* header = reinterpret_cast<unsigned char*>(&file[at]);
        const std::size_t segments = header[26];
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += header[27 + i];
        const std::size_t headerLength = 27 + segments;
        const std::size_t bodyAt = at + headerLength;
        if (bodyAt + body > file.size())
            break;
        const bool firstPage = (header[5] & 0x02) != 0;
        if (firstPage && file.compare(bodyAt, magic.size(), magic) == 0) {
            if (offset + bytes.size() > body)
                throw std::runtime_error("PatchStreamHeader: the change does not fit in the page");
            file.replace(bodyAt + offset, bytes.size(), bytes);
            for (std::size_t i = 22; i < 26; ++i)
                file[at + i] = '\0';
            const uint32_t crc = OggChecksum(reinterpret_cast<const unsigned char*>(&file[at]), headerLength + body);
            for (int i = 0; i < 4; ++i)
                file[at + 22 + static_cast<std::size_t>(i)] = static_cast<char>(crc >> (8 * i) & 0xFF);
            return;
        }
        at = bodyAt + body;
    }
    throw std::runtime_error("PatchStreamHeader: no stream starts with that header");
}

inline const std::string kTheoraMagic = std::string("\x80", 1) + "theora";
inline const std::string kVorbisMagic = std::string("\x01", 1) + "vorbis";

// Offsets in the first packet of each stream: the Theora frame width in
// 16-pixel blocks (16 bits) and the frame rate's numerator and denominator
// (32 bits each), all big-endian; the Vorbis channel count (8 bits) and
// rate (32 bits, little-endian).
inline constexpr std::size_t kTheoraBlocksWide = 10;
inline constexpr std::size_t kTheoraFrameRate = 22;
inline constexpr std::size_t kVorbisChannels = 11;

struct DamagedFilm {
    const char* name;
    // The file's bytes; none: the file is missing.
    std::optional<std::string> bytes;
    // A line the log must show about it.
    const char* line;
};

// The films made from `good` (the bytes of an Ogg file with a Theora
// stream) that no player can open, each with the log line that says why.
inline std::vector<DamagedFilm> UnplayableFilms(const std::string& good)
{
    std::string garbage;
    uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        garbage.push_back(static_cast<char>(seed >> 16));
    }
    std::string rate00 = good;
    PatchStreamHeader(rate00, kTheoraMagic, kTheoraFrameRate, std::string(8, '\0'));
    std::string rate10 = good;
    PatchStreamHeader(rate10, kTheoraMagic, kTheoraFrameRate, std::string("\0\0\0\x01\0\0\0\0", 8));
    // 257 blocks: 4112 pixels, above the 4096 a frame may have.
    std::string wide = good;
    PatchStreamHeader(wide, kTheoraMagic, kTheoraBlocksWide, std::string("\x01\x01", 2));
    return {
        {"empty", std::string(), "end of file while searching for codec headers, ERROR"},
        {"garbage", garbage, "end of file while searching for codec headers, ERROR"},
        {"frame rate 0/0", rate00, "frame rate 0/0): no picture, WARNING"},
        {"frame rate 1/0", rate10, "frame rate 1/0): no picture, WARNING"},
        {"frame too large", wide, "is not within 1x1 to 4096x4096, ERROR"},
        {"missing", std::nullopt, "Error opening video file"},
    };
}

// `good` (an Ogg file with Theora and Vorbis streams) with a sound header
// that claims no channels at a rate of 0.
inline std::string BentSoundFilm(const std::string& good)
{
    std::string bent = good;
    PatchStreamHeader(bent, kVorbisMagic, kVorbisChannels, std::string(5, '\0'));
    return bent;
}

// The log line a bent sound header gives.
inline constexpr const char* kBentSoundLine = "Vorbis header refused (0 channels, rate 0): no sound, WARNING";

}  // namespace testsupport
