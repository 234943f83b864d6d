#pragma once

// The engine's growable byte buffer: the in-memory form of every file read
// or written whole. It has a read and a write cursor counted in bits (every
// operation moves them by whole bytes), little-endian integers, booleans,
// strings with a signed 16-bit length, UTF-8 strings with a 16-bit character
// count, byte blocks with a 32-bit length, a CRC-32 and an enciphered text
// form. Readers never fail on short data: past the end they yield zeros and
// empty strings, and callers test the end with AtEnd or HasBytesLeft.
// One buffer is used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/system/KString.h"

namespace Opal {

class Buffer {
public:
    // Longest string or UTF-8 string (bytes or characters): the stored length
    // is read back as a signed 16-bit number.
    static constexpr int kMaxStringLength = 32767;
    // Default of the largest byte block a reader accepts (see SetMaxBlockSize).
    static constexpr uint32_t kDefaultMaxBlockSize = 256u * 1024u * 1024u;

    Buffer() = default;
    Buffer(const Buffer&) = default;
    Buffer(Buffer&&) noexcept = default;
    Buffer& operator=(const Buffer&) = default;
    Buffer& operator=(Buffer&&) noexcept = default;
    virtual ~Buffer() = default;

    // --- state ------------------------------------------------------------
    void Clear();
    bool AtEnd() const { return m_readPos >= m_size; }
    bool HasBytesLeft(int n) const { return m_size >= m_readPos + 8 * int64_t(n); }
    // Byte length of the content: (size in bits + 7) / 8, never more than
    // the bytes stored.
    int GetDataSize() const;
    // The first stored byte; null when nothing is stored.
    const uint8_t* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    uint8_t* GetData() { return m_data.empty() ? nullptr : m_data.data(); }
    // Replace the content by a copy; the positions stay where they are.
    void SetData(const void* bytes, int length);
    void SetDataVector(const std::vector<uint8_t>& bytes);
    void ResetReadPosition() { m_readPos = 0; }

    int64_t GetReadPosition() const { return m_readPos; }    // bits
    int64_t GetWritePosition() const { return m_writePos; }  // bits

    // --- reading ----------------------------------------------------------
    uint8_t ReadByte();
    void ReadBytes(void* destination, int n);
    bool ReadBool();
    int16_t ReadInt16();
    int32_t ReadInt32();
    // 16-bit signed length, then the bytes; a length of 0 or less is empty.
    std::string ReadString();
    // Aligns to a byte, reads a 16-bit signed character count, then decodes
    // up to that many characters, stopping at the first invalid sequence.
    KString ReadUTF8String();
    // A byte block into another buffer (which may be this one). A block
    // longer than the largest accepted size, or one that cannot be
    // allocated, gives an empty target and a log line.
    void ReadBufferTo(Buffer& target);
    Buffer ReadBuffer();

    // --- writing (appends; size = the larger of size and write position) ---
    void WriteByte(uint8_t b);
    void WriteBytes(const void* bytes, int n);
    void WriteBool(bool b);
    void WriteInt16(int16_t v);
    void WriteInt32(int32_t v);
    // Fail (false, a log line, nothing written) for strings longer than
    // kMaxStringLength bytes or characters.
    bool WriteString(const std::string& s);
    // Characters a reader would refuse (surrogates, U+FFFE, U+FFFF, U+110000
    // and above, malformed bytes) are written as U+FFFD.
    bool WriteUTF8String(const KString& s);
    void WriteByteVector(const std::vector<uint8_t>& bytes);
    void WriteBuffer(const Buffer& other);

    // --- check value and enciphering ----------------------------------------
    uint32_t ComputeCRC32(uint32_t start) const;
    // Replaces the content by base64 of its AES-ECB cipher text (zero-padded to
    // a multiple of 16 bytes); returns the MD5 of that text as hex. The key is
    // the caller's and is never logged.
    KString Encrypt(const std::string& key);
    // Restores the plain bytes (with their padding zeros) from the enciphered
    // text form; empty when the text is no base64 or its length does not fit
    // the cipher. Returns the MD5 of the enciphered text as hex.
    KString Decrypt(const std::string& key);

    // Decodes one UTF-8 sequence of at most `available` bytes: returns the
    // bytes consumed and advances the cursor, or 0 (nothing consumed) for a
    // sequence that is invalid, overlong, cut short, a surrogate, U+FFFE or
    // U+FFFF.
    static int DecodeUTF8Char(const uint8_t*& cursor, int64_t available, uint32_t& character);

    // The largest byte block ReadBufferTo accepts (a process-wide setting).
    static void SetMaxBlockSize(uint32_t bytes);
    static uint32_t GetMaxBlockSize();

private:
    friend bool LoadFileToBuffer(const char* path, Buffer& buffer);

    void AlignRead() { m_readPos = (m_readPos + 7) / 8 * 8; }
    void AlignWrite() { m_writePos = (m_writePos + 7) / 8 * 8; }

    std::vector<uint8_t> m_data;
    // Size and positions in bits; 64-bit so that content of 256 MiB and more
    // cannot overflow them.
    int64_t m_size = 0;
    int64_t m_readPos = 0;
    int64_t m_writePos = 0;
};

// Whole-file load through the resource search list; false (buffer unchanged)
// when the file is missing, empty or unreadable.
[[nodiscard]] bool LoadFileToBuffer(const char* path, Buffer& buffer);
// Writes the buffer's bytes through the resource loader's save.
[[nodiscard]] bool SaveBufferToFile(const char* path, const Buffer& buffer);

// Continues a CRC-32 (polynomial 0x04C11DB7, most significant bit first, no
// reflection, no final XOR) over bytes. From 0xFFFFFFFF it is CRC-32/MPEG-2.
uint32_t UpdateCRC32(uint32_t crc, const uint8_t* bytes, size_t length);

}  // namespace Opal
