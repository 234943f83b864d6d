// The profile's file form: writing, bounded all-or-nothing reading, the
// scrambling and its key.

#include <cstring>
#include <vector>

#include "game/profile/Profile.h"
#include "game/profile/ProfileUtf8.h"
#include "sources/opal/core/Log.h"

// The starting value of g_scrambleKey. Files written with these bytes no longer unscramble
// correctly if the bytes change.
const Profile::ScrambleKey Profile::kDefaultScrambleKey = {0x3A, 0x9C, 0x51, 0xE7, 0x06, 0xB2, 0x74, 0xD8};

namespace {

// One key for the whole program: each Profile object reads and writes with it, so a change also
// affects profiles that are already loaded when they are next saved.
Profile::ScrambleKey g_scrambleKey = Profile::kDefaultScrambleKey;

// Magic, body length and checksum around the body.
constexpr std::size_t kFrameBytes = 12;
// The fixed fields of the body: version, reserved, three counts, end.
constexpr std::size_t kBodyFixedBytes = 1 + 4 + 4 + 4 + 4 + 4;
// The smallest entries: key length and character count; key length and
// value; key length and blob length.
constexpr std::size_t kMinTextEntry = 4;
// Two bytes of key length plus a four-byte value, with a key of no characters. BodyReader::Count
// divides by these minimums, so a figure set too high would refuse valid files.
constexpr std::size_t kMinIntEntry = 6;
constexpr std::size_t kMinBlobEntry = 6;

// Appends fields, low byte first, to a vector it only borrows; the vector must outlive the writer.
// BodyReader takes the fields back in the same widths and byte order, so the two change together.
class BodyWriter {
public:
    explicit BodyWriter(std::vector<uint8_t>& out) : m_out(out) {}
    void Byte(uint8_t b) { m_out.push_back(b); }
    void U16(uint16_t v)
    {
        m_out.push_back(uint8_t(v));
        m_out.push_back(uint8_t(v >> 8));
    }
    void I32(int32_t v)
    {
        // Shifting the unsigned form makes the bytes independent of the machine's byte order and
        // keeps negative values exact: -2 is written as FE FF FF FF.
        const uint32_t u = uint32_t(v);
        for (int i = 0; i < 4; ++i)
            m_out.push_back(uint8_t(u >> (8 * i)));
    }
    void Bytes(const void* p, std::size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        m_out.insert(m_out.end(), b, b + n);
    }
    // Reserves a count field; Count fills it in once the entries are written.
    std::size_t CountField()
    {
        // An index, not a pointer, since later appends may move the vector's storage.
        const std::size_t at = m_out.size();
        I32(0);
        return at;
    }
    // Overwrites the four bytes reserved at `at` in place. The body does not grow, so it may be
    // called after any number of entries.
    void Count(std::size_t at, std::size_t count)
    {
        for (int i = 0; i < 4; ++i)
            m_out[at + std::size_t(i)] = uint8_t(uint32_t(count) >> (8 * i));
    }

private:
    std::vector<uint8_t>& m_out;
};

// Reads fields from a body that is known to hold `size` bytes; every read
// first checks that its bytes are there.
class BodyReader {
public:
    BodyReader(const uint8_t* data, std::size_t size) : m_data(data), m_left(size) {}
    std::size_t Left() const { return m_left; }
    bool Byte(uint8_t& v)
    {
        if (m_left < 1)
            return false;
        v = *m_data;
        Skip(1);
        return true;
    }
    bool U16(uint16_t& v)
    {
        if (m_left < 2)
            return false;
        v = uint16_t(m_data[0] | m_data[1] << 8);
        Skip(2);
        return true;
    }
    bool I32(int32_t& v)
    {
        if (m_left < 4)
            return false;
        // Each byte is widened to 32 unsigned bits before the shift; as a plain int, a top byte of
        // 0x80 or more would be shifted into the sign bit.
        v = int32_t(uint32_t(m_data[0]) | uint32_t(m_data[1]) << 8 | uint32_t(m_data[2]) << 16 |
                    uint32_t(m_data[3]) << 24);
        Skip(4);
        return true;
    }
    // A count of entries of at least `entryBytes` each: refused when that
    // many entries cannot fit in what is left, before anything is reserved.
    bool Count(std::size_t entryBytes, std::size_t& count)
    {
        int32_t n = 0;
        // I32 has already taken the count field, so m_left covers only what follows. Dividing
        // avoids the overflow that multiplying count by size could cause: with 20 bytes left and
        // entries of 6, a count of 3 passes and 4 is refused.
        if (!I32(n) || n < 0 || std::size_t(n) > m_left / entryBytes)
            return false;
        count = std::size_t(n);
        return true;
    }
    bool Bytes(std::size_t n, std::string& out)
    {
        if (m_left < n)
            return false;
        out.assign(reinterpret_cast<const char*>(m_data), n);
        Skip(n);
        return true;
    }
    // If the length is read but its bytes are missing, the length stays consumed. A failed read is
    // not rewound, so the caller must give up the whole body.
    bool Key(std::string& key)
    {
        uint16_t n = 0;
        return U16(n) && Bytes(n, key);
    }
    // `count` code points of strict UTF-8.
    bool Text(std::size_t count, std::string& out)
    {
        const uint8_t* start = m_data;
        std::size_t used = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t n = ProfileUtf8::SequenceLength(start + used, m_left - used);
            if (n == 0)
                return false;
            used += n;
        }
        out.assign(reinterpret_cast<const char*>(start), used);
        Skip(used);
        return true;
    }
    bool Blob(Opal::Buffer& blob)
    {
        int32_t n = 0;
        if (!I32(n) || n < 0 || std::size_t(n) > m_left)
            return false;
        // A length of 0 is accepted and leaves the blob as an entry without data.
        blob.WriteBytes(m_data, n);
        Skip(std::size_t(n));
        return true;
    }

private:
    void Skip(std::size_t n)
    {
        m_data += n;
        m_left -= n;
    }

