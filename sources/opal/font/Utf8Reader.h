#pragma once

// Reads code points from zero-terminated UTF-8 text, one at a time, never
// past the terminating 0. A malformed sequence yields U+FFFD and moves on by
// one byte.

#include <cstdint>

namespace Opal {

inline uint32_t NextCodePoint(const char*& p)
{
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    const unsigned char b = s[0];
    if (b == 0)
        return 0;
    if (b < 0x80) {
        ++p;
        return b;
    }
    int len = 0;
    uint32_t cp = 0;
    if ((b & 0xE0) == 0xC0) {
        len = 2;
        cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3;
        cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4;
        cp = b & 0x07;
    } else {
        ++p;
        return 0xFFFD;
    }
    for (int i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80) {  // also stops at the terminating 0
            ++p;
            return 0xFFFD;
        }
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    p += len;
    return cp;
}

}  // namespace Opal
