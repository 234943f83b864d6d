/*
 * Implements a UTF-8 string on top of std::string: storage is bytes, but the positions and counts
 * that callers pass to searching and editing are characters. Such a method turns its arguments
 * into byte offsets with charToByteOffset, runs the std::string operation, and turns a found
 * position back with byteToCharIndex, so the cost grows with the distance from the start of the
 * text. Walks step by the lead byte alone, which keeps counting and slicing consistent even on
 * malformed text; validity is judged separately by the decoders. Conversions to and from UTF-16
 * and UTF-32 go through malloc buffers that must be released with std::free.
 */
#include "engine/system/KString.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "engine/system/UnicodeTables.h"

namespace {

const char* const kInvalidPosition = "invalid string position";

// Bytes of a character by its lead byte: 00-BF 1, C0-DF 2, E0-EF 3, F0-F7 4,
// F8-FB 5, FC-FD 6, FE-FF 1. Continuation bytes are never inspected when
// walking, so malformed text is walked exactly as this table says.
constexpr int skipOf(unsigned char c)
{
    return c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : c < 0xFC ? 5 : c < 0xFE ? 6 : 1;
}

// Both marks have the top bit set, and six-byte UTF-8 carries at most 31 bits, so no decoded value
// can equal them and one test of 0x80000000 catches either.
constexpr uint32 kMalformed = 0xFFFFFFFFu;
constexpr uint32 kPartial = 0xFFFFFFFEu;

// Goes through unsigned char because plain char may be signed: a byte such as C3 would otherwise
// turn negative and fail the range checks of the decoders.
unsigned char byteAt(const char* p, std::size_t i)
{
    return static_cast<unsigned char>(p[i]);
}

// Steps over one character of a zero-terminated text without passing its
// terminator, even when the lead byte promises more bytes than remain.
const char* nextCharBounded(const char* p)
{
    int n = skipOf(byteAt(p, 0));
    const char* q = p + 1;
    for (int i = 1; i < n && *q != '\0'; ++i)
        ++q;
    return q;
}

// Length of the character at byte `at` of a sized text, cut at its end.
std::size_t charSpan(const std::string& s, std::size_t at)
{
    // The cut matters for a lead byte near the end: E2 as the last byte promises three bytes, but
    // only one may be sliced or replaced.
    return std::min<std::size_t>(skipOf(byteAt(s.data(), at)), s.size() - at);
}

// Decodes one sequence, reading at most `maxBytes` bytes when that is not
// negative. Returns the value, kMalformed or kPartial. Rejects overlong forms.
uint32 decodeExtended(const char* p, long maxBytes)
{
    uint32 c = byteAt(p, 0);
    if (c < 0x80)
        return c;
    int len;
    // The smallest value that needs this length. A smaller result means the sequence was longer
    // than necessary.
    uint32 minCode;
    if (c < 0xC0)
        return kMalformed;
    else if (c < 0xE0) {
        len = 2;
        c &= 0x1F;
        minCode = 1u << 7;
    } else if (c < 0xF0) {
        len = 3;
        c &= 0x0F;
        minCode = 1u << 11;
    } else if (c < 0xF8) {
        len = 4;
        c &= 0x07;
        minCode = 1u << 16;
    } else if (c < 0xFC) {
        len = 5;
        c &= 0x03;
        minCode = 1u << 21;
    } else if (c < 0xFE) {
        len = 6;
        c &= 0x01;
        minCode = 1u << 26;
    } else
        return kMalformed;

    // The sequence does not fit in the allowed bytes. Those that are present are checked first, so
    // E2 82 with maxBytes 2 is partial, while E2 41 is already malformed and more input could not
    // repair it.
    if (maxBytes >= 0 && len > maxBytes) {
        for (long i = 1; i < maxBytes; ++i)
            if ((byteAt(p, i) & 0xC0) != 0x80)
                return kMalformed;
        return kPartial;
    }
    for (int i = 1; i < len; ++i) {
        uint32 b = byteAt(p, i);
        // A zero inside a sequence is taken as the end of the text, hence partial rather than
        // malformed. Stopping here also keeps the read from passing the terminator.
        if ((b & 0xC0) != 0x80)
            return b == 0 ? kPartial : kMalformed;
        c = (c << 6) | (b & 0x3F);
    }
    // C0 AF, for example, decodes to 2F, which is below the two-byte minimum of 80, and is
    // rejected.
    return c < minCode ? kMalformed : c;
}

// Surrogates D800 to DFFF are reserved for UTF-16 pairs and are not characters, and nothing above
// 10FFFF is Unicode, though the decoders can produce both.
bool isUnicodeScalar(uint32 c)
{
    return c < 0x110000 && !(c >= 0xD800 && c < 0xE000);
}

// Binary search, so the table must be sorted by `from` in ascending order. A code point without an
// entry maps to itself.
uint32 lookupCase(const unicode_tables::CaseMapping* table, std::size_t count, uint32 c)
{
    const unicode_tables::CaseMapping* end = table + count;
    const unicode_tables::CaseMapping* it =
        std::lower_bound(table, end, c, [](const unicode_tables::CaseMapping& m, uint32 v) { return m.from < v; });
    return (it != end && it->from == c) ? it->to : c;
}

// The extra element holds a terminating zero, so even an empty result is a valid, non-null buffer.
// Memory comes from malloc, so it must be released with std::free and not with delete.
template <typename T>
T* mallocCopy(const T* data, std::size_t count)
{
    T* out = static_cast<T*>(std::malloc((count + 1) * sizeof(T)));
    if (out == nullptr)
        throw std::bad_alloc();
    std::memcpy(out, data, count * sizeof(T));
    out[count] = 0;
    return out;
}

// Converts a character range [start, start+count) to byte offsets; a start
// past the end throws, a count past the end is cut at the end.
void charRangeToBytes(const std::string& s, uint32 start, uint32 count, std::size_t& byteStart, std::size_t& byteCount)
{
    uint32 b = KString::charToByteOffset(s.data(), start, s.size());
    if (b == KString::npos)
        throw std::out_of_range(kInvalidPosition);
    // The count is measured from byte b, not from the start of the text. A count of npos comes
    // back as npos and therefore means everything up to the end. A start equal to the length is
    // allowed and gives an empty range.
    uint32 e = KString::charToByteOffset(s.data() + b, count, s.size() - b);
    byteStart = b;
    byteCount = (e == KString::npos) ? s.size() - b : e;
}

}  // namespace

