#pragma once

// One player's saved state: three tables of named values (texts, integers and
// byte blobs) and their file. The rest of the game reaches the active profile
// through ProfileManager.
//
// Keys are byte strings compared without regard to ASCII case ("Coins" and
// "coins" are one key, kept under the spelling first stored); the tables are
// ordered by that comparison.
//
// The file (every integer little-endian):
//   int32 magic 0xFFAAFFAD | int32 body length N | N body bytes, scrambled |
//   uint32 CRC-32 of the N stored bytes (Opal::UpdateCRC32 from 0)
// The body: byte version 1 | int32 reserved 0 |
//   int32 text count, then per entry: uint16 key bytes, key, uint16 code
//     points of the value, the value's UTF-8 bytes |
//   int32 integer count, then per entry: uint16 key bytes, key, int32 value |
//   int32 blob count, then per entry: uint16 key bytes, key, int32 length,
//     the bytes |
//   int32 end 0
// Scrambling XORs body byte i with (key[i mod 8] + i) mod 256, so the same
// routine scrambles and unscrambles. It hides the numbers from a casual look
// and, with the checksum, catches damage; it protects nothing.
//
// What is stored is always what a load accepts: keys longer than 65,535 bytes,
// texts that are not well-formed UTF-8 or longer than 65,535 code points and
// blobs larger than a file can hold are refused when set, with a log line.
// A load is all or nothing: a file that fails any check leaves the profile
// as it was.
//
// One profile is used by one thread at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/system/KString.h"
#include "sources/opal/buffer/Buffer.h"

class Profile {
public:
    using ScrambleKey = std::array<uint8_t, 8>;

    static constexpr uint32_t kMagic = 0xFFAAFFADu;
    static constexpr uint8_t kVersion = 1;
    static constexpr std::size_t kMaxKeyBytes = 65535;
    static constexpr std::size_t kMaxTextCodePoints = 65535;
    // The largest body the 32-bit length field can announce.
    static constexpr std::size_t kMaxBodyBytes = 0x7FFFFFFF;
    // Our own scrambling key; the setting "profile_scramble_key" may replace it
    // (ProfileManager reads it). Files written under one key read under no other.
    static const ScrambleKey kDefaultScrambleKey;

    // Byte-wise order with A-Z folded to a-z, over the whole key (a key may
    // hold zero bytes).
    struct KeyLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using TextMap = std::map<std::string, KString, KeyLess>;
    using IntMap = std::map<std::string, int32_t, KeyLess>;
    using BlobMap = std::map<std::string, std::unique_ptr<Opal::Buffer>, KeyLess>;

    Profile() = default;
    virtual ~Profile() = default;
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    int GetInt(const std::string& key, int def) const;
    // False, with a log line, for a key too long to store.
    bool SetInt(const std::string& key, int value);
    KString GetString(const std::string& key, const KString& def) const;
    // False, with a log line and the old value kept, for a key or a text
    // that cannot be stored whole (see above).
    bool SetString(const std::string& key, const KString& text);
    // The stored blob itself, read position rewound; none when the key is absent.
    Opal::Buffer* GetBlob(const std::string& key);
    // A blob is stored under the key and holds at least one byte.
    bool HasBlob(const std::string& key) const;
    // Stores a copy of the source's bytes, or an empty blob for none, in place
    // of the blob the key held. False, with a log line and the old blob kept,
    // for a key or blob that cannot be stored.
    bool SetBlob(const std::string& key, const Opal::Buffer* source);

    void Clear();
    void ClearBlobs();

    const TextMap& Texts() const { return m_texts; }
    const IntMap& Integers() const { return m_integers; }
    const BlobMap& Blobs() const { return m_blobs; }

    // Reads the file; false with a log line (and the profile unchanged) when
    // it is missing, unreadable, damaged or of another key.
    [[nodiscard]] bool Load(const char* path);
    // Writes the file whole (temporary file, then rename; see
    // Opal::SaveBufferToFile); false with a log line when it cannot.
    [[nodiscard]] bool Save(const char* path) const;

    // The file's bytes in memory, both ways. `name` only names the file in
    // log lines.
    [[nodiscard]] bool ReadFileBytes(const uint8_t* bytes, std::size_t size, const char* name);
    [[nodiscard]] bool WriteFileBytes(Opal::Buffer& out) const;

    // The scrambled body, appended to the buffer; false (nothing appended) when
    // the body would be larger than kMaxBodyBytes.
    [[nodiscard]] bool WriteBody(Opal::Buffer& buffer) const;
    // Unscrambles the buffer's bytes in place and replaces the three tables by
    // what they hold; false (tables unchanged) when they are not a whole,
    // well-formed body.
    [[nodiscard]] bool ParseBody(Opal::Buffer& buffer);
    // `offset` is the index of bytes[0] within the body.
    static void Scramble(uint8_t* bytes, std::size_t size, std::size_t offset = 0);

    // The process-wide scrambling key. Set at start-up, before any profile is
    // read or written.
    static void SetScrambleKey(const ScrambleKey& key);
    static const ScrambleKey& GetScrambleKey();
    // Sixteen hex digits into a key; false for any other text.
    static bool ParseScrambleKey(const std::string& hex, ScrambleKey& key);

private:
    // The scrambled body into `body` (replacing its content).
    bool BuildBody(std::vector<uint8_t>& body) const;

    TextMap m_texts;
    IntMap m_integers;
    BlobMap m_blobs;
};
