#pragma once

// The engine's text type: UTF-8 bytes in a standard byte string, plus
// operations that count in characters (code points), case mapping, number
// conversion, hashing and UTF-16 conversion for the operating-system boundary.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

using uint32 = std::uint32_t;

class KString : public std::string {
public:
    // Character index meaning "not found" in results and "to the end" in counts.
    // It is 32 bits wide: compare character results with KString::npos, never
    // with std::string::npos. size() stays the byte count, length() counts
    // characters.
    static constexpr uint32 npos = 0xFFFFFFFFu;

    // --- construction -----------------------------------------------------
    KString() = default;
    KString(const KString&) = default;
    KString(KString&&) noexcept = default;
    KString(const std::string& s) : std::string(s) {}
    KString(std::string&& s) noexcept : std::string(std::move(s)) {}
    // A null pointer gives the empty string.
    KString(const char* s);
    // Raw bytes (not zero-terminated).
    KString(const char* s, std::size_t byteCount);
    // Substring from a character start over a character count; a start past
    // the end throws std::out_of_range("invalid string position").
    KString(const KString& s, uint32 charStart, uint32 charCount);
    // `count` copies of one code point.
    KString(int count, uint32 codepoint);
    // From UTF-16 up to the terminator, or over `units` 16-bit units (-1 = to
    // the terminator). Malformed UTF-16 gives the empty string.
    KString(const char16_t* s);
    KString(const char16_t* s, int units);

    KString& operator=(const KString&) = default;
    KString& operator=(KString&&) noexcept = default;
    KString& operator=(const std::string& s);
    KString& operator=(const char* s);
    KString& operator=(uint32 codepoint);

    KString& append(const KString& s);
    using std::string::append;
    KString& operator+=(char c);
    KString& operator+=(uint32 codepoint);
    KString& operator+=(int codepoint) { return *this += static_cast<uint32>(codepoint); }
    KString& operator+=(const char* s);
    KString& operator+=(const std::string& s);

    // Text from raw file bytes, honouring byte-order marks.
    static KString fromBuffer(const void* bytes, std::size_t size);
    // Integer to text in base 2..16 (lower-case digits); other bases give "".
    static KString fromInt(int value, int base = 10);
    // Float with 1..8 decimals (0 or more than 8 keep 2).
    static KString fromFloat(float value, int decimals = 2);
    static KString formatV(const char* format, va_list args);

    // --- access -----------------------------------------------------------
    uint32 length() const;              // characters
    uint32 charAt(uint32 index) const;  // caller keeps index < length()
    uint32 at(uint32 index) const;      // throws out_of_range when outside
    char* begin() { return data(); }
    char* end() { return data() + size(); }
    const char* begin() const { return data(); }
    const char* end() const { return data() + size(); }
    // Replaces the whole character starting at `it` by one byte.
    void setByteAt(char* it, char byte);
    // UTF-16 copy; malformed UTF-8 gives an empty result.
    std::u16string toWString() const;
    uint32 hash() const;

    // --- searching (character indices) ------------------------------------
    uint32 find(const KString& what, uint32 start = 0) const;
    uint32 find(const char* what, uint32 start = 0) const;
    uint32 find(char c, uint32 start = 0) const;
    uint32 find(uint32 codepoint, uint32 start = 0) const;
    uint32 find(int codepoint, uint32 start = 0) const { return find(static_cast<uint32>(codepoint), start); }
    uint32 rfind(char c, uint32 start = npos) const;
    uint32 findFirstOf(const KString& set, uint32 start = 0) const;
    uint32 findFirstOf(const char* set, uint32 start = 0) const;
    uint32 findFirstNotOf(const KString& set, uint32 start = 0) const;
    uint32 findFirstNotOf(uint32 codepoint, uint32 start = 0) const;

    // --- editing (character indices and counts) ---------------------------
    KString& erase(uint32 start = 0, uint32 count = npos);
    KString& replace(uint32 start, uint32 count, const KString& with);
    KString& replace(uint32 start, uint32 count, const char* with);
    // Replaces every occurrence; replaced text is never searched again.
    KString& replaceAll(const KString& what, const KString& with);

    // --- comparison -------------------------------------------------------
    int compare(const KString& other) const;
    int compare(const char* other) const;
    int compareNoCase(const KString& other) const;
    int compareNoCase(const char* other) const;
    static int compareNoCase(const char* a, const char* b);
    static int compareNoCase(const KString& a, const KString& b);
    // Byte-wise with A-Z folded; a null pointer on either side gives 0.
    static int compareNoCaseAscii(const char* a, const char* b)
    {
        if (a == nullptr || b == nullptr)
            return 0;
        for (;; ++a, ++b) {
            const int ca = foldAscii(static_cast<unsigned char>(*a));
            const int cb = foldAscii(static_cast<unsigned char>(*b));
            if (ca != cb || ca == 0)
                return ca - cb;
        }
    }
    static int foldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

    // --- case, trimming, numbers ------------------------------------------
    KString toLower() const;
    KString toUpper() const;
    KString trim() const;
    int toInt(int base = 10) const;
    bool toInt(int* out, int base = 10) const;
    float toFloat() const;
    bool toFloat(float* out) const;

    // --- code-point primitives --------------------------------------------
    // Bytes of a character by its lead byte (1..6).
    static int charBytes(unsigned char lead);
    // Writes the 1..6 byte form when `out` is given; returns the byte count.
    static int encodeUtf8(uint32 codepoint, char* out = nullptr);
    // Returns the code point, or 0xFFFFFFFF (-1) for a malformed sequence.
    static uint32 decodeUtf8(const char* p);
    // -1 for malformed, -2 (0xFFFFFFFE) for a sequence cut by `maxBytes`
    // (-1 = zero-terminated).
    static uint32 decodeUtf8Checked(const char* p, long maxBytes);
    static uint32 decodeUtf8Unchecked(const char* p);
    static const char* advance(const char* p, long count);
    static char* advance(char* p, long count);
    static long countChars(const char* from, const char* to);
    // Newly allocated zero-terminated arrays (release with std::free); null on
    // malformed input. `len` is in input units, -1 = zero-terminated.
    static char16_t* utf8ToUtf16(const char* s, long len = -1, long* written = nullptr);
    static char* utf16ToUtf8(const char16_t* s, long len = -1, long* written = nullptr);
    static uint32* utf8ToUtf32(const char* s, long len = -1, long* written = nullptr);
    static uint32 toLowerCodepoint(uint32 c);
    static uint32 toUpperCodepoint(uint32 c);
    static bool isSpace(uint32 c);
    // Byte offset of a character index within `byteLength` bytes; npos stays
    // npos, and a walk that runs out before `index` steps gives npos.
    static uint32 charToByteOffset(const char* text, uint32 index, std::size_t byteLength);
    static uint32 byteToCharIndex(const std::string& s, uint32 byteOffset);
};

template <>
struct std::hash<KString> {
    std::size_t operator()(const KString& s) const noexcept { return s.hash(); }
};