// --- code-point primitives ---------------------------------------------------

int KString::charBytes(unsigned char lead)
{
    return skipOf(lead);
}

// Writes one to six bytes without a terminator and returns how many; with a null `out` it only
// measures. Callers must provide room for six bytes. Surrogates and values above 10FFFF are
// encoded too, so validation is left to the caller.
int KString::encodeUtf8(uint32 c, char* out)
{
    int len;
    unsigned char first;
    if (c < 0x80) {
        first = 0;
        len = 1;
    } else if (c < 0x800) {
        first = 0xC0;
        len = 2;
    } else if (c < 0x10000) {
        first = 0xE0;
        len = 3;
    } else if (c < 0x200000) {
        first = 0xF0;
        len = 4;
    } else if (c < 0x4000000) {
        first = 0xF8;
        len = 5;
    } else {
        first = 0xFC;
        len = 6;
        // Six bytes hold 31 bits. Dropping the top bit keeps the remaining part of the lead byte
        // to a single bit, so it stays FC or FD.
        c &= 0x7FFFFFFF;
    }
    if (out != nullptr) {
        // Filled from the last byte backwards, because the low six bits belong at the end. For
        // 20AC the bytes come out as AC, then 82, and the remaining 2 joins E0 to give E2.
        for (int i = len - 1; i > 0; --i) {
            out[i] = static_cast<char>((c & 0x3F) | 0x80);
            c >>= 6;
        }
        out[0] = static_cast<char>(c | first);
    }
    return len;
}

// Checks only the shape of the sequence: overlong forms, surrogates and values above 10FFFF pass.
// It needs a terminated text, since a sequence cut short is detected by the terminator not being a
// continuation byte.
uint32 KString::decodeUtf8(const char* p)
{
    uint32 c = byteAt(p, 0);
    if (c < 0x80)
        return c;
    int len = skipOf(static_cast<unsigned char>(c));
    if (c < 0xC0 || c >= 0xFE)
        return kMalformed;
    // Keeps the payload bits of the lead byte: the mask is 1F for two bytes, 0F for three and 01
    // for six.
    c &= 0x7Fu >> len;
    for (int i = 1; i < len; ++i) {
        uint32 b = byteAt(p, i);
        if ((b & 0xC0) != 0x80)
            return kMalformed;
        c = (c << 6) | (b & 0x3F);
    }
    return c;
}

