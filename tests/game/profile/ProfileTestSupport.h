/*
 * Turns profiles into file bytes and back in memory, so tests can compare, damage or invent files.
 * A hand-made body is put together with Bytes, sealed by FrameBody and fed to ReadBytes, while
 * WriteBytes goes the other way. FillAsGolden sets the values whose bytes should equal the
 * committed filled.profile.
 */
#pragma once

// Helpers of the profile tests: file bytes, hand-made profile files, and the
// values of the committed golden profile (tests/fixtures/profile, written by
// make_profiles.py beside it, which holds the same table).

#include <cstdint>
#include <string>
#include <vector>

#include "game/profile/Profile.h"
#include "sources/opal/buffer/Buffer.h"
#include "tests/engine/files/FilesTestSupport.h"

namespace profile_test {

using files_test::readFile;
using files_test::writeFile;

inline std::string Fixture(const std::string& name)
{
    return std::string(VELTRA_FIXTURES) + "/profile/" + name;
}

// Little-endian pieces of a hand-made body.
struct Bytes {
    std::string data;
    Bytes& U8(uint8_t v)
    {
        data += char(v);
        return *this;
    }
    Bytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    Bytes& I32(int32_t v)
    {
        // Going through unsigned makes the shift fill with zero bits: -4 comes out as FC FF FF FF.
        const uint32_t u = uint32_t(v);
        return U16(uint16_t(u)).U16(uint16_t(u >> 16));
    }
    Bytes& Raw(const std::string& s)
    {
        data += s;
        return *this;
    }
    // Prefix and bytes agree up to 65535 bytes; a body that should lie about a length uses U16 and
    // Raw apart.
    Bytes& Key(const std::string& key) { return U16(uint16_t(key.size())).Raw(key); }
};

// A whole file around a plain (unscrambled) body, with a correct checksum.
inline std::string FrameBody(std::string body)
{
    // Scrambling comes first because the checksum covers the scrambled bytes.
    Profile::Scramble(reinterpret_cast<uint8_t*>(body.data()), body.size());
    const uint32_t crc = Opal::UpdateCRC32(0, reinterpret_cast<const uint8_t*>(body.data()), body.size());
    Bytes file;
    // The length counts the body alone; the frame adds 12 bytes, so a 21-byte body makes a 33-byte
    // file.
    file.I32(int32_t(Profile::kMagic)).I32(int32_t(body.size())).Raw(body).I32(int32_t(crc));
    return file.data;
}

inline bool ReadBytes(Profile& profile, const std::string& file)
{
    return profile.ReadFileBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "test");
}

inline std::string WriteBytes(const Profile& profile)
{
    Opal::Buffer out;
    if (!profile.WriteFileBytes(out))
        return {};
    return std::string(reinterpret_cast<const char*>(out.GetData()), std::size_t(out.GetDataSize()));
}

inline Opal::Buffer BufferOf(const std::string& bytes)
{
    Opal::Buffer b;
    b.WriteBytes(bytes.data(), int(bytes.size()));
    return b;
}

inline std::string BlobText(Opal::Buffer* blob)
{
    // A null blob and an empty one both give an empty string; check the pointer to tell them
    // apart.
    if (blob == nullptr || blob->GetDataSize() == 0)
        return {};
    return std::string(reinterpret_cast<const char*>(blob->GetData()), std::size_t(blob->GetDataSize()));
}

// The values of filled.profile.
inline const char* const kFilledUserId =
    "Spieler \xC3\x9C"
    "berall \xE7\x8E\xA9\xE5\xAE\xB6 \xF0\x9F\x8E\xB2";

// A failed ASSERT_TRUE leaves only this helper, and the calling test runs on.
inline void FillAsGolden(Profile& p)
{
    ASSERT_TRUE(p.SetString("user_id", kFilledUserId));
    ASSERT_TRUE(p.SetString("session_id", "s-42"));
    // The heart counter is split into 16-bit halves: 123456 is 1 * 65536 + 57920.
    const std::pair<const char*, int> ints[] = {
        {"coins", 1234},
        {"stars", 56},
        {"gameLevel", 17},
        {"heartNumber", 3},
        {"heartCounterLo", 123456 & 0xFFFF},
        {"heartCounterHi", 123456 >> 16},
        {"town_count", 3},
        {"Town2_Lock", 0},
        {"BonusHammer", -1},
        {"BonusBomb1", 2147483647},
    };
    for (const auto& [key, value] : ints)
        ASSERT_TRUE(p.SetInt(key, value));
    std::string save;
    for (int i = 1; i <= 40; ++i)
        save += char(i);
    const Opal::Buffer saveBlob = BufferOf(save);
    // The explicit length keeps the leading zero byte, which would otherwise end the text at once.
    const Opal::Buffer hints = BufferOf(std::string("\x00\xff\x10", 3));
    ASSERT_TRUE(p.SetBlob("gameSave", &saveBlob));
    ASSERT_TRUE(p.SetBlob("Town1", nullptr));
    ASSERT_TRUE(p.SetBlob("hints", &hints));
}

}  // namespace profile_test