    const uint8_t* m_data;
    std::size_t m_left;
};

uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The unscrambled body's entries into fresh tables.
bool ParseEntries(BodyReader& in, Profile::TextMap& texts, Profile::IntMap& integers, Profile::BlobMap& blobs)
{
    uint8_t version = 0;
    int32_t reserved = 0;
    // The reserved value is not used, but it must be read to bring the reader to the first count.
    if (!in.Byte(version) || version != Profile::kVersion || !in.I32(reserved))
        return false;
    std::size_t count = 0;
    if (!in.Count(kMinTextEntry, count))
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        std::string key, text;
        uint16_t codePoints = 0;
        if (!in.Key(key) || !in.U16(codePoints) || !in.Text(codePoints, text))
            return false;
        // A key met again replaces the earlier value under the first spelling.
        texts.insert_or_assign(std::move(key), KString(std::move(text)));
    }
    if (!in.Count(kMinIntEntry, count))
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        std::string key;
        int32_t value = 0;
        if (!in.Key(key) || !in.I32(value))
            return false;
        integers.insert_or_assign(std::move(key), value);
    }
    if (!in.Count(kMinBlobEntry, count))
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        std::string key;
        auto blob = std::make_unique<Opal::Buffer>();
        if (!in.Key(key) || !in.Blob(*blob))
            return false;
        // For a repeated key the assignment also frees the buffer stored before.
        blobs.insert_or_assign(std::move(key), std::move(blob));
    }
    // The end field after the blobs is written but never needed.
    return true;
}

}  // namespace

// XOR with the same bytes undoes itself, so this one function both scrambles and unscrambles. The
// mask depends on the position: byte 9 uses key[1] plus 9, cut to 8 bits. `offset` is the place of
// bytes[0] in the body and must be the same both ways.
void Profile::Scramble(uint8_t* bytes, std::size_t size, std::size_t offset)
{
    const ScrambleKey& key = g_scrambleKey;
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t at = offset + i;
        bytes[i] ^= uint8_t(key[at % key.size()] + at);
    }
}

// Must run before any profile is loaded or saved with the new key; ProfileManager::GetInstance
// applies its setting before it checks the slots. The checksum covers scrambled bytes, so it still
// matches when a file is read with a different key.
void Profile::SetScrambleKey(const ScrambleKey& key)
{
    g_scrambleKey = key;
}

// Returns a reference to the live key, so a later SetScrambleKey shows through it; copy it to
// restore the old key afterwards.
const Profile::ScrambleKey& Profile::GetScrambleKey()
{
    return g_scrambleKey;
}