// The strict decoder: it returns a Unicode scalar value, kMalformed or kPartial. A negative
// maxBytes means the text is zero-terminated, and only then is a zero byte returned as the value
// 0.
uint32 KString::decodeUtf8Checked(const char* p, long maxBytes)
{
    // decodeExtended reads the first byte whatever the limit, so an empty range has to be answered
    // before calling it.
    if (maxBytes == 0)
        return kPartial;
    uint32 c = decodeExtended(p, maxBytes);
    if (c == 0 && maxBytes > 0)
        return kPartial;
    if (c & 0x80000000u)
        return c;
    return isUnicodeScalar(c) ? c : kMalformed;
}

// Does not verify continuation bytes, it merely takes their low six bits. A byte below C0 is
// returned as it is, stray continuation bytes included, and a zero ends a sequence early.
uint32 KString::decodeUtf8Unchecked(const char* p)
{
    uint32 c = byteAt(p, 0);
    if (c < 0xC0)
        return c;
    int len = skipOf(static_cast<unsigned char>(c));
    c &= 0x7Fu >> len;
    for (int i = 1; i < len && p[i] != '\0'; ++i)
        c = (c << 6) | (byteAt(p, i) & 0x3F);
    return c;
}

// Moves by characters with no bounds check, so the caller must know that enough characters lie in
// the chosen direction. Forward steps trust the lead byte; backward steps skip continuation bytes
// until another kind of byte is met, so the two directions are exact opposites only on well-formed
// text.
const char* KString::advance(const char* p, long count)
{
    for (; count > 0; --count)
        p += skipOf(byteAt(p, 0));
    for (; count < 0; ++count) {
        --p;
        while ((byteAt(p, 0) & 0xC0) == 0x80)
            --p;
    }
    return p;
}

char* KString::advance(char* p, long count)
{
    return const_cast<char*>(advance(static_cast<const char*>(p), count));
}

// The result is negative when `to` lies before `from`. A character that begins before the end is
// counted even if `to` falls inside it.
long KString::countChars(const char* from, const char* to)
{
    if (to < from)
        return -countChars(to, from);
    long n = 0;
    for (const char* p = from; p < to; p += skipOf(byteAt(p, 0)))
        ++n;
    return n;
}

// All or nothing: any malformed or incomplete character gives null and leaves `written` at 0. A
// negative len means zero-terminated, and a zero byte ends the conversion even with a given len.
// The caller frees the result with std::free.
char16_t* KString::utf8ToUtf16(const char* s, long len, long* written)
{
    if (written)
        *written = 0;
    if (s == nullptr)
        return nullptr;
    std::u16string out;
    const char* p = s;
    while ((len < 0 || p < s + len) && *p != '\0') {
        uint32 c = decodeExtended(p, len < 0 ? -1 : static_cast<long>(s + len - p));
        if ((c & 0x80000000u) || !isUnicodeScalar(c))
            return nullptr;
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // Code points from 10000 up need a surrogate pair. 1F600 less 10000 is F600; its upper
            // ten bits, 3D, give D83D and its lower ten, 200, give DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
        p += skipOf(byteAt(p, 0));
    }
    if (written)
        *written = static_cast<long>(out.size());
    return mallocCopy(out.data(), out.size());
}

// Mirrors utf8ToUtf16: an unpaired surrogate gives null with `written` at 0, a negative len means
// zero-terminated, and the caller frees the result.
char* KString::utf16ToUtf8(const char16_t* s, long len, long* written)
{
    if (written)
        *written = 0;
    if (s == nullptr)
        return nullptr;
    std::string out;
    char buf[6];
    for (const char16_t* p = s; (len < 0 || p < s + len) && *p != 0; ++p) {
        uint32 c = *p;
        if (c >= 0xDC00 && c < 0xE000)
            return nullptr;  // low surrogate without a high one before it
        if (c >= 0xD800 && c < 0xDC00) {
            const char16_t* q = p + 1;
            if (!((len < 0 || q < s + len) && *q >= 0xDC00 && *q < 0xE000))
                return nullptr;
            // Undoes the split into a pair: D83D DE00 gives 10000 + F400 + 200 = 1F600. Moving p
            // to the second unit lets the loop's own step pass the whole pair.
            c = 0x10000 + ((c - 0xD800) << 10) + (*q - 0xDC00);
            p = q;
        }
        out.append(buf, encodeUtf8(c, buf));
    }
    if (written)
        *written = static_cast<long>(out.size());
    return mallocCopy(out.data(), out.size());
}

