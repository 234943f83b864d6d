/*
 * Checks UTF-8 one sequence at a time and counts code points by stepping from one sequence to the
 * next. The lead byte fixes the length and the range of the second byte; a length of 0 stops the
 * count.
 */
#include "game/profile/ProfileUtf8.h"

namespace ProfileUtf8 {

std::size_t SequenceLength(const uint8_t* bytes, std::size_t available)
{
    if (available == 0)
        return 0;
    const uint8_t lead = bytes[0];
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // The range the second byte must fall in (it rules out overlong forms,
    // surrogates and values above U+10FFFF).
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        // Continuation bytes, the overlong leads C0 and C1, and F5 and above cannot start a
        // sequence.
        return 0;
    }
    // The length is tested first, so a cut-off sequence is never read past its end.
    if (available < length || bytes[1] < low || bytes[1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
    return length;
}

// The bytes 61 E2 82 AC give lengths 1 and 3, so a count of 2. An empty text is well-formed with a
// count of 0.
bool CountCodePoints(const std::string& text, std::size_t& count)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
    std::size_t left = text.size();
    count = 0;
    while (left > 0) {
        const std::size_t n = SequenceLength(p, left);
        if (n == 0)
            return false;
        p += n;
        left -= n;
        ++count;
    }
    return true;
}

}  // namespace ProfileUtf8