bool Profile::ParseScrambleKey(const std::string& hex, ScrambleKey& key)
{
    if (hex.size() != 2 * key.size())
        return false;
    // Digits are gathered here first, so a bad character halfway leaves the caller's key as it
    // was.
    ScrambleKey parsed{};
    for (std::size_t i = 0; i < hex.size(); ++i) {
        const char c = hex[i];
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Two digits make one byte, the high half first: for "3A", i = 0 gives 0x03 and i = 1
        // gives 0x03 << 4 | 10 = 0x3A.
        parsed[i / 2] = uint8_t(parsed[i / 2] << 4 | digit);
    }
    key = parsed;
    return true;
}

// Fills `body` with the scrambled body, replacing what it held. On false it is left unscrambled
// and perhaps incomplete, so callers must not use it.
bool Profile::BuildBody(std::vector<uint8_t>& body) const
{
    body.clear();
    BodyWriter out(body);
    out.Byte(kVersion);
    out.I32(0);
    // The setters refuse what cannot be stored, so every entry is written; the
    // counts are still those of the entries actually written.
    std::size_t countAt = out.CountField();
    std::size_t written = 0;
    for (const auto& [key, text] : m_texts) {
        std::size_t codePoints = 0;
        if (key.size() > kMaxKeyBytes || !ProfileUtf8::CountCodePoints(text, codePoints) ||
            codePoints > kMaxTextCodePoints) {
            Opal::LogPrintf("Profile::WriteBody: ERROR : text '%s' cannot be stored, left out", key.c_str());
            continue;
        }
        out.U16(uint16_t(key.size()));
        out.Bytes(key.data(), key.size());
        // The code point count is stored, not the byte size, because BodyReader::Text counts
        // characters.
        out.U16(uint16_t(codePoints));
        out.Bytes(text.data(), text.size());
        ++written;
    }
    out.Count(countAt, written);
    countAt = out.CountField();
    written = 0;
    for (const auto& [key, value] : m_integers) {
        if (key.size() > kMaxKeyBytes) {
            Opal::LogPrintf("Profile::WriteBody: ERROR : integer key of %zu bytes cannot be stored, left out",
                            key.size());
            continue;
        }
        out.U16(uint16_t(key.size()));
        out.Bytes(key.data(), key.size());
        out.I32(value);
        ++written;
    }
    out.Count(countAt, written);
    countAt = out.CountField();
    written = 0;
    for (const auto& [key, blob] : m_blobs) {
        if (key.size() > kMaxKeyBytes) {
            Opal::LogPrintf("Profile::WriteBody: ERROR : blob key of %zu bytes cannot be stored, left out", key.size());
            continue;
        }
        // The pointer is used unchecked here, so m_blobs must not hold a null entry.
        const std::size_t size = std::size_t(blob->GetDataSize());
        out.U16(uint16_t(key.size()));
        out.Bytes(key.data(), key.size());
        out.I32(int32_t(size));
        if (size > 0)
            out.Bytes(blob->GetData(), size);
        ++written;
        // Stops copying further blobs once the limit is passed; the size check after the loop then
        // refuses the body.
        if (body.size() > kMaxBodyBytes)
            break;
    }
    out.Count(countAt, written);
    out.I32(0);
    if (body.size() > kMaxBodyBytes) {
        Opal::LogPrintf("Profile::WriteBody: ERROR : the profile needs more than %zu bytes, not written",
                        kMaxBodyBytes);
        return false;
    }
    // Comes last, since the counts are patched into plain bytes; anything written later would stay
    // unscrambled.
    Scramble(body.data(), body.size());
    return true;
}

// The body alone, without magic, length or checksum. The buffer is touched only when the whole
// body could be built.
bool Profile::WriteBody(Opal::Buffer& buffer) const
{
    std::vector<uint8_t> body;
    if (!BuildBody(body))
        return false;
    buffer.WriteBytes(body.data(), int(body.size()));
    return true;
}