// Unlike the UTF-16 conversions this one does not reject malformed text: a stray continuation byte
// becomes the replacement character FFFD and other sequences are decoded without checks. Only a
// null input returns null.
uint32* KString::utf8ToUtf32(const char* s, long len, long* written)
{
    if (written)
        *written = 0;
    if (s == nullptr)
        return nullptr;
    std::basic_string<uint32> out;
    const char* p = s;
    while ((len < 0 || p < s + len) && *p != '\0') {
        uint32 first = byteAt(p, 0);
        if (first < 0x80)
            out.push_back(first);
        else if (first < 0xC0)
            out.push_back(0xFFFD);  // stray continuation byte
        else
            out.push_back(decodeUtf8Unchecked(p));
        // A plain step by the lead byte could jump over the terminator when the last character is
        // cut short; this one stops at it, just as the decoder does.
        p = nextCharBounded(p);
    }
    if (written)
        *written = static_cast<long>(out.size());
    return mallocCopy(out.data(), out.size());
}

uint32 KString::toLowerCodepoint(uint32 c)
{
    return lookupCase(unicode_tables::toLower, unicode_tables::toLowerCount, c);
}

uint32 KString::toUpperCodepoint(uint32 c)
{
    return lookupCase(unicode_tables::toUpper, unicode_tables::toUpperCount, c);
}

// Apart from the four control characters tested directly, a character counts as a space only if
// the table holds it, the plain space included. The binary search needs that table in ascending
// order.
bool KString::isSpace(uint32 c)
{
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r')
        return true;
    const std::uint32_t* end = unicode_tables::spaces + unicode_tables::spacesCount;
    return std::binary_search(unicode_tables::spaces, end, c);
}

// Walks from the start. For the bytes 61 C3 A9 62 index 2 gives offset 3, index 3 gives 4, the end
// of the text, and index 4 gives npos. The end is thus a valid position, and callers that read a
// character there must exclude it themselves.
uint32 KString::charToByteOffset(const char* text, uint32 index, std::size_t byteLength)
{
    if (index == npos)
        return npos;
    std::size_t p = 0;
    for (uint32 i = 0; i < index; ++i) {
        if (p >= byteLength)
            return npos;
        p += skipOf(byteAt(text, p));
    }
    // A truncated last character never yields an offset past the text.
    return static_cast<uint32>(std::min(p, byteLength));
}

// Counts the characters that begin before the offset, so an offset inside a character gives the
// index of the next one. Offsets past the end are treated as the end.
uint32 KString::byteToCharIndex(const std::string& s, uint32 byteOffset)
{
    if (byteOffset == npos)
        return npos;
    std::size_t limit = std::min<std::size_t>(byteOffset, s.size());
    uint32 n = 0;
    for (std::size_t p = 0; p < limit; p += skipOf(byteAt(s.data(), p)))
        ++n;
    return n;
}

// --- construction ------------------------------------------------------------

KString::KString(const char* s) : std::string(s ? s : "") {}

// A null pointer gives an empty string whatever byteCount says, so the count is never applied to
// the empty literal.
KString::KString(const char* s, std::size_t byteCount) : std::string(s ? s : "", s ? byteCount : 0) {}

// Takes characters, not bytes. It throws when charStart is past the end and cuts charCount at the
// end.
KString::KString(const KString& s, uint32 charStart, uint32 charCount)
{
    std::size_t b, n;
    charRangeToBytes(s, charStart, charCount, b, n);
    std::string::assign(s, b, n);
}

// A count of zero or less gives an empty string. The codepoint is encoded once and its bytes are
// repeated.
KString::KString(int count, uint32 codepoint)
{
    char buf[6];
    int n = encodeUtf8(codepoint, buf);
    if (count > 0)
        reserve(static_cast<std::size_t>(count) * n);
    for (int i = 0; i < count; ++i)
        std::string::append(buf, n);
}

KString::KString(const char16_t* s) : KString(s, -1) {}

// Text with an unpaired surrogate leaves the string empty, because the conversion returns null; no
// partial text is kept. Negative units mean zero-terminated.
KString::KString(const char16_t* s, int units)
{
    long written = 0;
    char* utf8 = utf16ToUtf8(s, units, &written);
    if (utf8 != nullptr) {
        std::string::assign(utf8, written);
        std::free(utf8);
    }
}

KString& KString::operator=(const std::string& s)
{
    std::string::assign(s);
    return *this;
}

