#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/system/KString.h"

// Conversions between bytes and text: base64 (RFC 4648 alphabet, '='
// padding), lower-case hex, and the MD5 of bytes as hex text. Stateless; safe
// on any thread.
namespace KEncoding {

// MD5 of the bytes as 32 lower-case hex digits.
KString md5Hex(const uint8_t* bytes, size_t length);

// Two lower-case hex digits per byte, high nibble first.
KString hexEncode(const uint8_t* bytes, size_t length);
// One byte per two characters (code points); an odd last character is
// ignored. Digits may be upper or lower case; a character that is no hex
// digit counts as 0.
std::vector<uint8_t> hexDecode(const std::string& text);

// Standard base64 with '=' padding. Throws std::length_error for more than
// 0xBFFFFFFD bytes, whose text length would not fit in 32 bits.
KString base64Encode(const uint8_t* bytes, size_t length);
// Bytes from base64 text. White space and '=' are skipped, '*' and '-' stand
// for '+' and '/'. Any other character outside the alphabet gives an empty
// result; bits left over at the end are dropped.
std::vector<uint8_t> base64Decode(const std::string& text);

}  // namespace KEncoding
