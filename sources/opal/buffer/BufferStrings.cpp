/*
 * Reads and writes length-prefixed strings, either as raw bytes or as UTF-8 counted in characters.
 * DecodeUTF8Char decides what is valid for both directions: the reader stops at a sequence it
 * refuses, while the writer first replaces such sequences through ReadableCharacters. The stored
 * count therefore matches what the reader will decode.
 */
#include <algorithm>

#include "engine/system/KLog.h"
#include "sources/opal/buffer/Buffer.h"

namespace Opal {

namespace {

// Bytes of a sequence by its lead byte, as the reader counts them (1 for
// bytes that start none).
int SequenceLength(uint8_t lead)
{
    if (lead >= 0xC0 && lead < 0xE0)
        return 2;
    if (lead >= 0xE0 && lead < 0xF0)
        return 3;
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xF8 && lead < 0xFC)
        return 5;
    return 1;
}

// UTF-8 form of a code point below U+110000; returns the byte count.
int EncodeUTF8(uint32_t c, uint8_t out[4])
{
    // For example, U+00E9 takes two bytes: 0xC0 | 3 gives C3, and 0x80 | 0x29 gives A9.
    if (c < 0x80) {
        out[0] = uint8_t(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = uint8_t(0xC0 | c >> 6);
        out[1] = uint8_t(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = uint8_t(0xE0 | c >> 12);
        out[1] = uint8_t(0x80 | (c >> 6 & 0x3F));
        out[2] = uint8_t(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = uint8_t(0xF0 | c >> 18);
    out[1] = uint8_t(0x80 | (c >> 12 & 0x3F));
    out[2] = uint8_t(0x80 | (c >> 6 & 0x3F));
    out[3] = uint8_t(0x80 | (c & 0x3F));
    return 4;
}

// The characters of a text as the reader will accept them: every sequence it
// would refuse (malformed, overlong, surrogate, U+FFFE, U+FFFF, U+110000 and
// above) becomes one U+FFFD.
std::vector<uint32_t> ReadableCharacters(const std::string& s)
{
    std::vector<uint32_t> chars;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data());
    int64_t left = int64_t(s.size());
    while (left > 0) {
        uint32_t c = 0;
        const int n = Buffer::DecodeUTF8Char(p, left, c);
        if (n > 0) {
            left -= n;
            // The decoder also accepts four- and five-byte sequences for values from U+110000 up,
            // which EncodeUTF8 cannot put into its four bytes.
            chars.push_back(c < 0x110000 ? c : 0xFFFD);
            continue;
        }
        // Skip the lead byte and the continuation bytes it claims.
        const int claimed = SequenceLength(p[0]);
        // At least one byte is skipped, so the loop ends. For E2 82 41 the lead claims three
        // bytes, but the skip stops before 41, giving one U+FFFD and then the letter A.
        int skip = 1;
        while (skip < claimed && skip < left && (p[skip] & 0xC0) == 0x80)
            ++skip;
        p += skip;
        left -= skip;
        chars.push_back(0xFFFD);
    }
    return chars;
}

}  // namespace

int Buffer::DecodeUTF8Char(const uint8_t*& cursor, int64_t available, uint32_t& character)
{
    if (available <= 0)
        return 0;
    const uint8_t lead = cursor[0];
    if (lead < 0x80) {
        character = lead;
        ++cursor;
        return 1;
    }
    // 80 to BF are continuation bytes and cannot start a sequence; FC and above are refused too.
    // The cursor moves only after the last check, so a result of 0 leaves it in place.
    if (lead < 0xC0 || lead >= 0xFC)
        return 0;
    const int n = SequenceLength(lead);
    if (available < n)
        return 0;
    for (int i = 1; i < n; ++i)
        if ((cursor[i] & 0xC0) != 0x80)
            return 0;
    const uint8_t second = cursor[1];
    // These leads with a low second byte encode a value that fits a shorter form: E0 needs at
    // least A0 to reach U+0800, and F0 at least 90 to reach U+10000.
    if (lead == 0xC0 || lead == 0xC1 || (lead == 0xE0 && second < 0xA0) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF8 && second < 0x88))
        return 0;
    // The mask keeps the lead's value bits: 0x1F for two bytes, 0x0F for three, 0x07 for four,
    // 0x03 for five. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    uint32_t c = lead & (0x7F >> n);
    for (int i = 1; i < n; ++i)
        c = (c << 6) | (cursor[i] & 0x3F);
    if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF)
        return 0;
    character = c;
    cursor += n;
    return n;
}

std::string Buffer::ReadString()
{
    const int16_t length = ReadInt16();
    if (length <= 0)
        return {};
    std::string s(size_t(length), '\0');
    // If the data ends early, the string keeps its stored length and the remaining characters are
    // zero bytes.
    ReadBytes(s.data(), length);
    return s;
}

KString Buffer::ReadUTF8String()
{
    AlignRead();
    const int16_t count = ReadInt16();
    KString result;
    if (count <= 0)
        return result;
    const int64_t start = m_readPos / 8;
    // Bounded by both the logical size and the bytes stored, because the decoder reads memory
    // directly and not through ReadByte.
    int64_t available = std::min((m_size - m_readPos) / 8, int64_t(m_data.size()) - start);
    if (available <= 0)
        return result;
    const uint8_t* first = m_data.data() + start;
    const uint8_t* cursor = first;
    for (int decoded = 0; decoded < count && available > 0; ++decoded) {
        const uint8_t* before = cursor;
        uint32_t c = 0;
        const int n = DecodeUTF8Char(cursor, available, c);
        if (n == 0)
            break;
        // A valid, non-overlong sequence is the character's UTF-8 form.
        result.append(reinterpret_cast<const char*>(before), size_t(n));
        available -= n;
    }
    // Only accepted sequences are consumed. With a count of 3 and the bytes 41 FF, the result is
    // "A" and the next read starts at FF.
    m_readPos += 8 * int64_t(cursor - first);
    return result;
}

bool Buffer::WriteString(const std::string& s)
{
    if (s.size() > size_t(kMaxStringLength)) {
        KLog::print("Opal::Buffer::WriteString: string of %zu bytes is longer than %d, not written", s.size(),
                    kMaxStringLength);
        return false;
    }
    WriteInt16(int16_t(s.size()));
    WriteBytes(s.data(), int(s.size()));
    return true;
}

bool Buffer::WriteUTF8String(const KString& s)
{
    const std::vector<uint32_t> chars = ReadableCharacters(s);
    // The limit counts characters, so the text may take up to four times as many bytes. The test
    // precedes AlignWrite so that a refused string leaves the write position unchanged.
    if (chars.size() > size_t(kMaxStringLength)) {
        KLog::print("Opal::Buffer::WriteUTF8String: string of %zu characters is longer than %d, not written",
                    chars.size(), kMaxStringLength);
        return false;
    }
    AlignWrite();
    WriteInt16(int16_t(chars.size()));
    for (const uint32_t c : chars) {
        uint8_t bytes[4];
        // EncodeUTF8 runs while the arguments are evaluated, so the array is filled before
        // WriteBytes reads it.
        WriteBytes(bytes, EncodeUTF8(c, bytes));
    }
    return true;
}

}  // namespace Opal