KString& KString::operator=(const char* s)
{
    std::string::assign(s ? s : "");
    return *this;
}

KString& KString::operator=(uint32 codepoint)
{
    char buf[6];
    std::string::assign(buf, encodeUtf8(codepoint, buf));
    return *this;
}

KString& KString::append(const KString& s)
{
    std::string::append(s);
    return *this;
}

// Appends one raw byte, whereas the uint32 overload appends an encoded character. With E9 this one
// adds the single byte E9, the other C3 A9, so the argument's type decides whether the text stays
// valid.
KString& KString::operator+=(char c)
{
    push_back(c);
    return *this;
}

KString& KString::operator+=(uint32 codepoint)
{
    char buf[6];
    std::string::append(buf, encodeUtf8(codepoint, buf));
    return *this;
}

KString& KString::operator+=(const char* s)
{
    if (s != nullptr)
        std::string::append(s);
    return *this;
}

KString& KString::operator+=(const std::string& s)
{
    std::string::append(s);
    return *this;
}

// Picks the encoding from the leading mark. The UTF-8 mark is stripped and a UTF-16 little-endian
// body is converted; anything else is copied unchanged, with no check that it is UTF-8.
KString KString::fromBuffer(const void* bytes, std::size_t size)
{
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    if (b == nullptr || size == 0)
        return KString();
    if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return KString(reinterpret_cast<const char*>(b + 3), size - 3);
    // FF FE 00 00 is also how little-endian UTF-32 begins, so it is excluded here and its bytes
    // are kept as they are. An odd last byte of a UTF-16 body is dropped by the division below.
    if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE && !(size >= 4 && b[2] == 0 && b[3] == 0)) {
        // Little-endian UTF-16 body, assembled byte by byte so alignment and
        // the machine's own order do not matter.
        std::u16string units((size - 2) / 2, u'\0');
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>(b[2 + 2 * i] | (b[3 + 2 * i] << 8));
        return KString(units.data(), static_cast<int>(units.size()));
    }
    // A big-endian mark (FE FF) does not match this machine's order: the bytes
    // are kept unchanged, mark included.
    return KString(reinterpret_cast<const char*>(b), size);
}

// Returns an empty string for a base outside 2 to 16. Digits are produced from the last to the
// first, so the buffer is filled from its end; 32 binary digits and a sign fit in its 40 bytes.
KString KString::fromInt(int value, int base)
{
    if (base < 2 || base > 16)
        return KString();
    static const char digits[] = "0123456789abcdef";
    char buf[40];
    char* p = buf + sizeof(buf);
    int v = value;
    do {
        // The value is never negated, since the smallest int has no positive counterpart; each
        // remainder is made positive instead. For -255 in base 16 both remainders are -15, which
        // gives "ff" and then the sign.
        int r = v % base;
        *--p = digits[r < 0 ? -r : r];
        v /= base;
    } while (v != 0);
    if (value < 0)
        *--p = '-';
    return KString(p, static_cast<std::size_t>(buf + sizeof(buf) - p));
}

KString KString::fromFloat(float value, int decimals)
{
    // Index 2 is the digit of the precision, so the array must be a writable copy. Decimals
    // outside 1 to 8, zero included, fall back to two.
    char format[] = "%.2f";
    if (decimals >= 1 && decimals <= 8)
        format[2] = static_cast<char>('0' + decimals);
    // 64 bytes hold the largest float with 8 decimals, so no digit is lost.
    char buf[64];
    std::snprintf(buf, sizeof(buf), format, static_cast<double>(value));
    return KString(buf);
}

KString KString::formatV(const char* format, va_list args)
{
    if (format == nullptr)
        return KString();
    // Formatting consumes a va_list, and the text is formatted twice, once to measure and once to
    // write. Each pass gets its own copy, and `args` stays the caller's to end.
    va_list measure;
    va_copy(measure, args);
    int len = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (len <= 0)
        return KString();
    va_list copy;
    va_copy(copy, args);
    KString result;
    // Short results avoid the heap. Both branches finish in fromBuffer, so a byte order mark at
    // the start of the formatted text is interpreted rather than kept. If the allocation fails the
    // result is empty.
    if (len <= 126) {
        char buf[128] = {};
        std::vsnprintf(buf, 128, format, copy);
        result = fromBuffer(buf, static_cast<std::size_t>(len));
    } else {
        char* buf = static_cast<char*>(std::malloc(static_cast<std::size_t>(len) + 1));
        if (buf != nullptr) {
            std::vsnprintf(buf, static_cast<std::size_t>(len) + 1, format, copy);
            result = fromBuffer(buf, static_cast<std::size_t>(len));
            std::free(buf);
        }
    }
    va_end(copy);
    return result;
}

