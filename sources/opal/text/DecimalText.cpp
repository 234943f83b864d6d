/*
 * Finds the end of the number by hand and lets std::from_chars convert just that range, so the
 * accepted form is decided here and the rounding there.
 */
#include "sources/opal/text/DecimalText.h"

#include <charconv>
#include <cmath>

namespace Opal {

namespace {
const char* SkipDigits(const char* p, const char* last)
{
    while (p != last && *p >= '0' && *p <= '9')
        ++p;
    return p;
}
}  // namespace

float ReadDecimalFloat(const char* first, const char* last)
{
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (negative)
        ++p;
    const char* integerStart = p;
    p = SkipDigits(p, last);
    const char* integerEnd = p;
    if (p != last && *p == '.')
        p = SkipDigits(p + 1, last);
    // Stays 0 when no digit is there, since from_chars then leaves it untouched.
    float value = 0.0f;
    if (std::from_chars(first, p, value, std::chars_format::fixed).ec != std::errc::result_out_of_range)
        return value;
    // Out of range: too large when the integer part has a digit other than 0.
    for (const char* d = integerStart; d != integerEnd; ++d) {
        if (*d != '0')
            return negative ? -INFINITY : INFINITY;
    }
    // A zero integer part means the value was too small, and the sign is kept.
    return negative ? -0.0f : 0.0f;
}

}  // namespace Opal
