#include "engine/crypto/KEncoding.h"

#include <stdexcept>

#include "engine/crypto/KMD5.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of a hex digit of either case; anything else is 0.
int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// Value of a base64 character (after the '*' and '-' substitutes), -1 when it
// is none, -2 when it is skipped (white space and '=').
int base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+' || c == '*')
        return 62;
    if (c == '/' || c == '-')
        return 63;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '=')
        return -2;
    return -1;
}

}  // namespace

namespace KEncoding {

KString md5Hex(const uint8_t* bytes, size_t length)
{
    KMD5 md5;
    md5.update(bytes, length);
    uint8_t digest[16];
    md5.final(digest);
    return hexEncode(digest, sizeof digest);
}

KString hexEncode(const uint8_t* bytes, size_t length)
{
    KString out;
    out.resize(2 * length);
    for (size_t i = 0; i < length; ++i) {
        out[2 * i] = kHexDigits[bytes[i] >> 4];
        out[2 * i + 1] = kHexDigits[bytes[i] & 0x0F];
    }
    return out;
}

std::vector<uint8_t> hexDecode(const std::string& text)
{
    // Characters are code points: every byte that is not a UTF-8 continuation
    // byte starts one; a multi-byte character is no hex digit.
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    int high = -1;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c & 0xC0) == 0x80)
            continue;
        const int value = c < 0x80 ? hexValue(c) : 0;
        if (high < 0) {
            high = value;
        } else {
            out.push_back(static_cast<uint8_t>(16 * high + value));
            high = -1;
        }
    }
    return out;
}

KString base64Encode(const uint8_t* bytes, size_t length)
{
    if (length > 0xBFFFFFFDu)
        throw std::length_error("Converting too large a string to base64.");
    KString out;
    out.assign(4 * ((length + 2) / 3), '=');
    size_t pos = 0;
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = 0; i < length; ++i) {
        acc = (acc << 8) | bytes[i];
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out[pos++] = kBase64Alphabet[(acc >> bits) & 0x3F];
        }
    }
    if (bits > 0)
        out[pos] = kBase64Alphabet[(acc << (6 - bits)) & 0x3F];
    return out;
}

std::vector<uint8_t> base64Decode(const std::string& text)
{
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t acc = 0;
    int bits = 0;
    for (const char ch : text) {
        // Any byte above 0x7F belongs to a character above U+007F.
        const int value = base64Value(static_cast<unsigned char>(ch));
        if (value == -2)
            continue;
        if (value < 0)
            return {};
        acc = (acc << 6) | uint32_t(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(acc >> bits));
        }
    }
    return out;
}

}  // namespace KEncoding