// --- access ------------------------------------------------------------------

uint32 KString::length() const
{
    return byteToCharIndex(*this, static_cast<uint32>(size()));
}

// Gives 0 at or past the end, where at() throws instead. Both return kMalformed for a character
// that does not decode.
uint32 KString::charAt(uint32 index) const
{
    uint32 b = charToByteOffset(data(), index, size());
    return b < size() ? decodeUtf8(data() + b) : 0;
}

uint32 KString::at(uint32 index) const
{
    uint32 b = charToByteOffset(data(), index, size());
    if (b == npos || b >= size())
        throw std::out_of_range(kInvalidPosition);
    return decodeUtf8(data() + b);
}

// Replaces the whole character at `it` by one byte, so writing 'e' over C3 A9 shortens the text by
// a byte and moves what follows. `it` must point into this string, at the start of a character;
// the end position throws.
void KString::setByteAt(char* it, char byte)
{
    std::size_t at = static_cast<std::size_t>(it - data());
    if (at >= size())
        throw std::out_of_range(kInvalidPosition);
    std::string::replace(at, charSpan(*this, at), 1, byte);
}

// Malformed text gives an empty result, the same as an empty string, and a zero byte inside the
// text ends the conversion.
std::u16string KString::toWString() const
{
    long written = 0;
    char16_t* w = utf8ToUtf16(data(), static_cast<long>(size()), &written);
    if (w == nullptr)
        return std::u16string();
    std::u16string out(w, static_cast<std::size_t>(written));
    std::free(w);
    return out;
}

// 32-bit FNV-1, multiplying before the exclusive-or, but with each byte sign-extended: C3 enters
// as FFFFFFC3. Non-ASCII text therefore hashes differently from the usual byte-wise form. The
// explicit signed char keeps the result the same where plain char is unsigned.
uint32 KString::hash() const
{
    uint32 h = 0x811C9DC5u;
    for (char c : static_cast<const std::string&>(*this)) {
        h *= 16777619u;
        h ^= static_cast<uint32>(static_cast<std::int32_t>(static_cast<signed char>(c)));
    }
    return h;
}

// --- searching ---------------------------------------------------------------

uint32 KString::find(const KString& what, uint32 start) const
{
    uint32 b = charToByteOffset(data(), start, size());
    if (b == npos)
        return npos;
    std::size_t r = std::string::find(what.data(), b, what.size());
    return r == std::string::npos ? npos : byteToCharIndex(*this, static_cast<uint32>(r));
}

uint32 KString::find(const char* what, uint32 start) const
{
    return find(KString(what), start);
}

uint32 KString::find(char c, uint32 start) const
{
    return find(KString(&c, 1), start);
}

uint32 KString::find(uint32 codepoint, uint32 start) const
{
    char buf[6];
    return find(KString(buf, static_cast<std::size_t>(encodeUtf8(codepoint, buf))), start);
}

// Finds the last match that begins at or before `start`. Unlike find, a start past the end is not
// a failure but searches the whole text.
uint32 KString::rfind(char c, uint32 start) const
{
    uint32 b = charToByteOffset(data(), start, size());
    std::size_t r = std::string::rfind(c, b == npos ? std::string::npos : b);
    return r == std::string::npos ? npos : byteToCharIndex(*this, static_cast<uint32>(r));
}

namespace {

// Malformed characters all decode to kMalformed, so one in the set matches any malformed character
// in the text.
bool containsCodepoint(const std::string& set, uint32 c)
{
    for (std::size_t p = 0; p < set.size(); p += skipOf(byteAt(set.data(), p)))
        if (KString::decodeUtf8(set.data() + p) == c)
            return true;
    return false;
}

// First character at or after `start` for which `match` holds.
template <typename Match>
uint32 findCharFrom(const KString& s, uint32 start, Match match)
{
    uint32 b = KString::charToByteOffset(s.data(), start, s.size());
    if (b == KString::npos)
        return KString::npos;
    uint32 index = start;
    // The index advances together with the byte position, so a match needs no second walk to
    // convert its offset.
    for (std::size_t p = b; p < s.size(); p += skipOf(byteAt(s.data(), p)), ++index)
        if (match(KString::decodeUtf8(s.data() + p)))
            return index;
    return KString::npos;
}

}  // namespace