bool Profile::ParseBody(Opal::Buffer& buffer)
{
    const std::size_t size = std::size_t(buffer.GetDataSize());
    uint8_t* bytes = buffer.GetData();
    if (bytes == nullptr)
        return false;
    // Works in place: the caller's buffer is left unscrambled, even when parsing then fails, so
    // the same buffer cannot be parsed a second time.
    Scramble(bytes, size);
    BodyReader in(bytes, size);
    TextMap texts;
    IntMap integers;
    BlobMap blobs;
    if (!ParseEntries(in, texts, integers, blobs))
        return false;
    // Reached only after a complete parse, so a failed one keeps the old values. The swapped-out
    // tables die at return, and with them the old blobs: pointers taken from this profile earlier
    // must not be used after a successful load.
    m_texts.swap(texts);
    m_integers.swap(integers);
    m_blobs.swap(blobs);
    return true;
}

bool Profile::WriteFileBytes(Opal::Buffer& out) const
{
    // The body, then the frame around it.
    std::vector<uint8_t> file;
    if (!BuildBody(file))
        return false;
    const std::size_t size = file.size();
    // Taken over the scrambled body before the header is inserted in front of it, because
    // ReadFileBytes checks the sum before unscrambling.
    const uint32_t checksum = Opal::UpdateCRC32(0, file.data(), size);
    std::vector<uint8_t> head;
    BodyWriter frame(head);
    frame.I32(int32_t(kMagic));
    frame.I32(int32_t(size));
    // The result is magic, length, body, checksum. A profile without entries has a body of 21
    // bytes and so makes a file of 33.
    file.insert(file.begin(), head.begin(), head.end());
    BodyWriter tail(file);
    tail.I32(int32_t(checksum));
    out.SetDataVector(file);
    return true;
}

// Checks run from cheap to costly, and each makes the next possible: the magic needs 4 bytes, the
// checksum's place needs a proven length. On any failure the profile keeps its values. `name`
// serves the log lines only.
bool Profile::ReadFileBytes(const uint8_t* bytes, std::size_t size, const char* name)
{
    if (bytes == nullptr || size <= 4) {
        Opal::LogPrintf("Profile::Load: ERROR : can't load profile '%s'", name);
        return false;
    }
    if (ReadU32(bytes) != kMagic) {
        Opal::LogPrintf("Profile::Load: ERROR : wrong header '%s'", name);
        return false;
    }
    // The body length must account for every byte between the header and
    // the checksum: a file cut short or with bytes after its checksum is
    // not one we wrote.
    const int32_t length = size >= 8 ? int32_t(ReadU32(bytes + 4)) : -1;
    // A file of 5 to 7 bytes has no full length field; its -1 fails the first test. That test also
    // keeps negative lengths from the unsigned comparison. For 33 bytes the only length accepted
    // is 21.
    if (length < int32_t(kBodyFixedBytes) || size < kFrameBytes || std::size_t(length) != size - kFrameBytes) {
        Opal::LogPrintf("Profile::Load: ERROR : wrong length '%s'", name);
        return false;
    }
    const uint8_t* stored = bytes + 8;
    if (Opal::UpdateCRC32(0, stored, std::size_t(length)) != ReadU32(stored + length)) {
        Opal::LogPrintf("Profile::Load: ERROR : wrong checksum '%s'", name);
        return false;
    }
    Opal::Buffer body;
    body.SetData(stored, length);
    if (!ParseBody(body)) {
        Opal::LogPrintf("Profile::Load: ERROR : wrong data '%s'", name);
        return false;
    }
    return true;
}

bool Profile::Load(const char* path)
{
    Opal::Buffer file;
    if (path == nullptr || !Opal::LoadFileToBuffer(path, file)) {
        Opal::LogPrintf("Profile::Load: ERROR : can't load profile '%s'", path ? path : "");
        return false;
    }
    // An empty file is refused there by the size check, unlike a missing one, which ends above.
    return ReadFileBytes(file.GetData(), std::size_t(file.GetDataSize()), path);
}

bool Profile::Save(const char* path) const
{
    Opal::Buffer file;
    // The file image is complete in memory before the disk is touched, so a profile too large to
    // store leaves the existing file as it is.
    if (path == nullptr || !WriteFileBytes(file) || !Opal::SaveBufferToFile(path, file)) {
        Opal::LogPrintf("Profile::Save: ERROR : can't save profile '%s'", path ? path : "");
        return false;
    }
    return true;
}