uint32 KString::findFirstOf(const KString& set, uint32 start) const
{
    return findCharFrom(*this, start, [&](uint32 c) { return containsCodepoint(set, c); });
}

uint32 KString::findFirstOf(const char* set, uint32 start) const
{
    return findFirstOf(KString(set), start);
}

uint32 KString::findFirstNotOf(const KString& set, uint32 start) const
{
    return findCharFrom(*this, start, [&](uint32 c) { return !containsCodepoint(set, c); });
}

uint32 KString::findFirstNotOf(uint32 codepoint, uint32 start) const
{
    return findCharFrom(*this, start, [&](uint32 c) { return c != codepoint; });
}

// --- editing -----------------------------------------------------------------

KString& KString::erase(uint32 start, uint32 count)
{
    // A start past the end throws; a start equal to the length erases nothing.
    std::size_t b, n;
    charRangeToBytes(*this, start, count, b, n);
    std::string::erase(b, n);
    return *this;
}

// Both start and count are in characters of the old text; the length of `with` plays no part in
// the range.
KString& KString::replace(uint32 start, uint32 count, const KString& with)
{
    std::size_t b, n;
    charRangeToBytes(*this, start, count, b, n);
    std::string::replace(b, n, with);
    return *this;
}

KString& KString::replace(uint32 start, uint32 count, const char* with)
{
    return replace(start, count, KString(with));
}

KString& KString::replaceAll(const KString& what, const KString& with)
{
    // An empty pattern is found at every position, so the loop below would never end.
    if (what.empty())
        return *this;
    // Byte positions give the same result as character positions on
    // well-formed text and never misplace a replacement on malformed text.
    std::size_t pos = 0;
    while ((pos = std::string::find(what, pos)) != std::string::npos) {
        std::string::replace(pos, what.size(), with);
        // The search resumes after the inserted text, so a replacement that contains the pattern
        // is not replaced again: "a" by "aa" turns "aba" into "aabaa".
        pos += with.size();
    }
    return *this;
}

// --- comparison --------------------------------------------------------------

int KString::compare(const KString& other) const
{
    // Compares unsigned bytes, which for well-formed UTF-8 gives the same order as comparing code
    // points. "abc" against "ab" returns 99, the 'c' less the terminating zero.
    std::size_t n = std::min(size(), other.size());
    for (std::size_t i = 0; i < n; ++i)
        if ((*this)[i] != other[i])
            return byteAt(data(), i) - byteAt(other.data(), i);
    // Past the shorter text its terminating zero is compared.
    return byteAt(c_str(), n) - byteAt(other.c_str(), n);
}

// A null `other` counts as empty. The end of this text is read as zero, so the loop stops at the
// first difference or at the other text's terminator.
int KString::compare(const char* other) const
{
    const char* o = other ? other : "";
    for (std::size_t i = 0;; ++i) {
        int a = i < size() ? byteAt(data(), i) : 0;
        int b = byteAt(o, i);
        if (a != b || b == 0)
            return a - b;
    }
}

// Null counts as an empty text. Characters are lowered only when they differ, which saves the
// table lookups for equal ones, and the first pair that still differs decides the result.
int KString::compareNoCase(const char* a, const char* b)
{
    if (a == b)
        return 0;
    if (a == nullptr)
        a = "";
    if (b == nullptr)
        b = "";
    while (*a != '\0' && *b != '\0') {
        uint32 ca = decodeUtf8(a), cb = decodeUtf8(b);
        if (ca != cb) {
            ca = toLowerCodepoint(ca);
            cb = toLowerCodepoint(cb);
            if (ca != cb)
                return static_cast<int>(ca - cb);
        }
        a = nextCharBounded(a);
        b = nextCharBounded(b);
    }
    // At least one text has ended here, so the result is 0 when both have, and otherwise its sign
    // tells which is longer.
    return byteAt(a, 0) - byteAt(b, 0);
}

int KString::compareNoCase(const KString& a, const KString& b)
{
    return compareNoCase(a.c_str(), b.c_str());
}

int KString::compareNoCase(const KString& other) const
{
    return compareNoCase(c_str(), other.c_str());
}

int KString::compareNoCase(const char* other) const
{
    return compareNoCase(c_str(), other);
}

// --- case, trimming, numbers -------------------------------------------------

namespace {

// Rebuilds the text instead of editing in place, because a mapped character may need a different
// number of bytes. The source position moves by the source character's length, and the reserved
// size is only an estimate.
KString mapCase(const KString& s, uint32 (*map)(uint32))
{
    KString out;
    out.reserve(s.size());
    char buf[6];
    for (std::size_t p = 0; p < s.size();) {
        std::size_t n = charSpan(s, p);
        uint32 c = KString::decodeUtf8(s.data() + p);
        if (c == kMalformed)
            out.std::string::append(s, p, n);  // malformed bytes are kept as they are
        else
            out.std::string::append(buf, KString::encodeUtf8(map(c), buf));
        p += n;
    }
    return out;
}

}  // namespace

KString KString::toLower() const
{
    return mapCase(*this, &KString::toLowerCodepoint);
}

KString KString::toUpper() const
{
    return mapCase(*this, &KString::toUpperCodepoint);
}

// Removes whole characters from both ends. A text of nothing but spaces returns early, so the
// backward loop always has a character at `front` that is not a space and stops there at the
// latest.
KString KString::trim() const
{
    std::size_t front = 0;
    while (front < size() && isSpace(decodeUtf8(data() + front)))
        front += charSpan(*this, front);
    if (front >= size())
        return KString();
    std::size_t end = size();
    while (end > front) {
        std::size_t last = end - 1;
        // Steps back over continuation bytes to the start of the last character, so that a
        // multi-byte space is recognised and removed whole.
        while (last > front && (byteAt(data(), last) & 0xC0) == 0x80)
            --last;
        if (!isSpace(decodeUtf8(data() + last)))
            break;
        end = last;
    }
    return KString(data() + front, end - front);
}

// Returns whether the whole text was accepted, but stores the value either way: "12ab" in base 10
// stores 12 and returns false. Digits are recognised only in bases 10 and 16. An empty text fails
// with 0.
bool KString::toInt(int* out, int base) const
{
    // Digits accumulate modulo 2^32, so a long digit string wraps instead of
    // overflowing; "0xFFFFFFFF" therefore reads as the bit pattern -1.
    std::uint32_t value = 0;
    bool negative = false, digitSeen = false, ok = !empty();
    for (std::size_t i = 0; ok && i < size(); ++i) {
        char c = (*this)[i];
        int digit = -1;
        if ((base == 10 || base == 16) && c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;

        if (digit >= 0) {
            value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
            // Leading zeros do not count as seen digits. That is what lets "0x1F" reach the prefix
            // test at index 1, switch to base 16 and read 31.
            digitSeen = digitSeen || value != 0;
        } else if ((c == 'x' || c == 'X') && i == 1 && !digitSeen) {
            base = 16;
        } else if (c == '-' && !digitSeen) {
            negative = true;
        } else if (c == ' ' && !digitSeen) {
        } else {
            ok = false;
        }
    }
    if (negative)
        value = 0u - value;
    if (out != nullptr)
        *out = static_cast<int>(value);
    return ok;
}

// Ignores failure, so the result is whatever was read before the first unacceptable character, or
// 0.
int KString::toInt(int base) const
{
    int v = 0;
    toInt(&v, base);
    return v;
}

// Accepts spaces, a sign, digits and one point, with no exponent and regardless of locale. As in
// toInt, the value read so far is stored even on failure: "1.5x" stores 1.5 and returns false.
bool KString::toFloat(float* out) const
{
    float value = 0.0f, weight = 1.0f;
    bool negative = false, digitSeen = false, fraction = false, ok = !empty();
    for (std::size_t i = 0; ok && i < size(); ++i) {
        char c = (*this)[i];
        bool digit = c >= '0' && c <= '9';
        // After the point only digits are accepted, so a second point or a trailing space fails.
        // Each digit weighs a tenth of the one before: "12.5" adds 5 times 0.1 to 12.
        if (fraction) {
            if (!digit) {
                ok = false;
                break;
            }
            weight *= 0.1f;
            value += static_cast<float>(c - '0') * weight;
        } else if (digit) {
            value = value * 10.0f + static_cast<float>(c - '0');
            digitSeen = digitSeen || value != 0.0f;
        } else if (c == '.') {
            fraction = true;
        } else if (c == '-' && !digitSeen) {
            negative = true;
        } else if (c == ' ' && !digitSeen) {
        } else {
            ok = false;
        }
    }
    if (negative)
        value = -value;
    if (out != nullptr)
        *out = value;
    return ok;
}

float KString::toFloat() const
{
    float v = 0.0f;
    toFloat(&v);
    return v;
}
